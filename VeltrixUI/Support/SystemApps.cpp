#include "VeltrixUI/Support/SystemApps.h"

#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixUI/Support/DesktopSeams.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace veltrix::ui::SystemApps {

namespace {

struct SettingsProgram {
    const char* desktop;  // as XDG_CURRENT_DESKTOP names it
    const char* program;
    const char* page;  // none: the program opens on its notification settings
};

// No portal opens a desktop's settings; each desktop's own program does, at
// its notifications page.
constexpr SettingsProgram settingsPrograms[] = {
    {"GNOME", "gnome-control-center", "notifications"},
    {"Unity", "gnome-control-center", "notifications"},
    {"Budgie", "budgie-control-center", "notifications"},
    {"KDE", "systemsettings", "kcm_notifications"},
    {"KDE", "systemsettings5", "kcm_notifications"},
    {"X-Cinnamon", "cinnamon-settings", "notifications"},
    {"XFCE", "xfce4-notifyd-config", nullptr},
    {"MATE", "mate-notification-properties", nullptr},
    {"LXQt", "lxqt-config-notificationd", nullptr},
    // Its settings open at an address of their own.
    {"Pantheon", "xdg-open", "settings://notifications"},
};

}  // namespace

std::optional<Command> notificationSettingsCommand(const QString& desktops,
                                                   const std::function<QString(const QString&)>& find) {
    for (const QString& desktop : desktops.split(':', Qt::SkipEmptyParts))
        for (const SettingsProgram& known : settingsPrograms) {
            if (desktop.compare(QLatin1String(known.desktop), Qt::CaseInsensitive) != 0) continue;
            const QString program = find(QString::fromLatin1(known.program));
            if (program.isEmpty()) continue;
            QStringList arguments;
            if (known.page) arguments << QString::fromLatin1(known.page);
            return Command{program, arguments};
        }
    return std::nullopt;
}

std::optional<Command> notificationSettingsCommand() {
    return notificationSettingsCommand(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                                       [](const QString& name) { return QStandardPaths::findExecutable(name); });
}

bool openNotificationSettings() {
    const auto command = notificationSettingsCommand();
    return command && start(*command);
}

bool start(const Command& command) { return QProcess::startDetached(command.program, command.arguments); }

QString notificationSettingsURL(const std::optional<QString>& bundleID) {
    QString url = QStringLiteral("x-apple.systempreferences:com.apple.Notifications-Settings.extension");
    if (bundleID) url += QStringLiteral("?id=") + *bundleID;
    return url;
}

// Xcode, the Simulator and the Devices window are applications of the Mac
// alone; no desktop here has them to open.
bool isXcodeInstalled() { return false; }

void openXcode() {}

std::optional<QString> openXcodeDownload() {
    const QString address = QString::fromUtf8(SetupChecker::xcodeDownload.data(), SetupChecker::xcodeDownload.size());
    if (Desktop::shared().openUrl(QUrl(address))) return std::nullopt;
    return QStringLiteral("No web browser opened the Xcode download page. Open %1 in a browser.").arg(address);
}

void openSimulators() {}

}  // namespace veltrix::ui::SystemApps
