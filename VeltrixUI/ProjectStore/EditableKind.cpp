/*
 * Gives each item kind its texts by indexing a table with the enumerator's value, and maps sidebar
 * sections to the kind edited there.
 */
#include "VeltrixUI/ProjectStore/EditableKind.h"

namespace veltrix::ui::EditableKinds {

std::string_view rawValue(EditableKind kind) {
    // The order must follow the enum's declaration: flow has the value 2 and so reads the third
    // entry.
    static constexpr std::array<std::string_view, 5> raw{"set", "template", "flow", "profile", "state"};
    return raw[static_cast<std::size_t>(kind)];
}

std::string_view word(EditableKind kind) {
    static constexpr std::array<std::string_view, 5> words{"Set", "Template", "Flow", "Profile", "Capture State"};
    return words[static_cast<std::size_t>(kind)];
}

std::optional<EditableKind> of(SidebarSection section) {
    switch (section) {
    case SidebarSection::sets: return EditableKind::set;
    case SidebarSection::templates: return EditableKind::templateFile;
    case SidebarSection::profiles: return EditableKind::profile;
    case SidebarSection::states: return EditableKind::state;
    case SidebarSection::flows: return EditableKind::flow;
    // These sections hold no editable items.
    case SidebarSection::exports:
    case SidebarSection::devices: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace veltrix::ui::EditableKinds
