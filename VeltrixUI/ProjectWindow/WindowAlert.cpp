#include "VeltrixUI/ProjectWindow/WindowAlert.h"

namespace veltrix::ui {

namespace {
WindowAlert plain(std::string title, const std::string& text) { return {std::move(title), text, {{"OK"}}}; }
}  // namespace

WindowAlert WindowAlert::saveError(const std::string& text) { return plain("Couldn't Save", text); }
WindowAlert WindowAlert::renameProblem(const std::string& text) { return plain("Couldn't Rename", text); }
WindowAlert WindowAlert::simulatorError(const std::string& text) { return plain("Couldn't Open the Simulator", text); }
WindowAlert WindowAlert::logSaveError(const std::string& text) { return plain("Couldn't Save the Run Log", text); }

}  // namespace veltrix::ui
