#pragma once
// Other applications of the desktop the windows send the user to.

#include <QString>
#include <QStringList>

#include <optional>

namespace veltrix::ui::SystemApps {

struct Command {
    QString program;  // an absolute path found on PATH
    QStringList arguments;
};

// The desktop's notification settings: GNOME's or KDE's settings program when
// one is on the PATH; nothing otherwise (the button is then left out).
std::optional<Command> notificationSettingsCommand();
// Starts it detached; false when there is none or it cannot start.
bool openNotificationSettings();
// The system settings address of the application's notification settings on
// a Mac, with "?id=" and the bundle identifier when one is given.
QString notificationSettingsURL(const std::optional<QString>& bundleID);

// Whether the desktop knows the Xcode application; never here.
bool isXcodeInstalled();
// Opens Xcode when it is installed; this desktop has none, so nothing opens.
void openXcode();
// Brings the simulator application to the front; this desktop has none to open.
void openSimulators();

}  // namespace veltrix::ui::SystemApps
