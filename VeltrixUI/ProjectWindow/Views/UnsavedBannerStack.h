#pragma once
// The window's unsaved banner: a banner stack kept in step with the window's
// state, unsaved work and runs, with 8 points below it; its Revert and Save
// are the menus' commands.

class QWidget;

namespace veltrix::ui {

class BannerStack;
class EditorModels;
class ProjectStore;
class RunRequests;
class UnsavedWork;
class WindowCommands;
class WindowState;

namespace UnsavedBannerStack {
BannerStack* make(WindowState& state, ProjectStore& store, UnsavedWork& work, RunRequests& runs, EditorModels& editors,
                  WindowCommands& commands, QWidget* parent);
}

}  // namespace veltrix::ui
