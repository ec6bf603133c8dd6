#pragma once
// A message bus of the test's own (a dbus-daemon it starts) and stand-in
// services on it. The services answer on a thread of their own, so a client
// may block on a call from the test's thread.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <functional>
#include <mutex>
#include <vector>

namespace veltrix::testing {

// Records every call it gets and answers with `answer` (an empty reply when unset).
class StandInService : public QDBusVirtualObject {
public:
    using Answer = std::function<QDBusMessage(const QDBusMessage& call)>;
    explicit StandInService(Answer answer = {}) : answer_(std::move(answer)) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(message);
        }
        connection.send(answer_ ? answer_(message) : message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<QDBusMessage> calls(const QString& member) const {
        std::lock_guard lock(mutex_);
        std::vector<QDBusMessage> found;
        for (const QDBusMessage& call : calls_)
            if (call.member() == member) found.push_back(call);
        return found;
    }

private:
    Answer answer_;
    mutable std::mutex mutex_;
    std::vector<QDBusMessage> calls_;
};

class PrivateBus {
public:
    PrivateBus() {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
        daemon_.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        if (!daemon_.waitForStarted()) return;
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {}
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        thread_.start();
    }
    ~PrivateBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        thread_.quit();
        thread_.wait();
        daemon_.kill();
        daemon_.waitForFinished();
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when dbus-daemon is missing or did not start.
    bool isUp() const { return !address_.isEmpty(); }

    // A connection of its own, closed with the bus.
    QDBusConnection connect(const QString& name) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

    // Serves `object` at `path` on a connection that takes `service`; the
    // object must outlive the bus. Gives the service's connection.
    QDBusConnection serve(const QString& service, const QString& path, StandInService& object) {
        object.moveToThread(&thread_);
        QDBusConnection connection = connect(service + " stand-in");
        connection.registerVirtualObject(path, &object);
        connection.registerService(service);
        return connection;
    }

private:
    QProcess daemon_;
    QString address_;
    QThread thread_;
    std::vector<QString> names_;
};

}  // namespace veltrix::testing
