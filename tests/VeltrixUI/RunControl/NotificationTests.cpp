// End-of-run notifications: the target's user info, and the system notifier
// against a stand-in notification server on a private bus.

#include "VeltrixUI/RunControl/NotificationTarget.h"
#include "VeltrixUI/RunControl/SystemNotifier.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"

#include "tests/support/PrivateBus.h"

#include <QDBusArgument>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <atomic>

namespace veltrix::ui {
namespace {

using veltrix::testing::PrivateBus;
using veltrix::testing::StandInService;

TEST(NotificationTarget, UserInfoBothWays) {
    const NotificationTarget withCell{"/p/Moss", "Home", "Home/en-US/iphone-16/light/welcome"};
    EXPECT_EQ(withCell.userInfo(),
              (QVariantMap{{"folder", "/p/Moss"}, {"set", "Home"}, {"cell", "Home/en-US/iphone-16/light/welcome"}}));
    EXPECT_EQ(NotificationTarget::from(withCell.userInfo()), withCell);

    // Without a cell its key is left out altogether, and reading the map back gives an absent cell
    // again.
    const NotificationTarget plain{"/p/Moss", "Home", std::nullopt};
    EXPECT_EQ(plain.userInfo().keys(), (QStringList{"folder", "set"}));
    EXPECT_EQ(NotificationTarget::from(plain.userInfo()), plain);

    struct Case {
        QVariantMap info;
        std::optional<NotificationTarget> expected;
    };
    // A missing set or a folder that isn't a string gives no target at all. The cell is optional,
    // so one of the wrong type is dropped and the rest is kept.
    const Case cases[] = {
        {{{"folder", "/p"}, {"set", "Home"}, {"cell", 3}}, NotificationTarget{"/p", "Home", std::nullopt}},
        {{{"folder", "/p"}}, std::nullopt},
        {{{"folder", 1}, {"set", "Home"}}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotificationTarget::from(c.info), c.expected) << c.info.keys().join(",").toStdString();
}

// There are three answers: false for not-asked, true for denied, and none for other text. Letter
// case and spaces count, so "Denied" and " denied" give none.
TEST(PretendNotifications, ReadFromTheSwitchExactly) {
    using DevelopmentHooks::pretendsDenied;
    EXPECT_EQ(pretendsDenied("not-asked"), false);
    EXPECT_EQ(pretendsDenied("denied"), true);
    for (const char* other : {"", "allowed", "Denied", "not asked", " denied"})
        EXPECT_EQ(pretendsDenied(other), std::nullopt);
}

// Each test has a bus of its own, on which a notification server exists only once startServer is
// called. The server numbers its notifications from 7 up, and the signals that tests emit name
// them by those ids. A click that the notifier accepts lands in revealed and goes on to projects.
class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine without the daemon
        // reports a skip and not a failure.
        if (!bus.isUp()) GTEST_SKIP() << "dbus-daemon is not installed";
        QGuiApplication::setDesktopFileName("app.veltrix.Test");
    }
    void TearDown() override { QGuiApplication::setDesktopFileName({}); }

    SystemNotifier notifier(PretendNotifications* pretend = nullptr) {
        return SystemNotifier({bus.connect("client"), [this] { return active.load(); },
                               [this](const NotificationTarget& target) {
                                   revealed.push_back(target);
                                   projects.reveal(target);
                               },
                               pretend});
    }
    // Returns the connection that serves the name. Signals must be emitted from it to count as the
    // server's own, so a test that clicks has to keep it.
    QDBusConnection startServer() { return bus.serve(SystemNotifier::service, SystemNotifier::path, server); }
    static void emitSignal(const QDBusConnection& from, const char* name, const QList<QVariant>& arguments) {
        QDBusMessage message = QDBusMessage::createSignal(SystemNotifier::path, SystemNotifier::service, name);
        message.setArguments(arguments);
        ASSERT_TRUE(from.send(message));
    }
    std::atomic<uint> nextId{7};
    StandInService server{[this](const QDBusMessage& call) {
        if (call.member() == "GetCapabilities") return call.createReply(QStringList{"body", "actions"});
        // The counter goes up after the reply is made, so the first notification is 7 and the
        // second 8.
        if (call.member() == "Notify") return call.createReply(nextId++);
        return call.createErrorReply(QDBusError::UnknownMethod, "no such method");
    }};
    // Declared after server, so the bus is destroyed first and the server and its counter outlive
    // it.
    PrivateBus bus;
    std::atomic<bool> active{false};
    std::vector<NotificationTarget> revealed;
    QTemporaryDir project;
    OpenProjects projects{nullptr};
};

// The answer is worked out anew at each call: one notifier goes from denied to allowed when the
// server appears, and back to denied when the desktop file name is cleared, though the server
// still answers.
TEST_F(NotifierTest, AllowedOnlyWhileAServerAnswers) {
    SystemNotifier notifying = notifier();
    EXPECT_EQ(notifying.authorization(), NotificationPermission::denied);
    startServer();
    EXPECT_EQ(notifying.authorization(), NotificationPermission::allowed);
    notifying.requestAuthorization();  // asks nobody
    EXPECT_TRUE(server.calls("Notify").empty());
    QGuiApplication::setDesktopFileName({});
    EXPECT_EQ(notifying.authorization(), NotificationPermission::denied);
}

TEST_F(NotifierTest, PostsOneNotificationWhoseClickRevealsItsTarget) {
    const QDBusConnection owner = startServer();
    SystemNotifier notifying = notifier();
    notifying.listenForClicks();
    const NotificationTarget target{project.path().toStdString(), "Home", "Home/en-US/iphone-16/light/welcome"};
    notifying.post("Home", "Captured 12 · 1 failed", target);

    const auto posted = server.calls("Notify");
    ASSERT_EQ(posted.size(), 1u);
    const QList<QVariant> arguments = posted.front().arguments();
    // Notify takes eight arguments in the desktop notification standard. Checked here are the id
    // to replace (1), the title (3), the body (4), the actions (5) and the hints (6); a replaced
    // id of 0 asks for a new notification.
    ASSERT_EQ(arguments.size(), 8);
    EXPECT_EQ(arguments[1].toUInt(), 0u);
    EXPECT_EQ(arguments[3].toString(), "Home");
    EXPECT_EQ(arguments[4].toString(), "Captured 12 · 1 failed");
    // In that standard "default" is the action invoked by a click on the notification itself.
    EXPECT_EQ(arguments[5].toStringList().value(0), "default");
    EXPECT_EQ(qdbus_cast<QVariantMap>(arguments[6]).value("desktop-entry").toString(), "app.veltrix.Test");

    // Someone else speaking for the server is not heard. The daemon has the
    // stranger's click before the owner's click on a second notification,
    // so it would arrive first.
    notifying.post("Store", "Captured 4", {project.path().toStdString(), "Store", std::nullopt});
    QDBusConnection stranger = bus.connect("stranger");
    emitSignal(stranger, "ActionInvoked", {uint(7), QString("default")});
    // This call waits for the daemon's reply. The daemon takes one connection's messages in order,
    // so by then it has handled the stranger's signal as well.
    stranger.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetId"));
    emitSignal(owner, "ActionInvoked", {uint(8), QString("default")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.empty(); }, 5000));
    // The stranger named 7, which is Home. Store coming first shows that its click was dropped.
    EXPECT_EQ(revealed.front().set, "Store");

    // The stranger's click didn't use up the notification: 7 still reveals its target when the
    // owner names it.
    emitSignal(owner, "ActionInvoked", {uint(7), QString("default")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return revealed.size() == 2; }, 5000));
    // Both notifications belong to one project folder, and the later reveal, Home with its cell,
    // is the one handed out.
    EXPECT_EQ(projects.takeReveal(project.path().toStdString()), target);
}

TEST_F(NotifierTest, AClosedNotificationIsForgotten) {
    const QDBusConnection owner = startServer();
    SystemNotifier notifying = notifier();
    notifying.listenForClicks();
    notifying.post("Home", "Captured 3", {project.path().toStdString(), "Home", std::nullopt});
    notifying.post("Store", "Captured 4", {project.path().toStdString(), "Store", std::nullopt});
    ASSERT_EQ(server.calls("Notify").size(), 2u);
    // All three signals leave on one connection and so arrive in this order. Once the click on 8
    // is seen, a reveal for 7 would already have come before it, so the size of 1 shows that
    // closing 7 made its click count for nothing.
    emitSignal(owner, "NotificationClosed", {uint(7), uint(2)});
    emitSignal(owner, "ActionInvoked", {uint(7), QString("default")});
    emitSignal(owner, "ActionInvoked", {uint(8), QString("default")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.empty(); }, 5000));
    EXPECT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed.front().set, "Store");
}

// Either condition alone holds a post back: first the application is active with its identity set,
// then it is inactive with the identity cleared.
TEST_F(NotifierTest, NothingWhileTheApplicationIsInFrontOrWithoutAnIdentity) {
    startServer();
    SystemNotifier notifying = notifier();
    active = true;
    notifying.post("Home", "Captured 3", {project.path().toStdString(), "Home", std::nullopt});
    active = false;
    QGuiApplication::setDesktopFileName({});
    notifying.post("Home", "Captured 3", {project.path().toStdString(), "Home", std::nullopt});
    EXPECT_TRUE(server.calls("Notify").empty());
}

TEST_F(NotifierTest, APretendedPermissionPostsNothing) {
    startServer();
    // The flag says whether the pretended answer is denied. With false the permission starts at
    // notAsked and a request turns it into allowed; with true it stays denied even after a
    // request.
    PretendNotifications notAsked(false);
    SystemNotifier asking = notifier(&notAsked);
    EXPECT_EQ(asking.authorization(), NotificationPermission::notAsked);
    asking.requestAuthorization();
    EXPECT_EQ(asking.authorization(), NotificationPermission::allowed);
    // Allowed by now, and still nothing reaches the server: a pretended permission doesn't lead to
    // a real notification.
    asking.post("Home", "Captured 3", {project.path().toStdString(), "Home", std::nullopt});

    PretendNotifications denied(true);
    SystemNotifier refusing = notifier(&denied);
    refusing.requestAuthorization();
    EXPECT_EQ(refusing.authorization(), NotificationPermission::denied);
    refusing.post("Home", "Captured 3", {project.path().toStdString(), "Home", std::nullopt});
    EXPECT_TRUE(server.calls("Notify").empty());
    // Not even the capabilities were asked for, so the pretended answers came without the server.
    EXPECT_TRUE(server.calls("GetCapabilities").empty());
}

TEST(NotifierWithoutBus, DeniedAndNothingFails) {
    QGuiApplication::setDesktopFileName("app.veltrix.Test");
    {
        // No socket exists at this address, so the notifier gets a connection that isn't
        // connected. The hook for being in front is null, and a reveal would fail the test.
        SystemNotifier notifier({QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "notifier-none"), nullptr,
                                 [](const NotificationTarget&) { FAIL(); }, nullptr});
        EXPECT_EQ(notifier.authorization(), NotificationPermission::denied);
        notifier.requestAuthorization();
        notifier.post("Home", "Captured 3", {"/p", "Home", std::nullopt});
        notifier.listenForClicks();
    }
    // The block above has ended the notifier by now, so it is gone before its named connection is
    // removed.
    QDBusConnection::disconnectFromBus("notifier-none");
    QGuiApplication::setDesktopFileName({});
}

}  // namespace
}  // namespace veltrix::ui
