// The environment refresh, the setup report and the operations built on them.

#include "VeltrixKit/Simulator/CaptureState.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QSignalSpy>
#include <QTest>
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/WorkPools.h"

namespace veltrix::ui::testing {
namespace {

using ProjectStoreEnvironment = StoreFolder;

// The first refresh is held inside its setup check while the second runs to its end, so the older
// result lands last. Both count in refreshRevision, but only the second reaches the facts, the
// look count and environmentRefreshed.
TEST_F(ProjectStoreEnvironment, ANewerRefreshCancelsTheOlderWhoseLateResultIsDropped) {
    for (const char* state : {"old", "new"}) {
        CaptureStateMetadata metadata;
        metadata.bundleId = "org.example.app";
        metadata.createdAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        writeFile(std::string("states/") + state + "/state.json", encodedStateFile(metadata).toStdString());
    }
    auto store = open();
    const auto stateNamed = [&](const std::string& name) {
        Project p = *store->project();
        p.states = {{name, StateReference{"states/" + name}}};
        store->setProject(p);
    };
    QSignalSpy facts(&runsOf(*store).events(), &RunsEvents::factsChanged);
    QSignalSpy refreshed(&runsOf(*store).events(), &RunsEvents::environmentRefreshed);

    stateNamed("old");
    runner->hold();
    store->refreshEnvironment();
    // The first check must be waiting in the runner before the project changes, or the second
    // refresh might find nothing under way to replace.
    ASSERT_TRUE(runner->waitForCall());
    stateNamed("new");
    // The second check gets a runner of its own that isn't held. Over the shared runner it would
    // wait along with the first.
    store->setupChecker = checkerOver(std::make_shared<HeldRunner>(), folder());
    store->refreshEnvironment();
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_EQ(store->refreshRevision(), 2);

    // Only now can the first check end. Its worker is waited for and its result delivered before
    // the counts are read, so a 1 means dropped and not merely late.
    runner->release();
    WorkPools::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(facts.count(), 1);
    EXPECT_EQ(store->facts().states.size(), 1u);
    EXPECT_TRUE(store->facts().states.contains("new"));
    EXPECT_EQ(store->setupLooks(), 1);
    ASSERT_TRUE(store->setupReport());
    EXPECT_FALSE(store->setupReport()->isReady());
}

TEST_F(ProjectStoreEnvironment, AnUnchangedEnvironmentTellsNoObserver) {
    auto store = open();
    QSignalSpy refreshed(&runsOf(*store).events(), &RunsEvents::environmentRefreshed);
    store->refreshEnvironment();
    ASSERT_TRUE(refreshed.wait(10000));
    // These spies start after the first refresh, which fills in the facts and the report, so they
    // see the second alone. That one still counts as a look, hence 2.
    QSignalSpy facts(&runsOf(*store).events(), &RunsEvents::factsChanged);
    QSignalSpy report(&runsOf(*store).events(), &RunsEvents::setupReportChanged);
    store->refreshEnvironment();
    ASSERT_TRUE(refreshed.wait(10000));
    EXPECT_EQ(facts.count(), 0);
    EXPECT_EQ(report.count(), 0);
    EXPECT_EQ(store->setupLooks(), 2);
}

TEST_F(ProjectStoreEnvironment, WithoutAProjectNothingIsRefreshedOrPointed) {
    // The file goes before the store opens, so there is no project; a revision still at 0 shows
    // that neither call started a refresh.
    std::filesystem::remove(folder() / "project.json");
    auto store = open();
    store->refreshEnvironment();
    store->point("phone", SimulatorDevice{"U1", "iPhone", "Shutdown", "iOS 18.2", {}}, {});
    EXPECT_EQ(store->refreshRevision(), 0);
    EXPECT_FALSE(store->isRefreshing());
    EXPECT_EQ(store->appName(), "");
    EXPECT_FALSE(store->outputRoot());
    EXPECT_FALSE(store->setupProblems({}));
}

struct Pointing {
    std::vector<SimulatorDevice> among;
    DeviceSlot expected;
};

TEST_F(ProjectStoreEnvironment, PointingNamesTheSimulatorAsLooselyAsTheListAllows) {
    const SimulatorDevice chosen{"U1", "iPhone 16", "Shutdown", "iOS 18.2", {}};
    const SimulatorDevice otherRuntime{"U2", "iPhone 16", "Shutdown", "iOS 17.5", {}};
    const SimulatorDevice sameRuntime{"U3", "iPhone 16", "Shutdown", "iOS 18.2", {}};
    const SimulatorDevice otherName{"U4", "iPad", "Shutdown", "iOS 18.2", {}};
    // The slot gets a runtime only when the name alone fits several simulators, and the identifier
    // only when name and runtime still do. U2 shares the name, so iOS 18.2 is added; U3 shares
    // both, so U1 is stored too.
    const std::vector<Pointing> cases{
        {{chosen, otherName}, {"iPhone 16", std::nullopt, std::nullopt}},
        {{chosen, otherRuntime, otherName}, {"iPhone 16", std::nullopt, "iOS 18.2"}},
        {{chosen, otherRuntime, sameRuntime}, {"iPhone 16", "U1", "iOS 18.2"}},
    };
    auto store = open();
    for (const Pointing& pointing : cases) {
        const int revision = store->refreshRevision();
        store->point("phone", chosen, pointing.among);
        EXPECT_EQ(store->project()->devices.at("phone"), pointing.expected) << pointing.among.size();
        EXPECT_EQ(store->refreshRevision(), revision + 1);
    }
    EXPECT_TRUE(store->isDirty());
    const Project before = *store->project();
    // An equal project afterwards shows that pointing adds no slot named watch.
    store->point("watch", chosen, {chosen});
    EXPECT_EQ(store->project(), before);
}

TEST_F(ProjectStoreEnvironment, TheAppNameAndOutputFollowTheWorkingProject) {
    auto store = open();
    EXPECT_EQ(store->appName(), "app");
    Project p = *store->project();
    p.output = "elsewhere";
    // Nothing is saved here: outputRoot reads the edited project and joins a relative output to
    // the project folder.
    store->setProject(p);
    EXPECT_EQ(store->outputRoot(), folder() / "elsewhere");
}

TEST_F(ProjectStoreEnvironment, TryingTheClockAgainDeletesTheNoteIfThereIsOne) {
    writeFile("captures/.lumeno/app-clock.json",
              R"({"bundleId": "org.example.app", "signedOutAt": "2026-01-13T09:41:00Z", "simulator": "iPhone"})");
    auto store = open();
    store->refreshEnvironment();
    // Checked with no wait for environmentRefreshed: the note has to be there once
    // refreshEnvironment returns.
    ASSERT_TRUE(store->clockNote());
    QSignalSpy note(&runsOf(*store).events(), &RunsEvents::clockNoteChanged);
    store->tryClockAgain();
    EXPECT_FALSE(store->clockNote());
    EXPECT_FALSE(std::filesystem::exists(folder() / "captures/.lumeno/app-clock.json"));
    // With the note gone, a second try sends no signal, so the count stays 1.
    store->tryClockAgain();
    EXPECT_EQ(note.count(), 1);
}

}  // namespace
}  // namespace veltrix::ui::testing
