#pragma once
// What the Notifications row shows for a permission (nothing read yet: a
// progress indicator alone).

#include "VeltrixUI/Values/NotificationPermission.h"

#include <QString>

#include <optional>

namespace veltrix::ui {

struct PermissionRow {
    enum class Button { none, allow, openSettings };
    bool busy = false;
    QString text;
    Button button = Button::none;
    bool operator==(const PermissionRow&) const = default;

    static constexpr const char* offText = "Off \u2014 no notification service on this desktop";

    // The "Open System Settings" button only where the desktop has such a program.
    static PermissionRow of(const std::optional<NotificationPermission>& permission, bool settingsAvailable);
};

}  // namespace veltrix::ui
