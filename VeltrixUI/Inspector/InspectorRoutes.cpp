#include "VeltrixUI/Inspector/InspectorRoutes.h"

#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/Shell/WindowServices.h"

namespace veltrix::ui {

ProjectInspectorRoute ProjectInspectorRoute::of(const std::optional<ContentRoute>& route, const TemplatesStore& store) {
    using Kind = ProjectInspectorRoute::Kind;
    if (!route) return {};
    switch (route->kind) {
    case ContentRoute::Kind::set: return {Kind::set, route->name, std::nullopt};
    case ContentRoute::Kind::templateFile: {
        auto file = store.templateNamed(route->name);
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
    if (selected.size() >= 2) return {Kind::many, std::move(selected)};
    return {};
}

SetInspectorRoute SetInspectorRoute::of(const WindowServices& model) {
    // Nothing viewed or selected: the set's details, without expanding its cells.
    if (model.path().empty()) {
        const auto set = model.setName();
        const auto chosen = set ? model.selection().find(*set) : model.selection().end();
        if (chosen == model.selection().end() || chosen->second.empty()) return {};
    }
    return of(model.currentCell(), model.selectedCells());
}

}  // namespace veltrix::ui
