// Run attention over the system notifier and keep-awake hold, on a private bus
// with stand-in notification and screen-saver services: runs of the defects
// project whose engine reports are scripted, and one whole run of it on the
// stand-in simulator with its post-run check.

#include "VeltrixUI/RunControl/RunAttention.h"

#include "VeltrixUI/RunControl/SystemAwake.h"
#include "VeltrixUI/RunControl/SystemNotifier.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/VeltrixUI/RunControl/AttentionFakes.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/RequireBuilt.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace veltrix::ui {
namespace {

using veltrix::testing::PrivateBus;
using veltrix::testing::StandInService;

// Drives RunAttention through real D-Bus traffic. The screen-saver service is up for each test,
// while a test that wants a notification server registers one itself, before calling watch().
// runDefects() then plays a scripted run, and the assertions read the calls the services recorded.
class AttentionOnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a bus daemon the test is skipped here, before the cells are loaded. TearDown
        // still runs after a skip, so it must not rely on anything set below.
        if (!bus.isUp()) GTEST_SKIP() << "dbus-daemon is not installed";
        QGuiApplication::setDesktopFileName("app.veltrix.Test");
        bus.serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", screenSaver);
        for (const Cell& cell : bundle.project.cells("defects", {})) cells.push_back(cell);
        ASSERT_EQ(cells.size(), 12u);
        // Index 1 is the second cell. runDefects() leaves exactly this one unsettled, so an
        // ending's first problem can be compared with a known id.
        problem = cells[1].id();
    }
    void TearDown() override { QGuiApplication::setDesktopFileName({}); }

    // Notifications go to `bus`, or nowhere; `run` is tracked in `folder`.
    void watch(bool withBus = true) { watch(withBus, folder()); }
    // Can be called again within a test: the new RunAttention replaces the previous one, so `run`
    // is left with one watcher and each ending adds one to attentionRequests. The callback is set
    // before tracking, so no ending can miss it.
    void watch(bool withBus, const std::filesystem::path& projectFolder) {
        // Connecting to a socket that does not exist yields a disconnected QDBusConnection, which
        // is how the case without a bus is made. Qt keeps it under the name "no-bus" until that
        // name is disconnected.
        QDBusConnection client =
            withBus ? bus.connect("client") : QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus");
        auto notifier =
            std::make_shared<SystemNotifier>(SystemNotifier::Options{client, [this] { return active.load(); },
                                                                     [this](const NotificationTarget& target) {
                                                                         // The click handler both records the target, which
                                                                         // gives the tests something to wait for, and passes
                                                                         // it to the projects, from which takeReveal() later
                                                                         // fetches it.
                                                                         revealed.push_back(target);
                                                                         projects.reveal(target);
                                                                     },
                                                                     nullptr});
        awake = std::make_shared<SystemAwake>(bus.connect("awake"));
        attention = std::make_unique<RunAttention>(
            std::make_shared<veltrix::testing::FakeDock>(), notifier, &defaults, [this] { return active.load(); },
            nullptr, awake);
        attention->requestAttention = [this] { ++attentionRequests; };
        attention->track(run, projectFolder, "defects");
        attention->listenForClicks();
    }
    std::filesystem::path folder() const { return project.path().toStdString(); }
    // Plays the server's side of a click: the ActionInvoked signal carries the notification's id
    // and the action key. The id has to be one that the Notify handler gave out, the first being
    // 7.
    void click(const QDBusConnection& server, uint id) {
        QDBusMessage message =
            QDBusMessage::createSignal(SystemNotifier::path, SystemNotifier::service, "ActionInvoked");
        message.setArguments({id, QString("default")});
        ASSERT_TRUE(server.send(message));
    }

    // Every cell captured but the second, which never settled.
    void runDefects() {
        // One finished event per cell in project order. The script is captured by value below, so
        // the engine's closure does not depend on this local vector.
        std::vector<RunUpdate> script;
        for (const Cell& cell : cells)
            script.push_back(veltrix::testing::eventAt(RunEvent::cellFinished(veltrix::testing::recordOf(
                cell, cell.id() == problem ? CellRecord::Status::unsettled : CellRecord::Status::captured))));
        // The flag is connected before the run starts, so an ending told early is not missed.
        bool told = false;
        QObject::connect(&run, &RunController::endingTold, &run, [&] { told = true; });
        run.runEngine("defects", cells, bundle, {}, [script](const RunController::Sink& sink) {
            return [script, sink](const Cancellation&) {
                for (const RunUpdate& update : script) sink(update);
            };
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 10000));
        // The connected lambda refers to the local flag, so it has to be removed before this
        // method returns. Otherwise the next run's ending would write to a dead variable.
        QObject::disconnect(&run, &RunController::endingTold, &run, nullptr);
    }
    // Waits until no keep-awake work is outstanding. Only then are the counts of Inhibit and
    // UnInhibit calls final, which matters most where a test expects no further call.
    bool settles() {
        return QTest::qWaitFor([&] { return !awake->isBusy(); }, 60000);
    }

    // Atomic, so that the handler may run on another thread than the test. It is declared before
    // the service whose handler uses it.
    std::atomic<uint> nextId{7};
    // Announces the "actions" capability and numbers notifications from 7 upwards. Any other
    // method gets an error reply, so an unexpected call does not pass as a success.
    StandInService notifications{[this](const QDBusMessage& call) {
        if (call.member() == "GetCapabilities") return call.createReply(QStringList{"body", "actions"});
        if (call.member() == "Notify") return call.createReply(nextId++);
        return call.createErrorReply(QDBusError::UnknownMethod, "no such method");
    }};
    // The reply to Inhibit must be an unsigned integer, hence the explicit uint. UnInhibit and
    // everything else get an empty reply.
    StandInService screenSaver{[](const QDBusMessage& call) {
        return call.member() == "Inhibit" ? call.createReply(QVariant::fromValue(uint(42))) : call.createReply();
    }};
    // Declared after both services, so it is destroyed before them and cannot deliver a call to a
    // handler that is gone.
    PrivateBus bus;

    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
    QTemporaryDir project;
    ProjectBundle bundle = ProjectBundle::load(veltrix::testing::sourcePath("/tests/projects/defects"));
    std::vector<Cell> cells;
    std::string problem;
    SimulatorClaims claims{SimulatorClaims::Listing{}};
    RunController run{claims};
    std::atomic<bool> active{false};
    OpenProjects projects{nullptr};
    std::vector<NotificationTarget> revealed;
    int attentionRequests = 0;
    std::shared_ptr<SystemAwake> awake;
    // Declared last and so destroyed first, while the run, defaults and projects it was given
    // still exist.
    std::unique_ptr<RunAttention> attention;
};

TEST_F(AttentionOnTheBus, AnUnnoticedRunNotifiesOnceAndItsClickRevealsTheProblem) {
    const QDBusConnection server = bus.serve(SystemNotifier::service, SystemNotifier::path, notifications);
    // With no wait for a post-run check, the ending is told as soon as the scripted run is over.
    // No check is started in this test.
    run.checkWait = std::chrono::milliseconds(0);
    watch();
    runDefects();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.calls("Notify").size() == 1; }, 60000));
    const QList<QVariant> posted = notifications.calls("Notify").front().arguments();
    ASSERT_TRUE(run.ending());
    // In the Notify signature, argument 3 is the title and argument 4 the body. The body must be
    // the very summary that the controller holds.
    EXPECT_EQ(posted.value(3).toString(), "defects");
    EXPECT_EQ(posted.value(4).toString().toStdString(), run.ending()->summary);
    EXPECT_EQ(run.ending()->firstProblem, problem);
    EXPECT_EQ(attention->permission(), NotificationPermission::allowed);
    EXPECT_EQ(attentionRequests, 1);

    click(server, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.empty(); }, 60000));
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

    // The setting is changed on the live watcher, without another watch(). A third run then leaves
    // both counts at two.
    defaults.set("KeepMacAwake", false);
    runDefects();
    ASSERT_TRUE(settles());
    EXPECT_EQ(screenSaver.calls("Inhibit").size(), 2u);
    EXPECT_EQ(screenSaver.calls("UnInhibit").size(), 2u);
}

// Two ways of having no server: a working bus on which nobody owns the notification service, and
// no bus at all. Both must read as denied, not as an error or a permission that stays unknown.
TEST_F(AttentionOnTheBus, WithoutANotificationServerThePermissionIsDeniedAndNothingFails) {
    run.checkWait = std::chrono::milliseconds(0);
    for (bool withBus : {true, false}) {
        SCOPED_TRACE(withBus ? "no server" : "no bus");
        watch(withBus);
        runDefects();
        // The permission is empty until it has been read after the run's end. Each pass has a
        // fresh watcher, so the first pass's answer cannot satisfy this wait.
        ASSERT_TRUE(QTest::qWaitFor([&] { return attention->permission().has_value(); }, 60000));
        EXPECT_EQ(attention->permission(), NotificationPermission::denied);
        EXPECT_FALSE(attention->offersNotifications());
    }
    // One request per pass: asking for attention does not depend on being allowed to notify.
    EXPECT_EQ(attentionRequests, 2);
    EXPECT_TRUE(notifications.calls("Notify").empty());
    QDBusConnection::disconnectFromBus("no-bus");
}

const std::string defectsApp = veltrix::testing::buildPath("/Mossgate-defects.app");

// The defects project in the sample's place: Mossgate's defects build on a
// stand-in device set of its own.
void defectsProject(QJsonObject& project) {
    // The sample's settle value is saved first because the whole object is replaced below. The
    // defects project's own settle value is overwritten with it.
    const QJsonValue settle = project["settle"];
    QFile file(QString::fromStdString(veltrix::testing::sourcePath("/tests/projects/defects/project.json")));
    file.open(QIODevice::ReadOnly);
    project = QJsonDocument::fromJson(file.readAll()).object();
    project["settle"] = settle;
    QJsonObject app = project["app"].toObject();
    app["build"] = "Mossgate.app";
    project["app"] = app;
}

TEST_F(AttentionOnTheBus, AnUnnoticedWholeRunNotifiesItsCheckedEndingAndRevealsTheFirstCaptureToLookAt) {
    VELTRIX_REQUIRE_BUILT(runtests::standInsBuilt() && std::filesystem::exists(defectsApp),
                          "needs the stand-in tools and Mossgate's defects build");
    QTemporaryDir standardConfig;
    // Code that asks for the standard defaults gets this temporary store. The fixture's own
    // defaults reach only the watcher.
    UserDefaults::setStandard(
        std::make_unique<UserDefaults>(DefaultsStore("standin.test", standardConfig.path().toStdString())));
    runtests::SampleCopy sample(&defectsProject, defectsApp);
    const ProjectBundle defects = sample.bundle();
    const QDBusConnection server = bus.serve(SystemNotifier::service, SystemNotifier::path, notifications);
    watch(true, sample.folder());
    // As the project store does: the post-run check follows the run, and the ending waits for it.
    run.checkWait = std::chrono::minutes(2);
    // Set before the run starts, so the check is under way when the ending begins to wait for it.
    // The two minutes above limit that wait and stay well within the five minutes allowed for the
    // notification.
    run.onFinished = [&] { run.refreshProblems("defects", defects); };
    run.run("defects", defects.project.cells("defects", {}), defects, {}, &RunController::defaultRunner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.calls("Notify").size() == 1; }, 300'000));

    const QList<QVariant> posted = notifications.calls("Notify").front().arguments();
    ASSERT_TRUE(run.ending());
    EXPECT_EQ(posted.value(3).toString(), "defects");
    EXPECT_EQ(posted.value(4).toString().toStdString(), run.ending()->summary);
    EXPECT_NE(run.ending()->summary.find("review"), std::string::npos) << run.ending()->summary;
    const std::optional<std::string> first = run.ending()->firstProblem;
    ASSERT_TRUE(first);
    // This problem is a capture that needs review, not a failed one. It shows that the ending was
    // told after the check, since the summary and the first problem both reflect the check's
    // result.
    EXPECT_EQ(run.box(*first).state().status(), CellState::Status::needsReview) << *first;
    EXPECT_EQ(screenSaver.calls("Inhibit").size(), 1u);

    click(server, 7);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.empty(); }, 60000));
    EXPECT_EQ(projects.takeReveal(sample.folder()), (NotificationTarget{sample.folder(), "defects", first}));
}

}  // namespace
}  // namespace veltrix::ui
