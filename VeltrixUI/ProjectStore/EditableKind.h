#pragma once
// The kinds of project items the sidebar adds, renames and deletes.

#include "VeltrixUI/ProjectWindow/WindowRouting.h"

#include <array>
#include <optional>
#include <string_view>

namespace veltrix::ui {

enum class EditableKind { set, templateFile, flow, profile, state };

namespace EditableKinds {
inline constexpr std::array<EditableKind, 5> allCases{EditableKind::set, EditableKind::templateFile,
                                                      EditableKind::flow, EditableKind::profile, EditableKind::state};
// "set", "template", "flow", "profile", "state".
std::string_view rawValue(EditableKind kind);
// "Set", "Template", "Flow", "Profile", "Capture State".
std::string_view word(EditableKind kind);
std::optional<EditableKind> of(SidebarSection section);
}  // namespace EditableKinds

}  // namespace veltrix::ui
