#include "VeltrixKit/Capture/KeepAwake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>

namespace veltrix {
namespace {

// A bus that is there but slow must not hold up a run.
constexpr int callTimeoutMs = 2000;

// A plain method call: no introspection round trip, and a short time-out.
QDBusMessage callScreenSaver(const QString& method, const QList<QVariant>& arguments) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return {};
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, callTimeoutMs);
}

}  // namespace

KeepAwake KeepAwake::begin(const std::string& reason) {
    KeepAwake awake;
    const QDBusMessage reply =
        callScreenSaver(QStringLiteral("Inhibit"), {QStringLiteral("Veltrix"), QString::fromStdString(reason)});
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1) {
        bool ok = false;
        const uint cookie = reply.arguments().front().toUInt(&ok);
        if (ok) awake.cookie_ = cookie;
    }
    return awake;
}

KeepAwake::KeepAwake(KeepAwake&& other) noexcept : cookie_(other.cookie_) { other.cookie_.reset(); }

KeepAwake& KeepAwake::operator=(KeepAwake&& other) noexcept {
    if (this != &other) {
        end();
        cookie_ = other.cookie_;
        other.cookie_.reset();
    }
    return *this;
}

KeepAwake::~KeepAwake() { end(); }

void KeepAwake::end() {
    if (!cookie_) return;
    const uint cookie = *cookie_;
    cookie_.reset();
    // Best effort: the bus also drops the inhibition when this process ends.
    callScreenSaver(QStringLiteral("UnInhibit"), {cookie});
}

}  // namespace veltrix
