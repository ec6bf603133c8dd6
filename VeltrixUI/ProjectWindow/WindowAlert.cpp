/*
 * Turns sentences and a pending deletion into alert values. Those with a single outcome go through
 * the plain notice; the changed-file and delete questions list their own buttons, with a role
 * each, and deletion falls back to a notice when the item has to stay.
 */
#include "VeltrixUI/ProjectWindow/WindowAlert.h"

#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixUI/ProjectStore/Deletion.h"
#include "VeltrixUI/ProjectWindow/SidebarRows.h"

namespace veltrix::ui::WindowAlert {

// Only the text arrives here, so the kind is found by building the sentence of a finished repair
// and comparing. It matches only while that sentence depends on nothing but the outcome; for other
// texts the alert is a warning.
AlertContent interruptedSave(const std::string& text) {
    // A finished save lost nothing; an undone one lost that save, a kept journal blocks the next.
    InterruptedSave::Repair finishedSave;
    finishedSave.outcome = InterruptedSave::Repair::Outcome::finished;
    const bool finished = text == finishedSave.sentence();
    return AlertContent::notice("Last Save Interrupted", text,
                                finished ? AlertContent::Kind::information : AlertContent::Kind::warning);
}
AlertContent outsideChange(const std::string& text) {
    return AlertContent::notice("project.json Changed", text, AlertContent::Kind::information);
}
AlertContent saveError(const std::string& text) { return AlertContent::notice("Couldn't Save", text); }
AlertContent renameProblem(const std::string& text) { return AlertContent::notice("Couldn't Rename", text); }
AlertContent simulatorError(const std::string& text) {
    return AlertContent::notice("Couldn't Open the Simulator", text);
}
// The sentence itself is the title, and the choice is explained below it. Save Anyway carries the
// destructive role because it overwrites the other program's file.
AlertContent changedFile(const std::string& text) {
    using Role = AlertContent::Role;
    return {text,
            "Save Anyway replaces it with your version, and what the other program wrote is lost. Revert takes the "
            "other program's version instead.",
            {{"Cancel", Role::cancel}, {"Save Anyway", Role::destructive}}};
}
AlertContent logSaveError(const std::string& text) { return AlertContent::notice("Couldn't Save the Run Log", text); }

// The button names the kind through the sidebar's own word for it.
AlertContent deletion(const PendingDeletion& pending) {
    const Deletion& deletion = pending.deletion;
    if (!deletion.canDelete) return AlertContent::notice(deletion.title, deletion.message);
    using Role = AlertContent::Role;
    return {deletion.title,
            deletion.message,
            {{"Delete " + SidebarRows::word(pending.kind).toStdString(), Role::destructive}, {"Cancel", Role::cancel}}};
}

}  // namespace veltrix::ui::WindowAlert
