#include "VeltrixUI/Settings/PermissionRow.h"

namespace veltrix::ui {

PermissionRow PermissionRow::of(const std::optional<NotificationPermission>& permission, bool settingsAvailable) {
    if (!permission) return {true, {}, Button::none};
    switch (*permission) {
    case NotificationPermission::notAsked: return {false, "Not allowed yet", Button::allow};
    case NotificationPermission::allowed: return {false, "Allowed in System Settings", Button::none};
    case NotificationPermission::denied:
        // Denied here means no notification service answered on the session
        // bus: no setting of the desktop's turned them off.
        if (settingsAvailable) return {false, offText, Button::openSettings};
        return {false, offText, Button::none, startServiceText};
    }
    return {true, {}, Button::none};
}

QString PermissionRow::notStarted(const QString& program) { return "Couldn't start " + program + "."; }

}  // namespace veltrix::ui
