#pragma once
// Other applications of the desktop the windows send the user to.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace veltrix::ui::SystemApps {

struct Command {
    QString program;  // an absolute path found on PATH
    QStringList arguments;
};

// The notification settings of the desktop the session names
// (XDG_CURRENT_DESKTOP): its settings program at that page when the program
// is on the PATH; none on a desktop without one, where the row says what to
// do instead.
std::optional<Command> notificationSettingsCommand();
// The same for a desktop list as XDG_CURRENT_DESKTOP gives it (names between
// colons, the most particular first) and a way of finding a program by name.
std::optional<Command> notificationSettingsCommand(const QString& desktops,
                                                   const std::function<QString(const QString&)>& find);
// Starts it detached; false when there is none or it cannot start.
bool openNotificationSettings();
// Starts a command detached; false when it cannot start.
bool start(const Command& command);
// The system settings address of the application's notification settings on
// a Mac, with "?id=" and the bundle identifier when one is given.
QString notificationSettingsURL(const std::optional<QString>& bundleID);

// Whether the desktop knows the Xcode application; never here.
bool isXcodeInstalled();
// Opens Xcode when it is installed; this desktop has none, so nothing opens.
void openXcode();
// Opens Xcode's download page in the web browser; the sentence to show when
// none opened it.
std::optional<QString> openXcodeDownload();
// Brings the simulator application to the front; this desktop has none to open.
void openSimulators();

}  // namespace veltrix::ui::SystemApps
