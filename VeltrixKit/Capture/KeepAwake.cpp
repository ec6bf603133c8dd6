#include "VeltrixKit/Capture/KeepAwake.h"

#include <QDBusMessage>
#include <QString>
#include <QVariant>

namespace veltrix {
namespace {

// A bus that is there but slow must not hold up a run.
constexpr int callTimeoutMs = 2000;

// A plain method call: no introspection round trip, and a short time-out.
QDBusMessage callScreenSaver(const QDBusConnection& bus, const QString& method, const QList<QVariant>& arguments) {
    if (!bus.isConnected()) return {};
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

}  // namespace

KeepAwake KeepAwake::begin(const std::string& reason) { return begin(reason, QDBusConnection::sessionBus()); }

KeepAwake KeepAwake::begin(const std::string& reason, const QDBusConnection& bus) {
    KeepAwake awake;
    const QDBusMessage reply =
        callScreenSaver(bus, QStringLiteral("Inhibit"), {QStringLiteral("Veltrix"), QString::fromStdString(reason)});
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
        bool ok = false;
        const uint cookie = reply.arguments().front().toUInt(&ok);
        if (ok) {
            awake.bus_ = bus;
            awake.cookie_ = cookie;
        }
    }
    return awake;
}

KeepAwake::KeepAwake(KeepAwake&& other) noexcept : bus_(std::move(other.bus_)), cookie_(other.cookie_) {
    other.bus_.reset();
    other.cookie_.reset();
}

KeepAwake& KeepAwake::operator=(KeepAwake&& other) noexcept {
    if (this != &other) {
        end();
        bus_ = std::move(other.bus_);
        cookie_ = other.cookie_;
        other.bus_.reset();
        other.cookie_.reset();
    }
    return *this;
}

KeepAwake::~KeepAwake() { end(); }

void KeepAwake::end() {
    if (!cookie_ || !bus_) return;
    const uint cookie = *cookie_;
    const QDBusConnection bus = *bus_;
    cookie_.reset();
    bus_.reset();
    // Best effort: the bus also drops the inhibition when this process ends.
    callScreenSaver(bus, QStringLiteral("UnInhibit"), {cookie});
}

}  // namespace veltrix
