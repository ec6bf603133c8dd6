/*
 * Checks how the notification settings of the system are reached: by an address that may carry an
 * app id, and by a command chosen from the session's desktop names. The command test feeds a table
 * of desktop strings to the function together with a lookup of its own, so the outcome depends on
 * the table and not on what the machine running it has installed.
 */
#include "VeltrixUI/Support/SystemApps.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

TEST(SystemApps, TheNotificationSettingsAddressNamesTheAppOnlyWhenOneIsGiven) {
    EXPECT_EQ(SystemApps::notificationSettingsURL(std::nullopt),
              "x-apple.systempreferences:com.apple.Notifications-Settings.extension");
    EXPECT_EQ(SystemApps::notificationSettingsURL(QString("app.veltrix.Veltrix")),
              "x-apple.systempreferences:com.apple.Notifications-Settings.extension?id=app.veltrix.Veltrix");
}

TEST(SystemApps, EachDesktopOpensItsOwnNotificationSettings) {
    // xdg-open is present, yet MATE and sway still expect no command, so it serves Pantheon and is
    // no general fallback.
    const QStringList installed{"gnome-control-center", "systemsettings5", "xfce4-notifyd-config", "xdg-open",
                                "cinnamon-settings"};
    // A null string is the lookup's answer for a program that isn't installed.
    const auto find = [&](const QString& name) { return installed.contains(name) ? "/usr/bin/" + name : QString(); };
    struct Case {
        QString desktops;
        std::optional<QStringList> command;  // the program, then its arguments
    };
    const Case cases[] = {
        {"GNOME", QStringList{"/usr/bin/gnome-control-center", "notifications"}},
        {"ubuntu:GNOME", QStringList{"/usr/bin/gnome-control-center", "notifications"}},
        {"KDE", QStringList{"/usr/bin/systemsettings5", "kcm_notifications"}},
        {"XFCE", QStringList{"/usr/bin/xfce4-notifyd-config"}},
        {"xfce", QStringList{"/usr/bin/xfce4-notifyd-config"}},
        {"X-Cinnamon", QStringList{"/usr/bin/cinnamon-settings", "notifications"}},
        {"Pantheon", QStringList{"/usr/bin/xdg-open", "settings://notifications"}},
        // Budgie's own program is missing: the next desktop the session names.
        {"Budgie:GNOME", QStringList{"/usr/bin/gnome-control-center", "notifications"}},
        {"MATE", std::nullopt},
        {"sway", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto command = SystemApps::notificationSettingsCommand(c.desktops, find);
        // Program and arguments are joined into one list, so a single comparison covers both as
        // well as the case of no command.
        EXPECT_EQ(command ? std::optional(QStringList{command->program} + command->arguments) : std::nullopt, c.command)
            << c.desktops.toStdString();
    }
}

}  // namespace
}  // namespace veltrix::ui
