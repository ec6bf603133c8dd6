#include "VeltrixUI/ProjectWindow/SceneRecord.h"

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/WindowMemoryKeeper.h"
#include "VeltrixUI/ProjectWindow/WindowRules.h"
#include "VeltrixUI/Shell/WindowServices.h"
#include "VeltrixUI/Support/UserDefaults.h"

namespace veltrix::ui::SceneRecord {

void apply(const SceneStorage& stored, WindowServices& model) {
    model.setInspectorShown(stored.inspector);
    model.setRunLogShown(stored.runLog);
    if (stored.memory)
        if (const auto memory = WindowMemory::decoded(*stored.memory)) WindowMemoryKeeper::restore(model, *memory);
}

std::optional<ContentRoute> restoredRoute(const SceneStorage& stored, const WindowServices& model) {
    return WindowRules::existing(model.store(), stored.storedRoute());
}

SceneStorage of(const WindowServices& model, const std::set<SidebarSection>& expanded) {
    SceneStorage record;
    record.storeRoute(model.route());
    record.storeExpanded(expanded);
    record.inspector = model.inspectorShown();
    record.runLog = model.runLogShown();
    record.memory = WindowMemoryKeeper::memory(model).encoded();
    return record;
}

std::string sidebarHiddenKey(const std::filesystem::path& folder) { return "SidebarHidden " + folder.string(); }

void applySidebar(const UserDefaults& defaults, WindowServices& model) {
    const bool hidden = defaults.boolean(sidebarHiddenKey(model.store().folder())).value_or(false);
    model.setSidebarVisibility(hidden ? SidebarVisibility::detailOnly : SidebarVisibility::all);
}

void storeSidebar(UserDefaults& defaults, const WindowServices& model) {
    defaults.set(sidebarHiddenKey(model.store().folder()), model.sidebarVisibility() == SidebarVisibility::detailOnly);
}

}  // namespace veltrix::ui::SceneRecord
