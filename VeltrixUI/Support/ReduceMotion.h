#pragma once
// Whether the windows keep still: the development switch LUMENO_REDUCE_MOTION
// = "1", or the desktop's own setting, read through the freedesktop settings
// portal (GNOME's "enable-animations" off, KDE's animation speed at 0) and
// followed as it changes. The application asks the session bus at launch;
// until the portal answers, and without a bus or a portal, motion stays on.

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <set>

namespace veltrix::ui {

class ReduceMotion : public QObject {
    Q_OBJECT
public:
    static constexpr const char* portalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";

    explicit ReduceMotion(QObject* parent = nullptr);

    // The application's; it reads the desktop only once told to follow it.
    static ReduceMotion& shared();
    // The switch, or the desktop's setting as the application's follower has it.
    static bool isOn();

    // Reads the desktop's settings on `bus` and follows their changes, told
    // only by the portal itself.
    void follow(const QDBusConnection& bus);
    // The desktop's setting as last read or told.
    bool desktopReduces() const { return desktop_; }
    // Answers to the first reads still awaited.
    bool isReading() const { return reading_ > 0; }

    // What a portal setting says about motion; none for another setting or
    // a value of a kind it cannot have.
    static std::optional<bool> reducesBy(const QString& group, const QString& key, const QVariant& value);

signals:
    // The desktop's setting turned.
    void changed();

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(QDBusConnection bus, const QString& group, const QString& key, bool older);
    void take(const QString& group, const QString& key, const QVariant& value);

    std::map<QString, bool> said_;  // by "<group> <key>"
    std::set<QString> told_;        // changed since the read was asked: its answer is older
    bool desktop_ = false;
    int reading_ = 0;
};

}  // namespace veltrix::ui
