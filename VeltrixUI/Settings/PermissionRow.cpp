#include "VeltrixUI/Settings/PermissionRow.h"

namespace veltrix::ui {

PermissionRow PermissionRow::of(const std::optional<NotificationPermission>& permission, bool settingsAvailable) {
    if (!permission) return {true, {}, Button::none};
    switch (*permission) {
    case NotificationPermission::notAsked: return {false, "Not allowed yet", Button::allow};
    case NotificationPermission::allowed: return {false, "Allowed in System Settings", Button::none};
    case NotificationPermission::denied:
        return {false, "Off in System Settings", settingsAvailable ? Button::openSettings : Button::none};
    }
    return {true, {}, Button::none};
}

}  // namespace veltrix::ui
