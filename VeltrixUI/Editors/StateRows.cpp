#include "VeltrixUI/Editors/StateRows.h"

#include "VeltrixUI/Editors/DateText.h"
#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/Support/SimulatorClaims.h"

namespace veltrix::ui {

std::string StateRows::savedText(const CaptureStateMetadata& metadata) {
    return DateText::abbreviated(metadata.createdAt);
}

std::string StateRows::fromText(const CaptureStateMetadata& metadata) {
    return metadata.simulator + ", " + metadata.runtime;
}

std::string StateRows::appText(const CaptureStateMetadata& metadata) {
    return metadata.appVersion.value_or("?") + " (" + metadata.appBuild.value_or("?") + ")";
}

std::optional<CaptureStateMetadata> StateRows::metadata(const std::optional<ProjectBundle>& bundle,
                                                        const std::string& name) {
    if (!bundle || name.empty()) return std::nullopt;
    try {
        return CaptureStateStore::metadata(bundle->stateURL(name));
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<StateRow> StateRows::of(const std::optional<ProjectBundle>& bundle) {
    std::vector<StateRow> rows;
    if (!bundle) return rows;
    // The project's table is ordered by plain string comparison already.
    for (const auto& [name, reference] : bundle->project.states) {
        std::filesystem::path folder;
        try {
            folder = bundle->stateURL(name);
        } catch (...) {
            continue;
        }
        try {
            const CaptureStateMetadata saved = CaptureStateStore::metadata(folder);
            rows.push_back({name, savedText(saved), fromText(saved), appText(saved)});
        } catch (...) {
            rows.push_back({name, "Not saved yet", "", ""});
        }
    }
    return rows;
}

StateActions StateActions::of(const StatesModel& states, const ProjectStore& store, const std::string& name) {
    StateActions actions;
    const auto& project = store.project();
    if (project) {
        for (const auto& [key, slot] : project->devices) actions.devices.push_back(key);
        if (const auto slot = project->devices.find(states.device()); slot != project->devices.end())
            actions.busy = store.claims().holder(slot->second);
    }
    actions.metadata = StateRows::metadata(store.bundle(), name);
    const bool free = !actions.busy;
    const bool chosen = !states.device().empty();
    actions.canSave = !states.working() && free;
    actions.canRestore = !states.working() && actions.metadata && chosen && free;
    actions.canConfirmSave = states.confirmed() && chosen && free;
    return actions;
}

}  // namespace veltrix::ui
