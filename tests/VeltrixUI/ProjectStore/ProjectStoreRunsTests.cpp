// When a run of the store starts, and what its setup check does, without a
// simulator: every tool the check asks for is missing.

#include "VeltrixUI/RunControl/RunController.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QSignalSpy>
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/WorkPools.h"

namespace veltrix::ui::testing {
namespace {

class ProjectStoreRuns : public StoreFolder {
protected:
    ProjectStoreRuns() : store(open()) {}
    std::vector<Cell> cellsOf(const std::string& set) const { return store->project()->cells(set, {}); }
    // Lets every check still going end, and what it sends back land.
    void settle() {
        // The order matters: a check still held would keep waitForDone from returning, and results
        // can land only once the workers are done and events are processed.
        runner->release();
        WorkPools::waitForDone();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<ProjectStore> store;
};

TEST_F(ProjectStoreRuns, RefusedRunsStartNoCheck) {
    // Three refusals in turn: no cells, a set whose rename isn't saved yet, and a store without a
    // project.
    store->beginRun("a", {});
    ASSERT_FALSE(store->rename(EditableKind::set, "b", "c"));
    store->beginRun("c", cellsOf("c"));
    settle();
    EXPECT_EQ(runner->calls(), 0);
    EXPECT_FALSE(store->isAnyRunActive());
    EXPECT_EQ(store->setupLooks(), 0);

    std::filesystem::remove(folder() / "project.json");
    ProjectStore unloaded(folder(), claims, nullptr);
    unloaded.setupChecker = checkerOver(runner, folder());
    // The cells come from the fixture's store, which still has its project in memory, so it is the
    // missing project that refuses this run and not an empty list.
    unloaded.beginRun("a", cellsOf("a"));
    settle();
    EXPECT_EQ(runner->calls(), 0);
}

TEST_F(ProjectStoreRuns, ASetInItsCheckKeepsEveryOtherSetFromStarting) {
    runner->hold();
    store->beginRun("a", cellsOf("a"));
    // Holding the runner keeps a in its check for the rest of the test, so b is asked for while a
    // is certainly active.
    ASSERT_TRUE(runner->waitForCall());
    EXPECT_TRUE(store->isPreflighting());
    EXPECT_TRUE(store->isActiveRun("a"));
    EXPECT_EQ(store->activeRun(), &store->runController("a"));
    store->beginRun("b", cellsOf("b"));
    // Both ways of starting are tried, since neither may move b out of Idle while a has the store.
    store->startRun("b", cellsOf("b"));
    EXPECT_TRUE(store->runController("b").phase().is<RunPhase::Idle>());
    EXPECT_FALSE(store->runController("b").isRunning());
    EXPECT_FALSE(store->isActiveRun("b"));
}

TEST_F(ProjectStoreRuns, AStopDuringTheCheckDropsItsReport) {
    runner->hold();
    store->beginRun("a", cellsOf("a"));
    ASSERT_TRUE(runner->waitForCall());
    QSignalSpy report(&runsOf(*store).events(), &RunsEvents::setupReportChanged);
    store->stopAllRuns();
    // The set is free as soon as it is stopped, while its check is still held in the runner;
    // settle then lets the late report arrive and be dropped.
    EXPECT_FALSE(store->isAnyRunActive());
    settle();
    EXPECT_EQ(report.count(), 0);
    EXPECT_EQ(store->setupLooks(), 0);
    EXPECT_FALSE(store->runController("a").isRunning());
}

// Without the window's factory of checklists, nothing opens (tests/VeltrixUI/Setup has the rest).
TEST_F(ProjectStoreRuns, ACheckThatIsNotReadyKeepsTheReportAndTheSetIdle) {
    QSignalSpy report(&runsOf(*store).events(), &RunsEvents::setupReportChanged);
    store->beginRun("a", cellsOf("a"));
    // The runner isn't held here, so the check runs through and reports the missing tools; the
    // report stays for setupProblems to narrow to the set's cells.
    ASSERT_TRUE(report.wait(10000));
    EXPECT_EQ(store->setupLooks(), 1);
    ASSERT_TRUE(store->setupReport());
    EXPECT_FALSE(store->setupReport()->isReady());
    EXPECT_FALSE(store->setupProblems(cellsOf("a"))->isReady());
    EXPECT_TRUE(store->runController("a").phase().is<RunPhase::Idle>());
    EXPECT_FALSE(store->isAnyRunActive());
    EXPECT_FALSE(store->sheet());
    store->reviewSetup("a");
    EXPECT_FALSE(store->sheet());
}

TEST_F(ProjectStoreRuns, ControllersAreMadeOnceWithTheirSetsCells) {
    RunController& a = store->runController("a");
    // The same address both times: callers may connect to a controller and find it again by set
    // name.
    EXPECT_EQ(&store->runController("a"), &a);
    EXPECT_TRUE(a.matrix());
    EXPECT_EQ(a.matrix()->size(), cellsOf("a").size());
    EXPECT_EQ(store->capturedCount("a"), 0);
}

}  // namespace
}  // namespace veltrix::ui::testing
