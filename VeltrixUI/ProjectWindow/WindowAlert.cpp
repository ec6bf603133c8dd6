#include "VeltrixUI/ProjectWindow/WindowAlert.h"

namespace veltrix::ui {

namespace {
WindowAlert plain(std::string title, const std::string& text) { return {std::move(title), text, {{"OK"}}}; }
}  // namespace

WindowAlert WindowAlert::saveError(const std::string& text) { return plain("Couldn't Save", text); }
WindowAlert WindowAlert::changedFile(const std::string& text) {
    return {text,
            "Save Anyway replaces it with your version, and what the other program wrote is lost. Revert takes the "
            "other program's version instead.",
            {"Cancel", "Save Anyway"}};
}
WindowAlert WindowAlert::renameProblem(const std::string& text) { return plain("Couldn't Rename", text); }
WindowAlert WindowAlert::simulatorError(const std::string& text) { return plain("Couldn't Open the Simulator", text); }

}  // namespace veltrix::ui
