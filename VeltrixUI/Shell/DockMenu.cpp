/*
 * Computes the Dock menu's entries afresh from the last run and the open windows, keeping no
 * state. The welcome entry comes last and is there even without a last run.
 */
#include "VeltrixUI/Shell/DockMenu.h"

#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/RecentProjects.h"

#include <system_error>

namespace veltrix::ui::DockMenu {

std::vector<Item> items(const std::optional<LastRun>& lastRun,
                        const std::vector<std::shared_ptr<ProjectWindowEntry>>& windows) {
    std::vector<Item> entries;
    std::error_code error;
    // The error_code overload makes an unreadable folder count as absent instead of throwing.
    if (lastRun && std::filesystem::exists(std::filesystem::path(lastRun->folder) / "project.json", error)) {
        // Both sides are made canonical, so two spellings of one folder match.
        const auto folder = ProjectFolder::canonical(lastRun->folder);
        bool enabled = true;
        for (const auto& window : windows)
            if (ProjectFolder::canonical(window->folder()) == folder &&
                (window->isAnyRunActive() || window->showsSheet()))
                enabled = false;
        entries.push_back({"Run " + lastRun->set, *lastRun, enabled});
    }
    entries.push_back({"Welcome to Veltrix", Welcome{}, true});
    return entries;
}

}  // namespace veltrix::ui::DockMenu
