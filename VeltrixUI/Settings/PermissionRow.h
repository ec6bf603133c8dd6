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
    // A line beneath that says what to do where no button can.
    QString help{};
    bool operator==(const PermissionRow&) const = default;

    static constexpr const char* offText = "Off \u2014 no notification service on this desktop";
    static constexpr const char* startServiceText = "Start your desktop's notification service, then come back here.";

    // "Open System Settings" where the desktop has a settings program to open, else the help line.
    static PermissionRow of(const std::optional<NotificationPermission>& permission, bool settingsAvailable);
    // The help line after the settings program did not start.
    static QString notStarted(const QString& program);
};

}  // namespace veltrix::ui
