#pragma once
// The context menu of a sidebar row: runs of a set, a template from it,
// rename, duplicate, Show in Finder and delete. The items are a pure function
// of the row's route and of what the store says at the moment the menu is
// built; choosing one calls the window's roles.

#include "VeltrixUI/Values/WindowRouting.h"

#include <QString>

#include <optional>
#include <vector>

namespace veltrix::ui {

class ProjectStore;
class CaptureShowing;
class ItemCommands;
class RunRequests;
class WindowCommands;
class WindowState;

struct SidebarMenuItem {
    enum class Action { runAll, runFailed, createTemplate, rename, duplicate, showInFinder, deleteItem, divider };

    Action action = Action::divider;
    QString title;
    bool enabled = true;

    bool operator==(const SidebarMenuItem&) const = default;
};

// What the items depend on, read when the menu is built.
struct SidebarMenuFacts {
    bool anyRunActive = false;
    bool renameBlocksRun = false;  // an unsaved rename would move the set's captures
    bool hasFailedCells = false;
    bool canShowInFinder = false;
    bool runRefused = false;  // its folder is gone, or a run of the set goes elsewhere
    bool operator==(const SidebarMenuFacts&) const = default;
};

namespace SidebarRowMenu {

// Empty: the row has no menu at all.
std::vector<SidebarMenuItem> items(const ContentRoute& route, const SidebarMenuFacts& facts);

// The facts of this moment; building a set's menu may make its run controller.
SidebarMenuFacts facts(ProjectStore& store, const ItemCommands& items, const ContentRoute& route);
void perform(SidebarMenuItem::Action action, WindowState& state, ProjectStore& store, CaptureShowing& captures,
             RunRequests& runs, ItemCommands& items, WindowCommands& commands, const ContentRoute& route);

}  // namespace SidebarRowMenu

}  // namespace veltrix::ui
