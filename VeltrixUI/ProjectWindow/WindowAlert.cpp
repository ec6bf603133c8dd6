#include "VeltrixUI/ProjectWindow/WindowAlert.h"

namespace veltrix::ui {

namespace {
WindowAlert plain(std::string title, const std::string& text) { return {std::move(title), text, {{"OK"}}}; }
}  // namespace

WindowAlert WindowAlert::saveError(const std::string& text) { return plain("Couldn't Save", text); }
WindowAlert WindowAlert::renameProblem(const std::string& text) { return plain("Couldn't Rename", text); }
WindowAlert WindowAlert::simulatorError(const std::string& text) { return plain("Couldn't Open the Simulator", text); }

WindowAlert WindowAlert::deletion(const PendingDeletion& pending) {
    const Deletion& deletion = pending.deletion;
    if (!deletion.canDelete) return plain(deletion.title, deletion.message);
    return {deletion.title,
            deletion.message,
            {{"Delete " + std::string(EditableKinds::word(pending.kind)), true, false, true}, {"Cancel", false, true}}};
}

}  // namespace veltrix::ui
