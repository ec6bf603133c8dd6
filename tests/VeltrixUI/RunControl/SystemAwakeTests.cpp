// The application's keep-awake hold against a stand-in screen saver on a
// private bus.

#include "VeltrixUI/RunControl/SystemAwake.h"

#include "tests/support/PrivateBus.h"

#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>

namespace veltrix::ui {
namespace {

using veltrix::testing::PrivateBus;
using veltrix::testing::StandInService;

// Flattens each call to its member name and arguments joined by spaces, so a release of cookie 42
// reads "UnInhibit 42" and a whole exchange compares as one string list.
QStringList texts(const std::vector<QDBusMessage>& calls) {
    QStringList found;
    for (const QDBusMessage& call : calls) {
        QStringList words{call.member()};
        for (const QVariant& argument : call.arguments()) words << argument.toString();
        found << words.join(" ");
    }
    return found;
}

class AwakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.isUp()) GTEST_SKIP() << "dbus-daemon is not installed";
    }
    void serve() { bus.serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", screenSaver); }
    // Waits until the hold has done all it was asked.
    static bool settles(SystemAwake& awake) {
        return QTest::qWaitFor([&] { return !awake.isBusy(); }, 5000);
    }

    // Inhibit waits until the test opens the gate.
    std::mutex mutex;
    std::condition_variable opened;
    // Read by the handler and written by the tests, both under the mutex. The handler uses these
    // three members, so they are declared before the service and outlive it.
    bool gate = true;
    StandInService screenSaver{[this](const QDBusMessage& call) {
        if (call.member() != "Inhibit") return call.createReply();
        std::unique_lock lock(mutex);
        // The wait is bounded: a test that fails before it opens the gate delays the reply by ten
        // seconds at worst.
        opened.wait_for(lock, std::chrono::seconds(10), [this] { return gate; });
        // The reply carries the cookie as an unsigned int. The tests look for the same 42 in the
        // release.
        return call.createReply(QVariant::fromValue(uint(42)));
    }};
    PrivateBus bus;
};

TEST_F(AwakeTest, OneInhibitionPerHold) {
    serve();
    SystemAwake awake(bus.connect("awake"));
    // The second round shows that a released hold can be taken again. Repeating a request within a
    // round must add no call, so two rounds make two of each.
    for (int round = 0; round < 2; ++round) {
        awake.hold(true);
        awake.hold(true);
        ASSERT_TRUE(settles(awake));
        EXPECT_TRUE(awake.isHeld());
        awake.hold(false);
        awake.hold(false);
        ASSERT_TRUE(settles(awake));
        EXPECT_FALSE(awake.isHeld());
    }
    const QString inhibit = "Inhibit Veltrix Veltrix is capturing screenshots";
    // Calls are fetched by member and then concatenated, so this checks counts and arguments, not
    // how the two kinds interleave.
    EXPECT_EQ(texts(screenSaver.calls("Inhibit")) + texts(screenSaver.calls("UnInhibit")),
              (QStringList{inhibit, inhibit, "UnInhibit 42", "UnInhibit 42"}));
}

TEST_F(AwakeTest, AHoldThatReturnsAfterTheRunsEndedIsGivenBackAtOnce) {
    serve();
    SystemAwake awake(bus.connect("awake"));
    {
        std::lock_guard lock(mutex);
        gate = false;
    }
    awake.hold(true);
    // Once the service has noted the call, the requests below are certain to find Inhibit
    // unanswered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenSaver.calls("Inhibit").size() == 1; }, 5000));
    awake.hold(false);
    awake.hold(true);
    awake.hold(false);  // one call in flight: these wait for it
    {
        std::lock_guard lock(mutex);
        gate = true;
    }
    opened.notify_all();
    ASSERT_TRUE(settles(awake));
    EXPECT_FALSE(awake.isHeld());
    // Only the last request counts when the reply comes, so the true in between brings no second
    // Inhibit.
    EXPECT_EQ(screenSaver.calls("Inhibit").size(), 1u);
    EXPECT_EQ(texts(screenSaver.calls("UnInhibit")), QStringList{"UnInhibit 42"});
}

TEST(AwakeWithoutBus, HoldsNothingAndNothingFails) {
    {
        SystemAwake awake(QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "awake-none"));
        awake.hold(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !awake.isBusy(); }, 5000));
        awake.hold(true);  // begun, though nothing answered: no second try
        EXPECT_FALSE(awake.isBusy());
        awake.hold(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !awake.isBusy(); }, 5000));
    }
    // Qt keeps a named connection until it is removed by name. The block above ends first, so the
    // hold is gone by then.
    QDBusConnection::disconnectFromBus("awake-none");
}

}  // namespace
}  // namespace veltrix::ui
