#pragma once
// The entries of the Dock menu (a tray icon's menu here): run the last run
// again, and the welcome window.

#include "VeltrixUI/RunControl/LastRun.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrix::ui {

class ProjectWindowEntry;

namespace DockMenu {

struct Welcome {
    bool operator==(const Welcome&) const = default;
};

struct Item {
    std::string title;
    std::variant<LastRun, Welcome> action;
    bool isEnabled = true;
    bool operator==(const Item&) const = default;
};

// "Run <set>" while the last run's folder holds a project (disabled while its
// open window runs or shows a sheet), then "Welcome to Veltrix".
std::vector<Item> items(const std::optional<LastRun>& lastRun,
                        const std::vector<std::shared_ptr<ProjectWindowEntry>>& windows);

}  // namespace DockMenu
}  // namespace veltrix::ui
