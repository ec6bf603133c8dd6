// The run's keep-awake inhibition against a private message bus with a
// stand-in screen saver, and without one.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/KeepAwake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using namespace veltrix;

namespace {

// Answers Inhibit with cookie 42 and records every call it gets.
class ScreenSaver : public QDBusVirtualObject {
public:
    // Runs on the service thread, where the object lives. Returning true tells Qt the message was
    // handled, so it sends no error reply of its own.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        std::string call = message.member().toStdString();
        for (const QVariant& argument : message.arguments()) call += " " + argument.toString().toStdString();
        {
            // The test thread reads the same list through `received`, so the lock covers the push
            // but not the reply.
            std::lock_guard lock(mutex);
            calls.push_back(call);
        }
        connection.send(message.member() == "Inhibit" ? message.createReply(QVariant::fromValue(uint(42)))
                                                      : message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<std::string> received() {
        std::lock_guard lock(mutex);
        return calls;
    }

private:
    std::mutex mutex;
    std::vector<std::string> calls;
};

class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown still runs after a skip, with neither the daemon nor the thread started.
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        // Without forking, the daemon stays the child that `daemon.kill()` ends; its address
        // arrives on standard output.
        daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
        ASSERT_TRUE(daemon.waitForStarted());
        // Reads on until a whole line is there, and gives up after five seconds without output.
        while (!daemon.canReadLine() && daemon.waitForReadyRead(5000)) {}
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
        // The test thread runs no event loop of its own, so calls to an object living there could
        // wait unanswered.
        service.moveToThread(&serviceThread);
        serviceThread.start();
    }
    void TearDown() override {
        // The thread has to be finished before the members go: destroying a running QThread aborts
        // the process.
        serviceThread.quit();
        serviceThread.wait();
        // Named connections belong to the whole process, so these names must match those the test
        // connects with.
        QDBusConnection::disconnectFromBus("keep-awake-client");
        QDBusConnection::disconnectFromBus("keep-awake-service");
        daemon.kill();
        daemon.waitForFinished();
    }

    QProcess daemon;
    QString address;
    ScreenSaver service;
    QThread serviceThread;
};

}  // namespace

TEST_F(PrivateBus, HoldsTheInhibitionUntilEndedOnce) {
    QDBusConnection client = QDBusConnection::connectToBus(address, "keep-awake-client");
    ASSERT_TRUE(client.isConnected());
    // Nobody answers yet: nothing is held, nothing fails.
    EXPECT_FALSE(KeepAwake::begin(CaptureRunner::activityReason, client).isHeld());

    QDBusConnection server = QDBusConnection::connectToBus(address, "keep-awake-service");
    // The object is registered before the service name, so whoever finds the name finds the path
    // answering too.
    ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/ScreenSaver", &service));
    ASSERT_TRUE(server.registerService("org.freedesktop.ScreenSaver"));

    KeepAwake awake = KeepAwake::begin(CaptureRunner::activityReason, client);
    ASSERT_TRUE(awake.isHeld());
    EXPECT_EQ(awake.cookie(), 42u);
    // Moving hands the inhibition over and empties the source, so one owner is left to end it.
    KeepAwake moved = std::move(awake);
    EXPECT_FALSE(awake.isHeld());
    moved.end();
    moved.end();
    EXPECT_FALSE(moved.isHeld());
    // The second `end` adds no call. The list is read at once, so UnInhibit must have been handled
    // when `end` returns.
    EXPECT_EQ(service.received(),
              (std::vector<std::string>{"Inhibit Veltrix Veltrix is capturing screenshots", "UnInhibit 42"}));
}

TEST(KeepAwakeWithoutBus, HoldsNothing) {
    // No socket exists at this path, so the connection comes back unconnected.
    const QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "keep-awake-none");
    KeepAwake awake = KeepAwake::begin(CaptureRunner::activityReason, none);
    EXPECT_FALSE(awake.isHeld());
    awake.end();
    QDBusConnection::disconnectFromBus("keep-awake-none");
}
