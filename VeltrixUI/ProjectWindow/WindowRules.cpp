/*
 * Decides from the route alone whether the inspector and run log may be written, and shows each
 * only if it is writable and its flag is set. Whether a route still exists is looked up by name in
 * the project or the store, according to its kind.
 */
#include "VeltrixUI/ProjectWindow/WindowRules.h"

#include "VeltrixUI/ProjectStore/ProjectStore.h"

#include <algorithm>

namespace veltrix::ui::WindowRules {

std::optional<ContentRoute> existing(const ProjectStore& store, const std::optional<ContentRoute>& route) {
    const std::optional<Project>& project = store.project();
    // Without a loaded project no route exists, not even a state route.
    if (!route || !project) return std::nullopt;
    const std::string& name = route->name;
    bool exists = false;
    switch (route->kind) {
    case ContentRoute::Kind::set: exists = project->sets.contains(name); break;
    case ContentRoute::Kind::templateFile: exists = store.templateNamed(name).has_value(); break;
    case ContentRoute::Kind::exportFolder: {
        const auto& folders = store.exportFolders();
        exists = std::find(folders.begin(), folders.end(), name) != folders.end();
        break;
    }
    case ContentRoute::Kind::devices: exists = project->devices.contains(name); break;
    case ContentRoute::Kind::profile: exists = project->profiles.contains(name); break;
    case ContentRoute::Kind::state: exists = true; break;
    case ContentRoute::Kind::flow: exists = project->flows.contains(name); break;
    }
    // The route comes back unchanged or not at all, so the result can replace the old one
    // directly.
    return exists ? route : std::nullopt;
}

bool inspectorWritable(const std::optional<ContentRoute>& route) {
    // No route counts as writable here, whereas the run log needs a set or flow route.
    return !route || route->kind != ContentRoute::Kind::profile;
}

bool inspectorShown(const std::optional<ContentRoute>& route, bool flag) { return inspectorWritable(route) && flag; }

bool runLogWritable(const std::optional<ContentRoute>& route) {
    return route && (route->kind == ContentRoute::Kind::set || route->kind == ContentRoute::Kind::flow);
}

bool runLogShown(const std::optional<ContentRoute>& route, bool flag) { return runLogWritable(route) && flag; }

}  // namespace veltrix::ui::WindowRules
