/*
 * Turns the window's route, or the cells shown and selected in a set, into a plain value naming
 * the inspector to display. Both kinds of route are computed from the arguments alone and keep no
 * state, so callers can compare an old result with a new one.
 */
#include "VeltrixUI/Inspector/InspectorRoutes.h"

#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

ProjectInspectorRoute ProjectInspectorRoute::of(const std::optional<ContentRoute>& route, const TemplatesStore& store) {
    using Kind = ProjectInspectorRoute::Kind;
    if (!route) return {};
    switch (route->kind) {
    case ContentRoute::Kind::set: return {Kind::set, route->name, std::nullopt};
    case ContentRoute::Kind::templateFile: {
        auto file = store.templateNamed(route->name);
        // A name the store can't resolve gives the blank column, so a `templateFile` route always
        // carries its file.
        if (!file) return {};
        return {Kind::templateFile, route->name, std::move(file)};
    }
    case ContentRoute::Kind::exportFolder: return {Kind::exportFolder, route->name, std::nullopt};
    case ContentRoute::Kind::devices: return {Kind::device, route->name, std::nullopt};
    case ContentRoute::Kind::profile: return {};
    case ContentRoute::Kind::state: return {Kind::state, route->name, std::nullopt};
    case ContentRoute::Kind::flow: return {Kind::flowStep, route->name, std::nullopt};
    }
    return {};
}

SetInspectorRoute SetInspectorRoute::of(const std::optional<Cell>& current, std::vector<Cell> selected) {
    if (current) return {Kind::capture, {*current}};
    // A lone selected cell counts only when it arrives as `current`; one cell in `selected`
    // without it gives the details.
    if (selected.size() >= 2) return {Kind::many, std::move(selected)};
    return {};
}

SetInspectorRoute SetInspectorRoute::of(const WindowState& state, const CaptureShowing& captures) {
    // Nothing viewed or selected: the set's details, without expanding its cells.
    if (state.path().empty()) {
        const auto set = captures.setName();
        // The end iterator stands for both no set and a set without a selection entry, so one
        // check covers the two.
        const auto chosen = set ? state.selection().find(*set) : state.selection().end();
        if (chosen == state.selection().end() || chosen->second.empty()) return {};
    }
    return of(captures.currentCell(), captures.selectedCells());
}

}  // namespace veltrix::ui
