/*
 * Posts desktop notifications with blocking D-Bus calls and turns a click on one back into a
 * reveal of its target. A post stores the target's user info under the id the server answers with;
 * the click receiver looks that id up and calls the `reveal` option, and the closing signal
 * removes the entry. The notifier, the receiver and the application-state follower share one
 * `State`, which lives as long as the last of them. Clicks do nothing until `listenForClicks` has
 * run.
 */
#include "VeltrixUI/RunControl/SystemNotifier.h"

#include "VeltrixUI/RunControl/NotificationTarget.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

#include <atomic>
#include <map>
#include <mutex>

namespace veltrix::ui {

// `options` is const and so read without the lock; `mutex` guards `shown` alone, which posts and
// the server's signals can touch on different threads.
struct SystemNotifier::State {
    explicit State(Options options) : options(std::move(options)) {}
    const Options options;
    std::atomic<bool> appActive{false};
    mutable std::mutex mutex;
    std::map<uint, QVariantMap> shown;  // server id → user info

    // Returns a copy, so the lock is released before `reveal` runs; a reveal that posted a
    // notification while it was held would deadlock.
    std::optional<QVariantMap> userInfo(uint id) const {
        std::lock_guard lock(mutex);
        const auto found = shown.find(id);
        if (found == shown.end()) return std::nullopt;
        return found->second;
    }
};

namespace {

// A server that is there but slow must not hold up the end of a run for long.
constexpr int callTimeoutMs = 3000;

// `org.example.App.desktop` gives `org.example.App`, 8 being the suffix's length. Empty when no
// name is set, which stops both `authorization` and `post`.
QString desktopEntry() {
    QString name = QGuiApplication::desktopFileName();
    if (name.endsWith(QLatin1String(".desktop"))) name.chop(8);
    return name;
}

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments = {}) {
    // Without a connection the result is a message of type InvalidMessage, and a timeout comes
    // back as an error message, so callers need to test for ReplyMessage alone.
    if (!bus.isConnected()) return {};
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

QDBusMessage callServer(const QDBusConnection& bus, const QString& method, const QList<QVariant>& arguments = {}) {
    return call(bus, SystemNotifier::service, SystemNotifier::path, SystemNotifier::service, method, arguments);
}

// Asks the bus itself, not the notification server: a call to the server's name could make the bus
// start it, while this query just tells whether someone holds the name now.
bool serverOwnsName(const QDBusConnection& bus) {
    const QDBusMessage reply = call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", {QString(SystemNotifier::service)});
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1 &&
           reply.arguments().front().toBool();
}

// Receives the server's signals; only those of the name's owner reach it.
class NotificationClicks : public QObject {
    Q_OBJECT
public:
    explicit NotificationClicks(std::shared_ptr<SystemNotifier::State> state) : state_(std::move(state)) {}

public slots:
    void actionInvoked(uint id, const QString& action) {
        if (action != QLatin1String("default")) return;
        const auto info = state_->userInfo(id);
        if (!info) return;  // not ours, or already closed
        const auto target = NotificationTarget::from(*info);
        if (target && state_->options.reveal) state_->options.reveal(*target);
    }
    void closed(uint id, uint) {
        std::lock_guard lock(state_->mutex);
        state_->shown.erase(id);
    }

private:
    std::shared_ptr<SystemNotifier::State> state_;
};

}  // namespace

namespace {
std::function<void(const NotificationTarget&)>& systemRevealer() {
    static std::function<void(const NotificationTarget&)> reveal;
    return reveal;
}
}  // namespace

void SystemNotifier::revealClicksWith(std::function<void(const NotificationTarget&)> reveal) {
    systemRevealer() = std::move(reveal);
}

SystemNotifier::Options SystemNotifier::systemOptions() {
    return {QDBusConnection::sessionBus(), nullptr,
            [](const NotificationTarget& target) {
                // Looked up at click time, so a function set through `revealClicksWith` after the
                // notifier was made still takes effect.
                if (const auto& reveal = systemRevealer()) reveal(target);
            },
            DevelopmentHooks::pretendNotifications()};
}

const std::shared_ptr<SystemNotifier>& SystemNotifier::shared() {
    // Never destroyed: its bus connection must not outlive Qt's bus manager.
    static const auto* notifier = new std::shared_ptr<SystemNotifier>(std::make_shared<SystemNotifier>());
    return *notifier;
}

SystemNotifier::SystemNotifier() : SystemNotifier(systemOptions()) {}

SystemNotifier::SystemNotifier(Options options) : state_(std::make_shared<State>(std::move(options))) {
    if (state_->options.isAppActive) return;
    // Followed here on the main thread, read by the posting thread.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The signal reports changes, so the present state has to be read once here.
        state_->appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        follower_ = std::make_unique<QObject>();
        // `follower_` is the connection's context: destroying it with the notifier ends the
        // connection. The lambda holds the state, not `this`.
        QObject::connect(
            app, &QGuiApplication::applicationStateChanged, follower_.get(),
            [state = state_](Qt::ApplicationState now) { state->appActive = now == Qt::ApplicationActive; });
    }
}

SystemNotifier::~SystemNotifier() = default;

// A pretended permission answers first, without touching the bus. Otherwise the local check comes
// before the two bus calls, each of which can block for up to 3000 ms.
NotificationPermission SystemNotifier::authorization() {
    if (const PretendNotifications* pretend = state_->options.pretend) return pretend->permission();
    if (desktopEntry().isEmpty()) return NotificationPermission::denied;
    const QDBusConnection& bus = state_->options.bus;
    if (!serverOwnsName(bus)) return NotificationPermission::denied;
    const QDBusMessage reply = callServer(bus, "GetCapabilities");
    return reply.type() == QDBusMessage::ReplyMessage ? NotificationPermission::allowed
                                                      : NotificationPermission::denied;
}

void SystemNotifier::requestAuthorization() {
    // The desktop asks nobody: only a pretended permission changes.
    if (PretendNotifications* pretend = state_->options.pretend) pretend->markAsked();
}

void SystemNotifier::post(const std::string& title, const std::string& body, const NotificationTarget& target) {
    if (state_->options.pretend) return;
    const bool active = state_->options.isAppActive ? state_->options.isAppActive() : state_->appActive.load();
    if (active) return;
    const QString entry = desktopEntry();
    if (entry.isEmpty()) return;
    // `Notify` takes its arguments by position and type: a replaced id of 0 makes a new
    // notification, the action list pairs a key with its label, and -1 leaves the expiry to the
    // server.
    const QDBusMessage reply = callServer(
        state_->options.bus, "Notify",
        {QGuiApplication::applicationDisplayName(), uint(0), entry, QString::fromStdString(title),
         QString::fromStdString(body), QStringList{"default", "Open"}, QVariantMap{{"desktop-entry", entry}}, -1});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) return;
    bool ok = false;
    const uint id = reply.arguments().front().toUInt(&ok);
    if (!ok) return;
    std::lock_guard lock(state_->mutex);
    // An id the server hands out again takes the newest target.
    state_->shown.insert_or_assign(id, target.userInfo());
}

void SystemNotifier::listenForClicks() {
    if (listener_) return;
    auto* clicks = new NotificationClicks(state_);
    listener_.reset(clicks);
    QDBusConnection bus = state_->options.bus;
    // With the service named, the bus connection passes on only what the
    // name's current owner sends.
    bus.connect(service, path, service, "ActionInvoked", clicks, SLOT(actionInvoked(uint, QString)));
    bus.connect(service, path, service, "NotificationClosed", clicks, SLOT(closed(uint, uint)));
}

}  // namespace veltrix::ui

#include "SystemNotifier.moc"
