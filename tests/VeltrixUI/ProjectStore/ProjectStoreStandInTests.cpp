// The store's runs over the real engine on the stand-in simulator and a copy
// of the sample: one whole run of the set after its setup check,
// shared by the suite, then a command-line run of the same copy, and a run of
// the same project at the installed sample's place.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixPlatform/UsageReporter.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "tests/VeltrixUI/RunControl/StandInWorld.h"
#include "tests/support/RequireBuilt.h"
#include "tests/support/Store.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>

namespace veltrix::testing {
namespace {

constexpr int runLimit = 300'000;  // ms
// For what follows a run or a reload: generous, since a loaded machine may
// be slow to hand this process the time it needs.
constexpr int settleLimit = 60'000;  // ms

class CountedEvents final : public ProductEventReporting {
public:
    void report(ProductEvent event, ProductSurface surface) noexcept override {
        if (event == ProductEvent::ownAppCaptureCompleted && surface == ProductSurface::gui) ++captures;
    }
    std::atomic<int> captures{0};
};

std::vector<Cell> todayOf(const ProjectBundle& bundle) {
    std::vector<Cell> today;
    for (const Cell& cell : bundle.project.cells("app-store", {}))
        if (cell.frame.name == "today") today.push_back(cell);
    return today;
}

// Starts the run and waits for its end; answers whether it ran at all.
bool runToTheEnd(ui::ProjectStore& store, const std::vector<Cell>& cells) {
    ui::RunController& controller = store.runController("app-store");
    controller.checkWait = std::chrono::milliseconds(0);
    bool started = false;
    QObject::connect(&controller, &ui::RunController::runStarted, &controller, [&] { started = true; });
    store.beginRun("app-store", cells);
    EXPECT_TRUE(QTest::qWaitFor([&] { return started || !store.isAnyRunActive(); }, runLimit));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !store.isAnyRunActive(); }, runLimit));
    QObject::disconnect(&controller, &ui::RunController::runStarted, &controller, nullptr);
    return started;
}

class ProjectStoreStandIn : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!runtests::standInsBuilt()) return;
        world = std::make_unique<StandInWorld>();
        events = std::make_shared<CountedEvents>();
        reporter = std::make_unique<UsageReporter>(events);
        // Made after the copy, which points HOME at the stand-in's simulators.
        store = std::make_unique<ui::ProjectStore>(world->sample.folder(), world->claims, nullptr);
        store->usage = reporter.get();
        today = todayOf(*store->bundle());
        whole = store->project()->cells("app-store", {});
    }

    // Each test runs in a process of its own: only the test that looks at the
    // whole run makes it.
    static void runTheWholeSet() {
        // Run again, asked while the set checks and while it runs, does nothing.
        ui::RunController& controller = store->runController("app-store");
        QObject::connect(&controller, &ui::RunController::phaseChanged, &controller, [&controller] {
            if (!store->isAnyRunActive()) return;
            const bool checking = controller.phase().is<ui::RunPhase::Preflight>();
            store->beginRun("app-store", whole);
            asksRefused += checking ? controller.phase().is<ui::RunPhase::Preflight>() : controller.isRunning();
        });
        QObject::connect(&controller, &ui::RunController::runStarted, &controller, [] { ++runsStarted; });
        // Read as the run ends: the environment refresh that the end starts
        // takes another look of its own whenever it gets done.
        const QMetaObject::Connection ended =
            QObject::connect(&ui::runsOf(*store).events(), &ui::RunsEvents::isAnyRunActiveChanged, store.get(), [] {
                if (!store->isAnyRunActive()) looksAtTheEnd = store->setupLooks();
            });
        started = runToTheEnd(*store, whole);
        QObject::disconnect(&controller, nullptr, &controller, nullptr);
        QObject::disconnect(ended);
    }
    static void TearDownTestSuite() {
        store.reset();
        reporter.reset();
        world.reset();
    }
    void SetUp() override {
        VELTRIX_REQUIRE_BUILT(runtests::standInsBuilt(), "build the stand-ins and Mossgate first");
    }

    static inline std::unique_ptr<StandInWorld> world;
    static inline std::shared_ptr<CountedEvents> events;
    static inline std::unique_ptr<UsageReporter> reporter;
    static inline std::unique_ptr<ui::ProjectStore> store;
    static inline std::vector<Cell> today;
    static inline std::vector<Cell> whole;
    static inline bool started = false;
    static inline int asksRefused = 0;
    static inline int runsStarted = 0;
    static inline int looksAtTheEnd = -1;

    static void aRunGoesAfterItsSetupCheckAndIsReportedOnce() {
        ASSERT_EQ(whole.size(), 24u);
        EXPECT_TRUE(started);
        EXPECT_GE(asksRefused, 2);
        EXPECT_EQ(runsStarted, 1);
        EXPECT_EQ(looksAtTheEnd, 1);
        ASSERT_TRUE(store->setupReport());
        EXPECT_TRUE(store->setupReport()->scoped(whole, *store->project()).isReady());
        ui::RunController& controller = store->runController("app-store");
        EXPECT_EQ(controller.capturedCount(), 24);
        EXPECT_FALSE(controller.runError());
        EXPECT_TRUE(QTest::qWaitFor([] { return events->captures == 1; }, settleLimit));
        // The end of the run refreshed the environment.
        EXPECT_GE(store->refreshRevision(), 1);

        // All green: the reward carries the profile's time and pictures inside the output folder.
        ASSERT_TRUE(controller.ending());
        ASSERT_TRUE(QTest::qWaitFor([&] { return controller.reward().has_value(); }, settleLimit));
        const ui::RunReward& reward = *controller.reward();
        EXPECT_EQ(reward.total, 24);
        EXPECT_EQ(reward.frames, 6);
        EXPECT_EQ(reward.captures.size(), 3u);
        EXPECT_EQ(reward.statusBarTime, "9:41");
        EXPECT_FALSE(reward.listing);
        ASSERT_FALSE(reward.captures.empty());
        const std::filesystem::path output = store->outputRoot()->lexically_normal();
        for (const std::filesystem::path& capture : reward.captures) {
            EXPECT_TRUE(std::filesystem::exists(capture)) << capture;
            EXPECT_EQ(capture.lexically_normal().string().rfind(output.string() + "/", 0), 0u) << capture;
        }
    }

    static void aCommandLineRunReloadsTheIdleStoreASecondAfterItEnds() {
        const std::string veltrix = buildPath("/bin/veltrix");
        ui::RunController& controller = store->runController("app-store");
        const int revision = controller.recordsRevision();
        const auto capturedAt = [&](const Cell& cell) {
            const std::optional<CellRecord>& record = controller.box(cell.id()).state().record;
            return record ? record->capturedAt : QDateTime();
        };
        std::map<std::string, QDateTime> before;
        for (const Cell& cell : today) before[cell.id()] = capturedAt(cell);
        // The whole run's own manifest writes may still bring a reload meanwhile,
        // so the wait is for the command line's records themselves.
        const auto allNew = [&] {
            return std::all_of(today.begin(), today.end(),
                               [&](const Cell& cell) { return capturedAt(cell) > before[cell.id()]; });
        };
        // A slow exit may be seen after the reload of its records: the refresh
        // that follows the reload counts from the reload itself.
        std::optional<int> refreshes;
        QObject reloads;
        QObject::connect(&controller, &ui::RunController::recordsRevisionChanged, &reloads, [&] {
            if (!refreshes && allNew()) refreshes = store->refreshRevision();
        });
        QProcess run;
        run.start(QString::fromStdString(veltrix),
                  {"run", "-p", QString::fromStdString(world->sample.folder().string()), "--frame", "today"});
        ASSERT_TRUE(run.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, runLimit));
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        // The watcher's quiet second brings them; on a loaded machine well after it.
        ASSERT_TRUE(QTest::qWaitFor(allNew, settleLimit));
        EXPECT_GT(controller.recordsRevision(), revision);
        EXPECT_EQ(controller.standing().counts.captured, 24);
        ASSERT_TRUE(refreshes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return store->refreshRevision() > *refreshes; }, settleLimit));
    }
};

// The whole run takes most of half a minute and each test runs in a process
// of its own, so one test holds every check on it and on the command-line run
// that follows it.
TEST_F(ProjectStoreStandIn, AWholeRunGoesAfterItsSetupCheckThenACommandLineRunReloadsTheIdleStore) {
    VELTRIX_REQUIRE_BUILT(std::filesystem::exists(buildPath("/bin/veltrix")), "build veltrix first");
    runTheWholeSet();
    aRunGoesAfterItsSetupCheckAndIsReportedOnce();
    if (HasFatalFailure()) return;
    aCommandLineRunReloadsTheIdleStoreASecondAfterItEnds();
}

TEST_F(ProjectStoreStandIn, AnUnsavedFrameRenameRefusesTheSetsRun) {
    ASSERT_FALSE(store->renameFrame("today", "today-2", "app-store"));
    EXPECT_EQ(store->renameBlocksRun("app-store"),
              "Save first: app-store's captures move to their new names when you save.");
    const int looks = store->setupLooks();
    store->beginRun("app-store", store->project()->cells("app-store", {}));
    EXPECT_FALSE(store->isAnyRunActive());
    EXPECT_EQ(store->setupLooks(), looks);
    ASSERT_FALSE(store->renameFrame("today-2", "today", "app-store"));
    EXPECT_FALSE(store->isDirty());
}

TEST_F(ProjectStoreStandIn, TheSameProjectAtTheInstalledSamplesPlaceIsNotReported) {
    struct DataHome {
        QTemporaryDir folder;
        const bool had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        DataHome() { qputenv("XDG_DATA_HOME", folder.path().toUtf8()); }
        ~DataHome() { had ? qputenv("XDG_DATA_HOME", saved) : qunsetenv("XDG_DATA_HOME"); }
    } data;
    const std::filesystem::path installed = SampleProject::installed();
    std::filesystem::create_directories(installed.parent_path());
    std::filesystem::create_directory_symlink(world->sample.folder(), installed);

    auto counted = std::make_shared<CountedEvents>();
    {
        UsageReporter quiet(counted);
        ui::ProjectStore there(installed, world->claims, nullptr);
        there.usage = &quiet;
        EXPECT_TRUE(runToTheEnd(there, {today.front()}));
        EXPECT_EQ(there.runController("app-store").capturedCount(), 1);
    }  // the reporter waits for what it was handed
    EXPECT_EQ(counted->captures, 0);
}

}  // namespace
}  // namespace veltrix::testing
