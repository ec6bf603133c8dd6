#pragma once
// The chooser of a project folder, for File ▸ Open… and the welcome window's
// Open Project… alike: one folder, "Open", window-modal over the window in
// front unless a sheet is up there, else on its own. The chosen folder goes
// to the action on the main thread; a cancelled chooser calls nothing.

#include <filesystem>
#include <functional>

class QFileDialog;

namespace veltrix::ui::ProjectPicker {

inline constexpr const char* message = "Choose a folder with a project.json in it.";

// The chooser it opened, already shown.
QFileDialog* choose(std::function<void(const std::filesystem::path&)> action);
// The chooser while one is up.
QFileDialog* current();

}  // namespace veltrix::ui::ProjectPicker
