#include "VeltrixUI/ProjectWindow/WindowAlert.h"

#include "VeltrixUI/ProjectStore/Deletion.h"
#include "VeltrixUI/ProjectWindow/SidebarRows.h"

namespace veltrix::ui::WindowAlert {

AlertSpec saveError(const std::string& text) { return AlertSpec::notice("Couldn't Save", text); }
AlertSpec renameProblem(const std::string& text) { return AlertSpec::notice("Couldn't Rename", text); }
AlertSpec simulatorError(const std::string& text) { return AlertSpec::notice("Couldn't Open the Simulator", text); }

AlertSpec deletion(const PendingDeletion& pending) {
    const Deletion& deletion = pending.deletion;
    if (!deletion.canDelete) return AlertSpec::notice(deletion.title, deletion.message);
    using Role = AlertSpec::Role;
    return {deletion.title,
            deletion.message,
            {{"Delete " + SidebarRows::word(pending.kind).toStdString(), Role::destructive}, {"Cancel", Role::cancel}}};
}

}  // namespace veltrix::ui::WindowAlert
