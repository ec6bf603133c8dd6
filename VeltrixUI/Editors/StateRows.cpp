/*
 * Turns the project's state table into folders, folders into metadata and metadata into list rows,
 * and derives which inspector buttons are enabled. folders() and unread() give a caller the names
 * at once, and the same folders can then go to read() on another thread. A lookup or a metadata
 * read that throws ends as a left-out entry, an empty optional or a "Not saved yet" row.
 */
#include "VeltrixUI/Editors/StateRows.h"

#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/Formats.h"
#include "VeltrixUI/Support/SimulatorClaims.h"

namespace veltrix::ui {

std::string StateRows::savedText(const CaptureStateMetadata& metadata) { return Formats::dateTime(metadata.createdAt); }

std::string StateRows::fromText(const CaptureStateMetadata& metadata) {
    return metadata.simulator + ", " + metadata.runtime;
}

std::string StateRows::appText(const CaptureStateMetadata& metadata) {
    return metadata.appVersion.value_or("?") + " (" + metadata.appBuild.value_or("?") + ")";
}

std::vector<StateRows::Folder> StateRows::folders(const std::optional<ProjectBundle>& bundle) {
    std::vector<Folder> found;
    if (!bundle) return found;
    // The project's table is ordered by plain string comparison already.
    for (const auto& [name, reference] : bundle->project.states) {
        // The try sits inside the loop so that one state that cannot be resolved costs only its
        // own entry.
        try {
            found.push_back({name, bundle->stateFolder(name)});
        } catch (...) {}
    }
    return found;
}

std::optional<std::filesystem::path> StateRows::folder(const std::optional<ProjectBundle>& bundle,
                                                       const std::string& name) {
    if (!bundle || name.empty()) return std::nullopt;
    try {
        return bundle->stateFolder(name);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<CaptureStateMetadata> StateRows::metadata(const std::filesystem::path& folder) {
    try {
        return CaptureStateStore::metadata(folder);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<StateRow> StateRows::read(const std::vector<Folder>& folders) {
    std::vector<StateRow> rows;
    for (const Folder& state : folders) {
        // A file whose reading throws looks the same here as one never written. The row is still
        // added, so the rows keep the folders' order, which StatesTableModel::apply() needs.
        if (const auto saved = metadata(state.folder))
            rows.push_back({state.name, savedText(*saved), fromText(*saved), appText(*saved)});
        else
            rows.push_back({state.name, "Not saved yet", "", ""});
    }
    return rows;
}

std::vector<StateRow> StateRows::unread(const std::vector<Folder>& folders) {
    std::vector<StateRow> rows;
    for (const Folder& state : folders) rows.push_back({state.name, "", "", ""});
    return rows;
}

StateActions StateActions::of(const StatesModel& states, const FilesStore& files, const RunsStore& runs,
                              std::optional<CaptureStateMetadata> metadata) {
    StateActions actions;
    const auto& project = files.project();
    if (project) {
        for (const auto& [key, slot] : project->devices) actions.devices.push_back(key);
        // An empty key, or one the project no longer has, finds no slot and leaves busy empty.
        // StatesModel starts no copy for such a key either.
        if (const auto slot = project->devices.find(states.device()); slot != project->devices.end())
            actions.busy = runs.claims().holder(slot->second);
    }
    // Moved before the flags are worked out, so canRestore has to test actions.metadata and not
    // the emptied parameter.
    actions.metadata = std::move(metadata);
    const bool free = !actions.busy;
    const bool chosen = !states.device().empty();
    // Needs no chosen simulator, unlike the two below: with no device and no copy under way,
    // canSave is true while canRestore and canConfirmSave are false.
    actions.canSave = !states.working() && free;
    actions.canRestore = !states.working() && actions.metadata && chosen && free;
    actions.canConfirmSave = states.confirmed() && chosen && free;
    return actions;
}

}  // namespace veltrix::ui
