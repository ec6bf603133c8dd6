#include "VeltrixUI/Support/SystemApps.h"

#include <QProcess>
#include <QStandardPaths>

namespace veltrix::ui::SystemApps {

std::optional<Command> notificationSettingsCommand() {
    const QString gnome = QStandardPaths::findExecutable("gnome-control-center");
    if (!gnome.isEmpty()) return Command{gnome, {"notifications"}};
    const QString kde = QStandardPaths::findExecutable("systemsettings");
    if (!kde.isEmpty()) return Command{kde, {"kcm_notifications"}};
    return std::nullopt;
}

bool openNotificationSettings() {
    const auto command = notificationSettingsCommand();
    return command && QProcess::startDetached(command->program, command->arguments);
}

QString notificationSettingsURL(const std::optional<QString>& bundleID) {
    QString url = QStringLiteral("x-apple.systempreferences:com.apple.Notifications-Settings.extension");
    if (bundleID) url += QStringLiteral("?id=") + *bundleID;
    return url;
}

// Xcode, the Simulator and the Devices window are applications of the Mac
// alone; no desktop here has them to open.
bool isXcodeInstalled() { return false; }

void openXcode() {}

void openSimulators() {}

}  // namespace veltrix::ui::SystemApps
