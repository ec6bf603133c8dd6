#pragma once
// End-of-run notifications through the desktop's notification server
// (org.freedesktop.Notifications on the session bus). There is no permission
// to ask for: notifications are allowed while a server owns the name and
// answers, and denied without a bus, a server or a desktop file name (this
// application's identity there). LUMENO_NOTIFICATIONS pretends a permission
// instead and then nothing is posted. Nothing is posted while the
// application is in front. The server knows nothing of targets: each posted
// notification's target is kept here by the server's id until it is closed.

#include "VeltrixUI/RunControl/RunNotifier.h"

#include <QDBusConnection>

#include <functional>
#include <memory>

class QObject;

namespace veltrix::ui {

class PretendNotifications;

class SystemNotifier : public RunNotifier {
public:
    struct Options {
        QDBusConnection bus;
        // Asked off the main thread.
        std::function<bool()> isAppActive;
        // Runs on the main thread with a clicked notification's target.
        std::function<void(const NotificationTarget&)> reveal;
        PretendNotifications* pretend = nullptr;
    };
    // The session bus, the application's state, the reveal below and LUMENO_NOTIFICATIONS.
    static Options systemOptions();
    // What a click on the application's own notifier opens: the window
    // layer's door to projects, which sits above run control. On the main thread.
    static void revealClicksWith(std::function<void(const NotificationTarget&)> reveal);
    // The application's one notifier, made on first use on the main thread
    // and kept until the process ends.
    static const std::shared_ptr<SystemNotifier>& shared();

    static constexpr const char* service = "org.freedesktop.Notifications";
    static constexpr const char* path = "/org/freedesktop/Notifications";

    SystemNotifier();
    explicit SystemNotifier(Options options);
    ~SystemNotifier() override;

    NotificationPermission authorization() override;
    void requestAuthorization() override;
    void post(const std::string& title, const std::string& body, const NotificationTarget& target) override;

    // Clicks on this application's notifications reveal their targets from
    // now on; on the main thread. A second call does nothing.
    void listenForClicks();

    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<QObject> listener_;
    std::unique_ptr<QObject> follower_;  // of the application's state
};

}  // namespace veltrix::ui
