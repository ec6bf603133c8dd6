// Run attention over the system notifier and keep-awake hold, on a private bus
// with stand-in notification and screen-saver services, for runs of the
// defects project whose engine reports are scripted.

#include "VeltrixUI/RunControl/RunAttention.h"

#include "VeltrixUI/RunControl/SystemAwake.h"
#include "VeltrixUI/RunControl/SystemNotifier.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixUI/RunControl/AttentionFakes.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/PrivateBus.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace veltrix::ui {
namespace {

using testing::PrivateBus;
using testing::StandInService;

class AttentionOnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus.isUp()) GTEST_SKIP() << "dbus-daemon is not installed";
        QGuiApplication::setDesktopFileName("app.veltrix.Test");
        bus.serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", screenSaver);
        for (const Cell& cell : bundle.project.cells("defects", {})) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 12u);
        problem = cells[1].id();
    }
    void TearDown() override { QGuiApplication::setDesktopFileName({}); }

    // Notifications go to `bus`, or nowhere.
    void watch(bool withBus = true) {
        QDBusConnection client = withBus ? bus.connect("client")
                                         : QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus");
        auto notifier = std::make_shared<SystemNotifier>(SystemNotifier::Options{
            client, [this] { return active.load(); },
            [this](const NotificationTarget& target) {
                revealed.push_back(target);
                projects.reveal(target);
            },
            nullptr});
        awake = std::make_shared<SystemAwake>(bus.connect("awake"));
        attention = std::make_unique<RunAttention>(std::make_shared<testing::FakeDock>(), notifier, &defaults,
                                                   [this] { return active.load(); }, nullptr, awake);
        attention->requestAttention = [this] { ++attentionRequests; };
        attention->track(run, folder(), "defects");
        attention->listenForClicks();
    }
    std::filesystem::path folder() const { return project.path().toStdString(); }

    // Every cell captured but the second, which never settled.
    void runDefects() {
        std::vector<RunUpdate> script;
        for (const Cell& cell : cells)
            script.push_back(testing::eventAt(RunEvent::cellFinished(testing::recordOf(
                cell, cell.id() == problem ? CellRecord::Status::unsettled : CellRecord::Status::captured))));
        bool told = false;
        QObject::connect(&run, &RunController::endingTold, &run, [&] { told = true; });
        run.runEngine("defects", cells, bundle, {}, [script](const RunController::Sink& sink) {
            return [script, sink](const Cancellation&) {
                for (const RunUpdate& update : script) sink(update);
            };
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 10000));
        QObject::disconnect(&run, &RunController::endingTold, &run, nullptr);
    }
    bool settles() { return QTest::qWaitFor([&] { return !awake->isBusy(); }, 5000); }

    std::atomic<uint> nextId{7};
    StandInService notifications{[this](const QDBusMessage& call) {
        if (call.member() == "GetCapabilities") return call.createReply(QStringList{"body", "actions"});
        if (call.member() == "Notify") return call.createReply(nextId++);
        return call.createErrorReply(QDBusError::UnknownMethod, "no such method");
    }};
    StandInService screenSaver{[](const QDBusMessage& call) {
        return call.member() == "Inhibit" ? call.createReply(QVariant::fromValue(uint(42))) : call.createReply();
    }};
    PrivateBus bus;

    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
    QTemporaryDir project;
    ProjectBundle bundle = ProjectBundle::load(testing::sourcePath("/tests/projects/defects"));
    std::vector<Cell> cells;
    std::string problem;
    SimulatorClaims claims{SimulatorClaims::Listing{}};
    RunController run{claims};
    std::atomic<bool> active{false};
    OpenProjects projects{nullptr};
    std::vector<NotificationTarget> revealed;
    int attentionRequests = 0;
    std::shared_ptr<SystemAwake> awake;
    std::unique_ptr<RunAttention> attention;
};

TEST_F(AttentionOnTheBus, AnUnnoticedRunNotifiesOnceAndItsClickRevealsTheProblem) {
    const QDBusConnection server = bus.serve(SystemNotifier::service, SystemNotifier::path, notifications);
    run.checkWait = std::chrono::milliseconds(0);
    watch();
    runDefects();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.calls("Notify").size() == 1; }, 5000));
    const QList<QVariant> posted = notifications.calls("Notify").front().arguments();
    ASSERT_TRUE(run.ending());
    EXPECT_EQ(posted.value(3).toString(), "defects");
    EXPECT_EQ(posted.value(4).toString().toStdString(), run.ending()->summary);
    EXPECT_EQ(run.ending()->firstProblem, problem);
    EXPECT_EQ(attention->permission(), NotificationPermission::allowed);
    EXPECT_EQ(attentionRequests, 1);

    QDBusMessage click = QDBusMessage::createSignal(SystemNotifier::path, SystemNotifier::service, "ActionInvoked");
    click.setArguments({uint(7), QString("default")});
    ASSERT_TRUE(server.send(click));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.empty(); }, 5000));
    EXPECT_EQ(projects.takeReveal(folder()), (NotificationTarget{folder(), "defects", problem}));

    // In front: nothing is posted. Each run holds the machine awake once.
    active = true;
    runDefects();
    ASSERT_TRUE(settles());
    EXPECT_EQ(notifications.calls("Notify").size(), 1u);
    EXPECT_EQ(attentionRequests, 1);
    const auto inhibited = screenSaver.calls("Inhibit");
    ASSERT_EQ(inhibited.size(), 2u);
    EXPECT_EQ(inhibited.front().arguments().value(1).toString(), "Veltrix is capturing screenshots");
    EXPECT_EQ(screenSaver.calls("UnInhibit").size(), 2u);

    defaults.set("KeepMacAwake", false);
    runDefects();
    ASSERT_TRUE(settles());
    EXPECT_EQ(screenSaver.calls("Inhibit").size(), 2u);
    EXPECT_EQ(screenSaver.calls("UnInhibit").size(), 2u);
}

TEST_F(AttentionOnTheBus, WithoutANotificationServerThePermissionIsDeniedAndNothingFails) {
    run.checkWait = std::chrono::milliseconds(0);
    for (bool withBus : {true, false}) {
        SCOPED_TRACE(withBus ? "no server" : "no bus");
        watch(withBus);
        runDefects();
        ASSERT_TRUE(QTest::qWaitFor([&] { return attention->permission().has_value(); }, 5000));
        EXPECT_EQ(attention->permission(), NotificationPermission::denied);
        EXPECT_FALSE(attention->offersNotifications());
    }
    EXPECT_EQ(attentionRequests, 2);
    EXPECT_TRUE(notifications.calls("Notify").empty());
    QDBusConnection::disconnectFromBus("no-bus");
}

}  // namespace
}  // namespace veltrix::ui
