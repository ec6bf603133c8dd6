/*
 * Gives each editable kind its texts and translates between kinds, sidebar sections and content
 * routes. The text tables are indexed by the enum's value, so their order must match its order.
 * Sections and routes with nothing to edit come back as none.
 */
#include "VeltrixUI/Values/EditableKind.h"

#include "VeltrixKit/Project/EnumRows.h"

namespace veltrix::ui::EditableKinds {

// fromRawValue walks this list, so a kind left out of it could never be found by its text.
static_assert(listsEveryValueInOrder(allCases));

std::string_view rawValue(EditableKind kind) {
    static constexpr std::array<std::string_view, 5> raw{"set", "template", "flow", "profile", "state"};
    static_assert(rowsCoverByPosition<EditableKind>(raw), "every kind has its raw value");
    return raw[static_cast<std::size_t>(kind)];
}

std::optional<EditableKind> fromRawValue(std::string_view raw) {
    for (EditableKind kind : allCases)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

// Only state differs from its raw value here; untitled keeps the raw one, giving "untitled-state".
std::string_view messageWord(EditableKind kind) {
    return kind == EditableKind::state ? std::string_view("capture state") : rawValue(kind);
}

std::string untitled(EditableKind kind) { return "untitled-" + std::string(rawValue(kind)); }

std::string_view word(EditableKind kind) {
    static constexpr std::array<std::string_view, 5> words{"Set", "Template", "Flow", "Profile", "Capture State"};
    static_assert(rowsCoverByPosition<EditableKind>(words), "every kind has its word");
    return words[static_cast<std::size_t>(kind)];
}

// The switch has no default, so the compiler can warn when a section is added without a case. The
// return after it serves only values outside the enum.
std::optional<EditableKind> of(SidebarSection section) {
    switch (section) {
    case SidebarSection::sets: return EditableKind::set;
    case SidebarSection::templates: return EditableKind::templateFile;
    case SidebarSection::profiles: return EditableKind::profile;
    case SidebarSection::states: return EditableKind::state;
    case SidebarSection::flows: return EditableKind::flow;
    case SidebarSection::exports:
    case SidebarSection::devices: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::pair<EditableKind, std::string>> editable(const ContentRoute& route) {
    using Kind = ContentRoute::Kind;
    switch (route.kind) {
    case Kind::set: return std::pair{EditableKind::set, route.name};
    case Kind::templateFile: return std::pair{EditableKind::templateFile, route.name};
    case Kind::profile: return std::pair{EditableKind::profile, route.name};
    case Kind::flow: return std::pair{EditableKind::flow, route.name};
    case Kind::state:
        // A state route may carry no name, and then there is no one state to edit. The other kinds
        // pass their name on unchecked, even when empty.
        if (route.name.empty()) return std::nullopt;
        return std::pair{EditableKind::state, route.name};
    case Kind::exportFolder:
    case Kind::devices: return std::nullopt;
    }
    return std::nullopt;
}

// The opposite way to editable: a kind and a name become the route that shows them.
ContentRoute route(EditableKind kind, std::string name) {
    switch (kind) {
    case EditableKind::set: return ContentRoute::set(std::move(name));
    case EditableKind::templateFile: return ContentRoute::templateNamed(std::move(name));
    case EditableKind::flow: return ContentRoute::flow(std::move(name));
    case EditableKind::profile: return ContentRoute::profile(std::move(name));
    case EditableKind::state: return ContentRoute::state(std::move(name));
    }
    // Reached only by a value outside the enum, which is then treated as a set.
    return ContentRoute::set(std::move(name));
}

}  // namespace veltrix::ui::EditableKinds
