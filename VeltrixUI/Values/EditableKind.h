#pragma once
// The kinds of project items the sidebar adds, renames and deletes.

#include "VeltrixUI/Values/WindowRouting.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace veltrix::ui {

enum class EditableKind { set, templateFile, flow, profile, state };

namespace EditableKinds {
inline constexpr std::array<EditableKind, 5> allCases{EditableKind::set, EditableKind::templateFile, EditableKind::flow,
                                                      EditableKind::profile, EditableKind::state};
// "set", "template", "flow", "profile", "state".
std::string_view rawValue(EditableKind kind);
std::optional<EditableKind> fromRawValue(std::string_view raw);
// "Set", "Template", "Flow", "Profile", "Capture State": the word of undo names.
std::string_view word(EditableKind kind);
// "set", "template", "flow", "profile", "capture state": the word inside sentences.
std::string_view messageWord(EditableKind kind);
// "untitled-" and the raw value: the base of a new item's name.
std::string untitled(EditableKind kind);
std::optional<EditableKind> of(SidebarSection section);
// The kind and name of the item a route shows, when it can be renamed or
// deleted; the page of all capture states (an empty state name) is none.
std::optional<std::pair<EditableKind, std::string>> editable(const ContentRoute& route);
// The route that shows the item of that kind and name.
ContentRoute route(EditableKind kind, std::string name);
}  // namespace EditableKinds

}  // namespace veltrix::ui
