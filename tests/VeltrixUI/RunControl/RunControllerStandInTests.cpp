// The run controller over the real engine on the stand-in simulator and the
// sample project: one whole run, a run stopped at its
// fourth cell with a second set refused meanwhile, and a run with a missing
// simulator.

#include "VeltrixUI/RunControl/RunController.h"

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Core/DefaultsStore.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/VeltrixUI/RunControl/StandInWorld.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

namespace veltrix::testing {
namespace {

using ui::CellState;
using ui::RunController;
using ui::RunPhase;

constexpr int sampleRunLimit = 300'000;  // ms; a whole sample run takes tens of seconds

// What one run showed its observers.
struct Watched {
    // A repeat of the last status isn't stored, so a cell whose box signals twice while running
    // still reads queued, running, captured.
    std::map<std::string, std::vector<CellState::Status>> statuses;  // each cell's, as told
    std::set<std::string> activities;
    std::optional<ui::RunEnding> told;
};

// One world serves the whole suite, and `sample` and `claims` point into it, so they are good only
// while `world` lives. Controllers built on the same `claims` see each other's hold on a device,
// which is what the test with a second set relies on.
class RunControllerStandIn : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaving early keeps `sample` null, which SetUp turns into a failed test instead of a
        // null dereference.
        if (!runtests::standInsBuilt()) return;
        world = std::make_unique<StandInWorld>();
        sample = &world->sample;
        claims = &world->claims;
        wholeCells = sample->bundle().project.cells("app-store", {});
    }
    static void TearDownTestSuite() {
        // The borrowed pointers are cleared first, then the world they point into goes.
        sample = nullptr;
        claims = nullptr;
        world.reset();
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies may use `sample`
    // and `claims` unchecked.
    void SetUp() override { ASSERT_TRUE(sample) << "build the stand-ins and Mossgate"; }

    // Runs `cells` with the application's runner; `during` sees every step of the run.
    static Watched run(RunController& controller, const std::vector<Cell>& cells,
                       const std::function<void()>& during = {}, std::optional<ProjectBundle> bundle = {}) {
        Watched watched;
        controller.checkWait = std::chrono::milliseconds(0);
        for (const Cell& cell : cells) {
            // The lambda keeps this address, so a cell's box has to stay where it is for the whole
            // run. Connecting before the run starts lets the first status, queued, be seen.
            ui::CellBox* box = &controller.box(cell.id());
            QObject::connect(box, &ui::CellBox::stateChanged, &controller, [&watched, box, id = cell.id()] {
                auto& seen = watched.statuses[id];
                if (seen.empty() || seen.back() != box->state().status()) seen.push_back(box->state().status());
            });
        }
        QObject::connect(&controller, &RunController::currentActivityChanged, &controller, [&] {
            if (controller.currentActivity()) watched.activities.insert(*controller.currentActivity());
        });
        // The signal hands no cell to `during`, which has to ask currentCell() itself and allow
        // for there being none.
        if (during) QObject::connect(&controller, &RunController::currentCellChanged, &controller, during);
        QObject::connect(&controller, &RunController::endingTold, &controller,
                         [&](const ui::RunEnding& ending, bool) { watched.told = ending; });
        // A bundle passed in replaces the sample's own, so a test can alter a copy and leave the
        // shared sample as it is.
        controller.run("app-store", cells, bundle ? *bundle : sample->bundle(), {}, &RunController::defaultRunner);
        EXPECT_TRUE(controller.isRunning());
        // The wait runs the event loop and returns once the run is over and its ending told.
        // Asking for both leaves their order open; the limit is spent in full only if a run hangs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isRunning() && watched.told; }, sampleRunLimit));
        // The lambdas refer to `watched`, a local, while the controller lives on in the caller, so
        // the connections have to go before the return. The boxes are senders of their own and
        // need a disconnect each.
        QObject::disconnect(&controller, nullptr, &controller, nullptr);
        for (const Cell& cell : cells) QObject::disconnect(&controller.box(cell.id()), nullptr, &controller, nullptr);
        return watched;
    }

    static inline std::unique_ptr<StandInWorld> world;
    static inline runtests::SampleCopy* sample = nullptr;
    static inline ui::SimulatorClaims* claims = nullptr;
    static inline std::vector<Cell> wholeCells;
};

// Each test runs in a process of its own, so the one whole run of the sample
// is one test.
TEST_F(RunControllerStandIn, TheWholeRunTakesEveryCellThroughToCapturedWithAGroupEach) {
    RunController whole(*claims);
    // Not const, because operator[] below adds an empty list for a cell that never signalled, and
    // that list then fails the comparison.
    Watched wholeRun = run(whole, wholeCells);
    ASSERT_EQ(wholeCells.size(), 24u);
    // The comparison is exact: a cell that failed on the way or was queued twice would show a
    // different list.
    const std::vector<CellState::Status> path{CellState::Status::queued, CellState::Status::running,
                                              CellState::Status::captured};
    for (const Cell& cell : wholeCells) EXPECT_EQ(wholeRun.statuses[cell.id()], path) << cell.id();
    EXPECT_EQ(whole.finishedCount(), 24);
    EXPECT_EQ(whole.capturedCount(), 24);
    EXPECT_FALSE(whole.runError());
    // The engine count belongs to the class, not to this controller, so zero means that no engine
    // of the process outlived its run.
    EXPECT_EQ(RunController::engines(), 0);
    EXPECT_TRUE(whole.claimed().empty());

    // Steps count from 1, so "Step 2 of 5 · Tap" matches and "Step 0 of 5 · Tap" doesn't. The
    // stable count below may start at zero, as in "0 of 3 stable", but its total may not.
    const QRegularExpression step("^Step [1-9][0-9]* of [1-9][0-9]* \u00B7 .+");
    const QRegularExpression stable("^[0-9]+ of [1-9][0-9]* stable$");
    bool steps = false, settles = false;
    for (const std::string& activity : wholeRun.activities) {
        steps = steps || step.match(QString::fromStdString(activity)).hasMatch();
        settles = settles || stable.match(QString::fromStdString(activity)).hasMatch();
    }
    EXPECT_TRUE(steps);
    EXPECT_TRUE(settles);

    // A cell started twice would have two groups, so 24 groups for 24 cells also means that none
    // was tried again.
    int groups = 0;
    for (const ui::RunLog::Entry& entry : whole.runLog().entries()) {
        const auto* group = std::get_if<ui::RunLog::Group>(&entry.value);
        if (!group) continue;
        ++groups;
        EXPECT_EQ(group->status, CellState::Status::captured) << group->cellID;
        EXPECT_FALSE(group->didNotFinish);
    }
    EXPECT_EQ(groups, 24);
    const auto* finished = whole.phase().as<RunPhase::Finished>();
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->captured, 24);
    ASSERT_TRUE(whole.ending());
    // The duration differs from run to run, so the expected words are built from the seconds the
    // phase reports.
    EXPECT_EQ(whole.ending()->summary, "All 24 captured \u00B7 " + ui::RunPill::elapsed(finished->seconds));
    ASSERT_TRUE(wholeRun.told);
    EXPECT_EQ(*wholeRun.told, *whole.ending());
    EXPECT_EQ(whole.runCells().size(), 24u);
}

TEST_F(RunControllerStandIn, AStopAtTheFourthCellKeepsThreeAndRefusesASecondSetMeanwhile) {
    RunController stopped(*claims);
    RunController other(*claims);
    std::set<std::string> started;
    bool refused = false;
    const Watched watched = run(stopped, wholeCells, [&] {
        if (!stopped.currentCell()) return;
        started.insert(stopped.currentCell()->id());
        // The set counts distinct cells, so nothing happens before the fourth has started. The
        // check for Stopping keeps a later signal from cancelling a run that is already being
        // stopped.
        if (started.size() < 4 || !stopped.isRunning() || stopped.phase().is<RunPhase::Stopping>()) return;
        // The second set has to ask before the cancel below, while the first run still holds its
        // devices. The flag limits this to one attempt; the checks after the run tell how it
        // ended.
        if (!refused) {
            other.run("app-store-dark", {wholeCells.back()}, sample->bundle(), {}, &RunController::defaultRunner);
            refused = true;
        }
        stopped.cancel();
    });
    EXPECT_TRUE(refused);
    EXPECT_FALSE(other.isRunning());
    EXPECT_EQ(other.runError(), "A simulator this needs is in use: app-store is running.");
    EXPECT_EQ(other.runProblem(), ui::RunProblem::didNotStart);

    // The fourth cell was cut off while running and doesn't count, which leaves 3 of 24.
    EXPECT_EQ(stopped.phase(), (RunPhase{RunPhase::Stopped{3, 24}}));
    ASSERT_TRUE(stopped.ending());
    EXPECT_EQ(stopped.ending()->summary, "Stopped \u00B7 3 of 24 captured this run");
    EXPECT_EQ(stopped.runLog().plainLines().back(), "Cancelled.");
    EXPECT_FALSE(stopped.runError());
    // This controller read no records from disk: what it did not capture has no status.
    EXPECT_EQ(stopped.finishedIDs().size(), 3u);
    for (const Cell& cell : wholeCells) {
        const bool captured = stopped.finishedIDs().contains(cell.id());
        EXPECT_EQ(stopped.box(cell.id()).state().status(),
                  captured ? CellState::Status::captured : CellState::Status::none)
            << cell.id();
    }
    EXPECT_TRUE(stopped.claimed().empty());
    EXPECT_FALSE(claims->holder(sample->bundle().project.devices.at("iphone-6.9")));
}

TEST_F(RunControllerStandIn, AMissingSimulatorIsNamedAndTheOtherDeviceCaptured) {
    ProjectBundle bundle = sample->bundle();
    // Only this copy is changed. at() throws for an unknown key, so a renamed device can't slip
    // through as a new entry.
    bundle.project.devices.at("ipad-13").simulator = "iPad Nowhere";
    std::vector<Cell> cells;
    for (const Cell& cell : wholeCells)
        if (cell.frame.name == "today" && cell.appearance == Appearance::light) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 2u);

    // The whole run before this one may have captured the iPad's cell.
    const auto recordOf = [&](const std::string& id) -> std::optional<CellRecord> {
        for (const CellRecord& record : sample->manifest().cells)
            if (record.id == id) return record;
        return std::nullopt;
    };
    std::map<std::string, std::optional<CellRecord>> before;
    for (const Cell& cell : cells) before[cell.id()] = recordOf(cell.id());

    RunController missing(*claims);
    const Watched watched = run(missing, cells, {}, bundle);
    EXPECT_EQ(missing.runError(), "No simulator named iPad Nowhere");
    EXPECT_EQ(missing.runProblem(), ui::RunProblem::oneDevice);
    // The engine records the missing device's cells as failed, unless a
    // capture of them is on record: that one stays, untouched here too.
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.id());
        const std::optional<CellRecord>& held = before[cell.id()];
        // Three cases: the present device captures its cell; a cell with outputs on record keeps
        // that record, and its box shows no status; a cell with no record, or one without outputs,
        // shows as failed.
        if (cell.deviceKey == "iphone-6.9") {
            EXPECT_EQ(missing.box(cell.id()).state().status(), CellState::Status::captured);
        } else if (held && !held->outputs.empty()) {
            EXPECT_EQ(recordOf(cell.id()), held);
            EXPECT_EQ(missing.box(cell.id()).state().status(), CellState::Status::none);
        } else {
            EXPECT_EQ(missing.box(cell.id()).state().status(), CellState::Status::failed);
        }
    }
    EXPECT_EQ(missing.capturedCount(), 1);
    ASSERT_TRUE(missing.ending());
    // One capture succeeded, yet the outcome is the device problem and not a plain finish.
    EXPECT_EQ(missing.ending()->outcome, ui::RunEnding::Outcome{ui::RunProblem::oneDevice});
}

}  // namespace
}  // namespace veltrix::testing
