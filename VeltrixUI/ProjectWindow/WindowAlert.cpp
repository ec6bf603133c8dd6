#include "VeltrixUI/ProjectWindow/WindowAlert.h"

#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixUI/ProjectStore/Deletion.h"
#include "VeltrixUI/ProjectWindow/SidebarRows.h"

namespace veltrix::ui::WindowAlert {

AlertSpec interruptedSave(const std::string& text) {
    // A finished save lost nothing; an undone one lost that save, a kept journal blocks the next.
    InterruptedSave::Repair finishedSave;
    finishedSave.outcome = InterruptedSave::Repair::Outcome::finished;
    const bool finished = text == finishedSave.sentence();
    return AlertSpec::notice("Last Save Interrupted", text,
                             finished ? AlertSpec::Kind::information : AlertSpec::Kind::warning);
}
AlertSpec saveError(const std::string& text) { return AlertSpec::notice("Couldn't Save", text); }
AlertSpec renameProblem(const std::string& text) { return AlertSpec::notice("Couldn't Rename", text); }
AlertSpec simulatorError(const std::string& text) { return AlertSpec::notice("Couldn't Open the Simulator", text); }
AlertSpec changedFile(const std::string& text) {
    using Role = AlertSpec::Role;
    return {text,
            "Save Anyway replaces it with your version, and what the other program wrote is lost. Revert takes the "
            "other program's version instead.",
            {{"Cancel", Role::cancel}, {"Save Anyway", Role::destructive}}};
}
AlertSpec logSaveError(const std::string& text) { return AlertSpec::notice("Couldn't Save the Run Log", text); }

AlertSpec deletion(const PendingDeletion& pending) {
    const Deletion& deletion = pending.deletion;
    if (!deletion.canDelete) return AlertSpec::notice(deletion.title, deletion.message);
    using Role = AlertSpec::Role;
    return {deletion.title,
            deletion.message,
            {{"Delete " + SidebarRows::word(pending.kind).toStdString(), Role::destructive}, {"Cancel", Role::cancel}}};
}

}  // namespace veltrix::ui::WindowAlert
