#pragma once
// A project window's stored state in and out of its model: the record the
// registry keeps for the window (route, open sections, the inspector and
// run-log switches, the memory) and the folder's sidebar switch in the user
// defaults, which every window of the folder shares.

#include "VeltrixUI/ProjectWindow/SceneStorage.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>

namespace veltrix::ui {

class EditorModels;
class FilesStore;
class ProjectStore;
class UserDefaults;
class WindowState;

namespace SceneRecord {

// First appearance: the stored switches and memory into the model. A window
// not restored at launch passes a fresh SceneStorage and keeps its defaults.
// Its route comes later, from restoredRoute, after the queued requests.
void apply(const SceneStorage& stored, WindowState& state, const FilesStore& files, EditorModels& editors);
// The stored route while its item still exists.
std::optional<ContentRoute> restoredRoute(const SceneStorage& stored, const ProjectStore& store);
// The window's record now, with the sections its sidebar has open.
SceneStorage of(const WindowState& state, const EditorModels& editors, const std::set<SidebarSection>& expanded);

// "SidebarHidden " and the folder's path.
std::string sidebarHiddenKey(const std::filesystem::path& folder);
void applySidebar(const UserDefaults& defaults, WindowState& state, const FilesStore& files);
void storeSidebar(UserDefaults& defaults, const WindowState& state, const FilesStore& files);

}  // namespace SceneRecord
}  // namespace veltrix::ui
