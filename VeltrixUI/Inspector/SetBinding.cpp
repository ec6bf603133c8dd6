/*
 * Looks the set up by name in the store's project on each call, and writes by handing back a
 * changed copy of the whole project.
 */
#include "VeltrixUI/Inspector/SetBinding.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"

namespace veltrix::ui {

bool SetBinding::exists() const {
    const auto& project = store.project();
    return project && project->sets.contains(setName);
}

CaptureSet SetBinding::get() const {
    const auto& project = store.project();
    if (!project) return {};
    const auto found = project->sets.find(setName);
    return found == project->sets.end() ? CaptureSet{} : found->second;
}

void SetBinding::set(const CaptureSet& value) const {
    // Without this check the index below would add a missing set.
    if (!exists()) return;
    Project changed = *store.project();
    changed.sets[setName] = value;
    store.setProject(std::move(changed));
}

}  // namespace veltrix::ui
