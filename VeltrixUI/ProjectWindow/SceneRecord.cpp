/*
 * Moves a window's view state between its model and two stores: the window's own SceneStorage and
 * the user defaults, where the sidebar switch is kept by folder. Restoring takes two steps,
 * apply() for the switches and memory and restoredRoute() for the route, while of() gathers them
 * all in one go.
 */
#include "VeltrixUI/ProjectWindow/SceneRecord.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectWindow/WindowMemoryKeeper.h"
#include "VeltrixUI/ProjectWindow/WindowRules.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/UserDefaults.h"

namespace veltrix::ui::SceneRecord {

void apply(const SceneStorage& stored, WindowState& state, const FilesStore& files, EditorModels& editors) {
    state.setInspectorShown(stored.inspector);
    state.setRunLogShown(stored.runLog);
    // Memory that is absent or does not decode leaves the model as it is; the two switches above
    // are set regardless.
    if (stored.memory)
        if (const auto memory = WindowMemory::decoded(*stored.memory))
            WindowMemoryKeeper::restore(state, files, editors, *memory);
}

std::optional<ContentRoute> restoredRoute(const SceneStorage& stored, const ProjectStore& store) {
    return WindowRules::existing(store, stored.storedRoute());
}

SceneStorage of(const WindowState& state, const EditorModels& editors, const std::set<SidebarSection>& expanded) {
    // The frame is not filled in here, so the returned record has none.
    SceneStorage record;
    record.storeRoute(state.route());
    record.storeExpanded(expanded);
    record.inspector = state.inspectorShown();
    record.runLog = state.runLogShown();
    record.memory = WindowMemoryKeeper::memory(state, editors).encoded();
    return record;
}

std::string sidebarHiddenKey(const std::filesystem::path& folder) { return "SidebarHidden " + folder.string(); }

void applySidebar(const UserDefaults& defaults, WindowState& state, const FilesStore& files) {
    // A folder with nothing stored under its path shows its sidebar.
    const bool hidden = defaults.boolean(sidebarHiddenKey(files.folder())).value_or(false);
    state.setSidebarVisibility(hidden ? SidebarVisibility::detailOnly : SidebarVisibility::all);
}

void storeSidebar(UserDefaults& defaults, const WindowState& state, const FilesStore& files) {
    // Only detailOnly counts as hidden. Any other visibility is stored as false and comes back as
    // all.
    defaults.set(sidebarHiddenKey(files.folder()), state.sidebarVisibility() == SidebarVisibility::detailOnly);
}

}  // namespace veltrix::ui::SceneRecord
