// Applying run updates: each engine report's effect on the cell boxes, the
// counts, the phase, the activity line and the log, and a batch that equals
// applying its updates one at a time.

#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"

#include "VeltrixKit/Records/FailureReason.h"

#include <QSignalSpy>

#include <functional>
#include <iterator>
#include <map>
#include <thread>
#include <vector>

namespace veltrix::testing {
namespace {

using ui::CellState;
using ui::RunPhase;
using ui::RunProblem;
using Update = ui::RunUpdate;
using Running = CellState::RunningPhase;

// Feeds hand-made engine reports into a controller through `apply` and `applyBatch`, mostly while
// a run that stays open is under way, then reads back box states, counts, phase and log. Signal
// spies count how often observers are told, so a redundant notification fails a test just as a
// missing one does. The later tests drive the inbox alone: updates are appended, taken as one list
// for a drain, and handed back with `recycle` so that later appends can reuse their nodes.
class RunControllerApply : public RunControllerFixture {};

// `deviceProblem` is called on the class, so this table needs no controller or run. The subject of
// the sentence is the slot's simulator name, else its udid, else the device's own name, here
// "watch".
TEST(RunControllerDeviceProblem, NamesTheSimulatorTheSlotNames) {
    DeviceSlot named;
    named.simulator = "iPhone 16";
    DeviceSlot byID;
    byID.udid = "ABC-123";
    const std::string busy =
        "iPhone 16 is in use by another Veltrix command (process 7); try again when it's finished.";
    // One row of the table. The typed reasons leave `error` out of their sentence: "gone" and
    // "two" appear in no expected text. With `Other` the error decides the wording.
    struct Case {
        FailureReason::Case reason;
        std::optional<DeviceSlot> slot;
        std::string error;
        std::string sentence;
    };
    // The `Other` rows cover three shapes. An empty error ends the sentence after "couldn't
    // start", with no dangling colon; the in-use sentence stands alone without a prefix; other
    // tool output follows the prefix and a colon.
    const std::vector<Case> cases{
        {FailureReason::SimulatorNotFound{}, named, "gone", "No simulator named iPhone 16"},
        {FailureReason::SimulatorNotFound{}, byID, "gone", "No simulator named ABC-123"},
        {FailureReason::SimulatorNotFound{}, std::nullopt, "gone", "No simulator named watch"},
        {FailureReason::SimulatorAmbiguous{}, named, "two", "Several simulators are named iPhone 16"},
        {FailureReason::AppNotInstalled{}, named, "none", "garden isn't installed on iPhone 16"},
        {FailureReason::AppQuit{}, named, "", "iPhone 16 couldn't start"},
        {FailureReason::Other{}, std::nullopt, "", "watch couldn't start"},
        // The engine's own words, the one thing the user needs: which process holds it.
        {FailureReason::Other{}, named, busy, busy},
        {FailureReason::Other{}, named, "`xcrun simctl boot U1` exited 164: Unable to boot",
         "iPhone 16 couldn't start: `xcrun simctl boot U1` exited 164: Unable to boot"},
    };
    // "watch" shows up just in the rows without a slot, and "garden" is the app named by the
    // AppNotInstalled row.
    for (const Case& c : cases)
        EXPECT_EQ(ui::RunController::deviceProblem(FailureReason{c.reason}, "watch", c.slot, "garden", c.error),
                  c.sentence);
}

// A started device sets both the label and the Booting phase; a failed one sets the run's error.
// Once the run is stopping, reports may still move the label but not the phase.
TEST_F(RunControllerApply, DeviceReportsNameTheDeviceAndKeepAStop) {
    startHeldOpen({today});
    controller.apply(eventAt(RunEvent::deviceStarted("phone", {"u1", "iPhone 16", "Booted", "iOS 18.2", {}})));
    EXPECT_EQ(controller.currentDevice(), "phone: iPhone 16");
    EXPECT_EQ(controller.phase(), (RunPhase{RunPhase::Booting{"iPhone 16"}}));

    // The report carries just "tablet" and "gone", yet the sentence names ABC-123. The controller
    // therefore has to find the simulator by the device's name, not read it from the report.
    controller.apply(
        eventAt(RunEvent::deviceFailed("tablet", "gone", FailureReason{FailureReason::SimulatorNotFound{}})));
    EXPECT_EQ(controller.runError(), "No simulator named ABC-123");
    EXPECT_EQ(controller.runProblem(), RunProblem::oneDevice);

    // From here the phase has to stay Stopping. The next two reports would otherwise move it to
    // Booting and then to Capturing, and the user would see a cancelled run carry on.
    controller.cancel();
    controller.apply(eventAt(RunEvent::deviceStarted("tablet", {"u2", "iPad Air", "Booted", "iOS 18.2", {}})));
    EXPECT_EQ(controller.currentDevice(), "tablet: iPad Air");
    EXPECT_EQ(controller.phase(), RunPhase{RunPhase::Stopping{}});
    // Later reports keep the device's error.
    controller.apply(eventAt(RunEvent::cellStarted(today)));
    EXPECT_EQ(controller.runError(), "No simulator named ABC-123");
    EXPECT_EQ(controller.phase(), RunPhase{RunPhase::Stopping{}});
}

// A device whose simulator another Veltrix process holds: the run's error is
// the engine's sentence, naming that process, not only "couldn't start".
TEST_F(RunControllerApply, ASimulatorInUseIsTheRunsErrorInTheEnginesWords) {
    startHeldOpen({today});
    const std::string busy =
        "iPhone 16 is in use by another Veltrix command (process 7); try again when it's finished.";
    // The reason is a default one, so the sentence has to come from the error text.
    controller.apply(eventAt(RunEvent::deviceFailed("phone", busy, FailureReason{})));
    EXPECT_EQ(controller.runError(), busy);
    // Both readings of the error give the sentence unchanged, with no device name put in front.
    EXPECT_EQ(controller.runErrorAlone(), busy);
    EXPECT_EQ(controller.runProblem(), RunProblem::oneDevice);
}

// Follows one cell from start to landing and checks after each report what the box, the activity
// line and the log show. `garden` is a second target, so that finishing `today` doesn't complete
// the run's count.
TEST_F(RunControllerApply, ACellRunsThroughItsStepsAndLandsWithItsLastPreview) {
    startHeldOpen({today, garden});
    ui::CellBox& cellBox = controller.box(today.id());
    QSignalSpy told(&cellBox, &ui::CellBox::stateChanged);
    QSignalSpy activity(&controller, &ui::RunController::currentActivityChanged);

    controller.apply(eventAt(RunEvent::cellStarted(today)));
    EXPECT_EQ(stateOf(today).result, CellState::Status::running);
    EXPECT_EQ(stateOf(today).running, Running{Running::Preparing{}});
    EXPECT_EQ(controller.currentCell(), today);
    EXPECT_EQ(controller.phase(), RunPhase{RunPhase::Capturing{}});
    EXPECT_TRUE(controller.runLog().isCapturing(today.id()));

    // The step index counts from zero in the report and in the box, while the activity line counts
    // from one: index 0 of 3 reads "Step 1 of 3".
    controller.apply(eventAt(RunEvent::flowStep(today, 0, 3, "Tap \u201cGarden\u201d")));
    EXPECT_EQ(controller.currentActivity(), "Step 1 of 3 \u00B7 Tap \u201cGarden\u201d");
    EXPECT_EQ(stateOf(today).running, (Running{Running::Step{0, 3, "Tap \u201cGarden\u201d"}}));

    // This preview is the one that must come back as the landing frame below. The progress message
    // that follows replaces the text and must not lose the picture.
    controller.apply(eventAt(RunEvent::settling(today, {2, 5, preview(7)})));
    EXPECT_EQ(controller.currentActivity(), "2 of 5 stable");
    controller.apply(eventAt(RunEvent::progress(today, "Waiting for the screen")));
    EXPECT_EQ(stateOf(today).message, "Waiting for the screen");
    // Start, step, settling and message each changed the box, which makes four.
    EXPECT_EQ(told.count(), 4);
    // Two activity changes, for the step and the settling text. The start and the progress message
    // don't tell this signal, though both changed the box.
    EXPECT_EQ(activity.count(), 2);

    // The same message again is no change.
    controller.apply(eventAt(RunEvent::progress(today, "Waiting for the screen")));
    EXPECT_EQ(told.count(), 4);

    // Finishing turns the last settling preview into the landing frame and clears the running
    // phase and message. The preview has to be carried over before the running phase is dropped.
    controller.apply(eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured))));
    const CellState& landed = stateOf(today);
    EXPECT_EQ(landed.status(), CellState::Status::captured);
    EXPECT_EQ(landed.landingFrame, preview(7));
    EXPECT_EQ(landed.landedAt, now);
    EXPECT_FALSE(landed.running);
    EXPECT_FALSE(landed.message);
    EXPECT_EQ(controller.finishedCount(), 1);
    EXPECT_EQ(controller.capturedCount(), 1);
    EXPECT_EQ(controller.recordsRevision(), 1);
    EXPECT_TRUE(controller.finishedIDs().contains(today.id()));
    EXPECT_FALSE(controller.seenThisRun().contains(today.id()));  // no grid looks at the set
    EXPECT_FALSE(controller.runLog().isCapturing(today.id()));
}

// A landing frame is about a megabyte: kept for its pulse, then only while a grid shows its tile.
TEST_F(RunControllerApply, ALandingFrameGoesAfterItsPulseUnlessATileShowsIt) {
    // The three cells cover three ways a frame goes: `today` loses it at a drain, `garden` when
    // its tile is released, and `tablet` with neither to trigger it.
    startHeldOpen({today, garden, tablet});
    // Sends the whole course of a cell in one batch. The shade makes each cell's preview distinct,
    // so a frame kept by the wrong box would be noticed.
    const auto land = [&](const Cell& cell, std::uint8_t shade) {
        controller.apply({eventAt(RunEvent::cellStarted(cell)),
                          eventAt(RunEvent::settling(cell, {1, 1, preview(shade)})),
                          eventAt(RunEvent::cellFinished(recordOf(cell, CellRecord::Status::captured)))});
    };
    land(today, 1);
    // The tile is held before the cell lands, so the box already counts as shown when its pulse
    // runs out.
    controller.box(garden.id()).holdTile();
    land(garden, 2);
    // One millisecond short of the pulse. The drain that lands `tablet` finds `today` at an age of
    // pulse - 1 and must leave its frame alone.
    now = now.addMSecs(ui::landingPulse.count() - 1);
    land(tablet, 3);
    EXPECT_TRUE(stateOf(today).landingFrame);  // still in its pulse

    // The next drain after the pulse lets the first frame go; a tile on screen keeps the second.
    now = now.addMSecs(1);
    // Now `today` is exactly one pulse old, so the limit itself already counts as over. `tablet`
    // is one millisecond old and keeps its frame.
    QSignalSpy told(&controller.box(today.id()), &ui::CellBox::stateChanged);
    // A report about another cell is enough: the drain looks after spent frames whatever cells its
    // updates concern.
    controller.apply(eventAt(RunEvent::progress(tablet, "Waiting")));
    EXPECT_FALSE(stateOf(today).landingFrame);
    // Dropping the frame is a change of the box, so its observers are told, once.
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(stateOf(garden).landingFrame, preview(2));
    EXPECT_EQ(stateOf(tablet).landingFrame, preview(3));
    EXPECT_EQ(stateOf(today).landedAt, now.addMSecs(-ui::landingPulse.count()));  // the pulse's time stays

    // The tile leaving the screen takes its spent frame along; the last one goes
    // once its pulse is over, with no drain to come.
    controller.box(garden.id()).releaseTile(now);
    EXPECT_FALSE(stateOf(garden).landingFrame);
    // `tablet` landed one millisecond before the previous value of `now`, so this step puts it
    // past its pulse.
    now = now.addMSecs(ui::landingPulse.count());
    // No further update is applied, so the frame can go only through the event loop, which
    // `qWaitFor` keeps running while it polls.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !stateOf(tablet).landingFrame; }, 5000));
}

// Covers the endings that are not a capture. They count as finished but not as captured, and a
// skipped record shows as signed out.
TEST_F(RunControllerApply, AFinishedRecordSetsTheStatusItGives) {
    struct Case {
        CellRecord::Status record;
        CellState::Status status;
    };
    const QDateTime earlier = QDateTime::fromSecsSinceEpoch(1'000);
    for (const Case& c : std::vector<Case>{{CellRecord::Status::unsettled, CellState::Status::unsettled},
                                           {CellRecord::Status::failed, CellState::Status::failed},
                                           {CellRecord::Status::skipped, CellState::Status::signedOut}}) {
        // Seeds a landing time that differs from the test's clock, so a kept value can be told
        // from one written by the finish.
        controller.box(today.id()).modify([&](CellState& state) { state.landedAt = earlier; });
        startHeldOpen({today});
        // A preview is sent before the finish, so the missing landing frame below means that it
        // was dropped, not that there was none to keep.
        controller.apply({eventAt(RunEvent::cellStarted(today)), eventAt(RunEvent::settling(today, {1, 3, preview(1)})),
                          eventAt(RunEvent::cellFinished(recordOf(today, c.record)))});
        EXPECT_EQ(stateOf(today).status(), c.status);
        EXPECT_FALSE(stateOf(today).landingFrame);
        EXPECT_EQ(stateOf(today).landedAt, earlier);  // kept: nothing landed
        EXPECT_EQ(controller.finishedCount(), 1);
        EXPECT_EQ(controller.capturedCount(), 0);
        // Each pass starts a new run on the same controller, so the current one has to end first.
        // The counts start over with each run, which is why they read 1 and 0 in all three passes.
        controller.cancel();
        waitForEnd();
    }
}

// `garden` is not a target of this run. Its box still takes the record and the revision goes up,
// but run progress ignores it; otherwise a run of one cell could seem finished through a
// stranger's record.
TEST_F(RunControllerApply, ARecordOutsideTheTargetsCountsForNothing) {
    startHeldOpen({today});
    controller.apply(eventAt(RunEvent::cellFinished(recordOf(garden, CellRecord::Status::captured))));
    EXPECT_EQ(stateOf(garden).status(), CellState::Status::captured);
    EXPECT_EQ(controller.recordsRevision(), 1);
    EXPECT_EQ(controller.finishedCount(), 0);
    EXPECT_EQ(controller.capturedCount(), 0);
    EXPECT_TRUE(controller.finishedIDs().empty());
}

// Two finishes arrive for the one targeted cell. The count stops at the number of targets, so
// progress can't read 2 of 1.
TEST_F(RunControllerApply, MoreFinishedThanTargetedStopsAtTheTarget) {
    startHeldOpen({today});
    controller.apply({eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured))),
                      eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured)))});
    EXPECT_EQ(controller.finishedCount(), 1);
}

// The same kind of update gives two different problems, depending on whether a cell has started by
// then.
TEST_F(RunControllerApply, AFailureBeforeAnyCellDidNotStartAfterOneStoppedEarly) {
    startHeldOpen({today});
    controller.apply(Update::failed("The project is gone", now));
    EXPECT_EQ(controller.runError(), "The project is gone");
    EXPECT_EQ(controller.runProblem(), RunProblem::didNotStart);
    // The failure is also written to the log as a plain line, not just kept as the run's error.
    EXPECT_EQ(controller.runLog().plainLines(), std::vector<std::string>{"The project is gone"});

    // Both updates share a batch, so the start has to take effect before the failure is judged.
    // The later failure also replaces the earlier error.
    controller.apply({eventAt(RunEvent::cellStarted(today)), Update::failed("The simulator quit", now)});
    EXPECT_EQ(controller.runError(), "The simulator quit");
    EXPECT_EQ(controller.runProblem(), RunProblem::stoppedEarly);
}

TEST_F(RunControllerApply, AnAbandonedCellClosesOnlyItsOwnGroup) {
    startHeldOpen({today, garden});
    controller.apply(eventAt(RunEvent::cellStarted(today)));
    // A copy, not a reference, so the comparison below can detect a change in the controller's
    // log.
    const ui::RunLog before = controller.runLog();
    QSignalSpy logged(&controller, &ui::RunController::runLogChanged);
    // `garden` never started, so the open log group belongs to `today`. Closing whatever group is
    // open would cut off the wrong cell.
    controller.apply(eventAt(RunEvent::cellAbandoned(garden)));
    EXPECT_EQ(controller.runLog(), before);
    EXPECT_EQ(logged.count(), 0);

    // The cell's own report closes the group, marks it unfinished and tells the log's observers
    // once. `today` has no earlier record here, so its result falls back to none.
    controller.apply(eventAt(RunEvent::cellAbandoned(today)));
    EXPECT_FALSE(controller.runLog().open());
    EXPECT_TRUE(controller.runLog().groups().rbegin()->second.didNotFinish);
    EXPECT_EQ(logged.count(), 1);
    EXPECT_EQ(stateOf(today).result, CellState::Status::none);
    EXPECT_FALSE(stateOf(today).running);
}

// A capture whose picture could not be written ends at once, back on the
// picture on record, and counts as finished but not captured.
TEST_F(RunControllerApply, ACellWhosePictureWasNotWrittenKeepsItsRecordAndLeavesTheRunning) {
    startHeldOpen({today, garden});
    // Puts a record in place first, so there is something to fall back on when the second attempt
    // is abandoned.
    controller.apply(eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured))));
    // The flag `true` marks the picture as not written. A preview was already shown, and it must
    // not stay behind as a landing frame for a capture that has none.
    controller.apply({eventAt(RunEvent::cellStarted(today)), eventAt(RunEvent::settling(today, {2, 3, preview(1)})),
                      eventAt(RunEvent::cellAbandoned(today, true))});
    EXPECT_EQ(stateOf(today).result, CellState::Status::captured);
    EXPECT_FALSE(stateOf(today).running);
    EXPECT_FALSE(stateOf(today).landingFrame);
    // Both endings belong to `today`, yet the count is 2: it goes up per ending, not per distinct
    // cell, and two targets leave room for it. The captured count stays at 1 from the first
    // attempt.
    EXPECT_EQ(controller.finishedCount(), 2);
    EXPECT_EQ(controller.capturedCount(), 1);
}

// A drain applies many updates at once; the cells, counts and log come out
// as if each had been applied alone, and each box tells its observers once.
TEST_F(RunControllerApply, ABatchEqualsItsUpdatesOneByOne) {
    // Builds a fresh list on each call, because applying moves updates out of it. `now` stays put
    // between the calls, so both controllers receive equal times.
    const auto updates = [&] {
        ui::RunUpdates list;
        for (const Cell& cell : {today, garden}) {
            list.push_back(eventAt(RunEvent::cellStarted(cell)));
            list.push_back(Update::log("\u2192 Launching", now));
            list.push_back(eventAt(RunEvent::flowStep(cell, 0, 2, "Launch")));
            list.push_back(eventAt(RunEvent::flowStep(cell, 1, 2, "Wait")));
            list.push_back(eventAt(RunEvent::settling(cell, {1, 2, preview(3)})));
            list.push_back(eventAt(RunEvent::progress(cell, "Settled")));
            list.push_back(eventAt(RunEvent::cellFinished(
                recordOf(cell, cell == today ? CellRecord::Status::captured : CellRecord::Status::failed))));
        }
        // `tablet` is left in the middle of settling, so the comparison also covers a batch that
        // ends with a cell still running.
        list.push_back(eventAt(RunEvent::cellStarted(tablet)));
        list.push_back(eventAt(RunEvent::settling(tablet, {0, 2, preview(9)})));
        return list;
    };

    // Declared before `single`, so it is destroyed after the controller that was built with it.
    ui::SimulatorClaims otherClaims{ui::SimulatorClaims::Listing{}};
    ui::RunController single(otherClaims);
    // The box states compared below include times, so both controllers have to read the same
    // clock.
    single.clock = controller.clock;
    single.runEngine("store", {today, garden, tablet}, bundle, {}, &RunControllerFixture::heldOpen);
    for (Update& update : updates()) single.apply(std::move(update));

    startHeldOpen({today, garden, tablet});
    // The spies are set up after the run's start, so they count what the batch alone causes.
    QSignalSpy todayTold(&controller.box(today.id()), &ui::CellBox::stateChanged);
    QSignalSpy tabletTold(&controller.box(tablet.id()), &ui::CellBox::stateChanged);
    QSignalSpy activity(&controller, &ui::RunController::currentActivityChanged);
    controller.apply(updates());

    for (const Cell& cell : {today, garden, tablet})
        EXPECT_EQ(stateOf(cell), single.box(cell.id()).state()) << cell.id();
    EXPECT_EQ(stateOf(tablet).running, (Running{Running::Settling{{0, 2, preview(9)}}}));
    // Six reports concern `today`, from its start to its finish, but its box speaks once, after
    // the last of them. The activity line changes several times on the way and is likewise told
    // once.
    EXPECT_EQ(todayTold.count(), 1);
    EXPECT_EQ(tabletTold.count(), 1);
    EXPECT_EQ(activity.count(), 1);
    EXPECT_EQ(controller.currentActivity(), single.currentActivity());
    EXPECT_EQ(controller.currentCell(), single.currentCell());
    EXPECT_EQ(controller.finishedCount(), 2);
    EXPECT_EQ(controller.capturedCount(), single.capturedCount());
    // The revision goes up per record, not per batch: two cells finished in this one.
    EXPECT_EQ(controller.recordsRevision(), 2);
    EXPECT_EQ(controller.runLog().plainLines(), single.runLog().plainLines());
    EXPECT_EQ(controller.runLog().lineCount(), single.runLog().lineCount());

    // `single` is a local, so its held-open run is ended here, before it goes out of scope.
    single.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !single.isRunning(); }, 10000));
}

// The counts a batch keeps up equal a recount of the boxes, also after a
// change no batch made, a box made by a report, and signed-out and
// out-of-date cells, which the standing lists.
TEST_F(RunControllerApply, TheStandingAfterABatchEqualsARecount) {
    // Builds the standing from nothing but the boxes. It shares no running totals with the
    // controller, so a count that has drifted shows up as a difference.
    const auto recount = [&] {
        ui::RunStanding::Builder builder;
        for (const auto& [id, box] : controller.boxes()) builder.add(id, box->state());
        return builder.finish();
    };
    const auto ran = [&](const Cell& cell, CellRecord::Status status) {
        return std::vector<Update>{eventAt(RunEvent::cellStarted(cell)),
                                   eventAt(RunEvent::flowStep(cell, 0, 1, "Launch")),
                                   eventAt(RunEvent::cellFinished(recordOf(cell, status)))};
    };
    // Not among the run's targets, so its box first comes into being when its report arrives.
    const Cell later = storeCell("later", "de-DE", "phone");
    // `outside` changes a box directly before the batch is applied. A null function means that
    // there is no such change, which the loop tests before calling.
    struct Step {
        std::function<void()> outside;
        std::vector<Update> batch;
    };
    std::vector<Step> steps;
    steps.push_back({nullptr, ran(today, CellRecord::Status::captured)});
    // The outside change hits `garden` while the batch concerns `tablet`. Updating just the cells
    // a batch names would miss it.
    steps.push_back({[&] {
                         controller.box(garden.id()).modify([](CellState& state) {
                             state.outOfDate = {OutOfDateReason{OutOfDateReason::FlowChanged{"onboarding"}}};
                         });
                     },
                     ran(tablet, CellRecord::Status::failed)});
    steps.push_back({nullptr, ran(garden, CellRecord::Status::skipped)});
    steps.push_back({nullptr, ran(later, CellRecord::Status::captured)});
    // `today` was captured in the first batch. Its old contribution has to be taken out before the
    // new one goes in, or it would count twice.
    steps.push_back({nullptr, ran(today, CellRecord::Status::unsettled)});
    // `garden` was signed out two batches earlier, so this also checks that a cell leaves that
    // list again.
    steps.push_back({nullptr, ran(garden, CellRecord::Status::captured)});

    startHeldOpen({today, garden, tablet});
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].outside) steps[i].outside();
        // The list is built by moving from the step, so each step can be applied once.
        ui::RunUpdates batch(std::make_move_iterator(steps[i].batch.begin()),
                             std::make_move_iterator(steps[i].batch.end()));
        controller.applyBatch(batch);
        // Compared after each batch and not just at the end, so that two errors can't cancel out
        // and the message names the first batch that went wrong.
        EXPECT_EQ(controller.standing(), recount()) << "after batch " << i;
    }
    // Four boxes: the three targets and `later`. The one unsettled cell is `today`, whose last
    // record replaced its capture.
    EXPECT_EQ(controller.standing().counts.total, 4);
    EXPECT_EQ(controller.standing().counts.unsettled, 1);
}

}  // namespace
}  // namespace veltrix::testing

namespace veltrix::testing {
namespace {

// A replaced preview leaves with the spent update, so its inbox frees it on
// the engine's thread when the node is reused; the box keeps only the newest.
TEST_F(RunControllerApply, AReplacedPreviewLeavesWithTheSpentUpdate) {
    startHeldOpen({today});
    ui::RunUpdates updates;
    updates.push_back(eventAt(RunEvent::cellStarted(today)));
    updates.push_back(eventAt(RunEvent::settling(today, {1, 3, preview(1)})));
    updates.push_back(eventAt(RunEvent::settling(today, {2, 3, preview(2)})));
    // `applyBatch` takes the list by name, so the spent updates can still be looked at afterwards.
    controller.applyBatch(updates);
    EXPECT_EQ(stateOf(today).running, (CellState::RunningPhase{CellState::RunningPhase::Settling{{2, 3, preview(2)}}}));
    // The last update arrived with preview 2 and now holds preview 1: the box took the new picture
    // and left the old one in exchange. Simply overwriting the box's preview would free the old
    // one here, on the drain's thread.
    const auto& spent = std::get<Update::Event>(updates.back().value).event.as<RunEvent::Settling>()->progress;
    EXPECT_EQ(spent.preview, preview(1));
}

// Order is promised within a thread, not between the two: lines of "a" and "b" may interleave
// freely.
TEST(RunInbox, KeepsEachThreadsOrderAndReusesSpentNodes) {
    ui::RunInbox inbox;
    const auto write = [&](const std::string& name) {
        for (int line = 0; line < 500; ++line) inbox.append(Update::log(name + std::to_string(line), {}));
    };
    std::thread first(write, "a"), second(write, "b");
    // Both writers are joined before the take, so one `takeAll` has to return the full 2 × 500
    // lines.
    first.join();
    second.join();
    ui::RunUpdates taken = inbox.takeAll();
    ASSERT_EQ(taken.size(), 1000u);
    // Maps a writer's letter to the number expected next, starting at 0 for a new key. "a0" is
    // compared with 0 and raises the entry to 1, so a lost, doubled or swapped line of that writer
    // fails.
    std::map<char, int> next;
    for (const Update& update : taken) {
        const std::string& line = std::get<Update::Log>(update.value).line;
        EXPECT_EQ(line.substr(1), std::to_string(next[line[0]]++));
    }
    EXPECT_TRUE(inbox.takeAll().empty());

    // The node's address is noted before the list is handed back. Finding the next update at the
    // same address proves reuse, and that the spare from the front of the list goes first.
    const Update* node = &taken.front();
    inbox.recycle(std::move(taken));
    inbox.append(Update::log("again", {}));
    const ui::RunUpdates again = inbox.takeAll();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(&again.front(), node);
    EXPECT_EQ(std::get<Update::Log>(again.front().value).line, "again");
}

// Each taken update names the one appended `lead` places after it, so a
// drain can fetch ahead without walking the list; appends after a take touch
// none of its updates, and a reused node forgets the one it named.
TEST(RunInbox, EachUpdateNamesTheOneLeadPlacesLaterInTheSameTake) {
    ui::RunInbox inbox;
    const std::size_t lead = ui::RunInbox::lead;
    const auto append = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) inbox.append(Update::log(std::to_string(i), {}));
    };
    // Collects the addresses first, then checks each link by position. For `lead` + 5 updates, the
    // first five name the ones at `lead` to `lead` + 4, and the remaining `lead` name nothing.
    const auto expectLead = [&](const ui::RunUpdates& taken) {
        std::vector<const Update*> nodes;
        for (const Update& update : taken) nodes.push_back(&update);
        for (std::size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(nodes[i]->ahead, i + lead < nodes.size() ? nodes[i + lead] : nullptr) << i;
    };
    append(lead + 5);
    ui::RunUpdates first = inbox.takeAll();
    expectLead(first);
    append(lead + 5);
    // The new updates were appended after the take, so the tail of `first` must still name
    // nothing. A link into the next list would let a drain of this one reach nodes it doesn't own.
    expectLead(first);
    expectLead(inbox.takeAll());
    inbox.recycle(std::move(first));
    // The reused nodes had named the updates at `lead`, `lead` + 1 and `lead` + 2 of the old list,
    // and must come back without those links.
    append(3);
    expectLead(inbox.takeAll());
}

// A drain's spent updates may hold previews of a megabyte each: the main
// thread hands them all back, and only the engine's appends free the spares
// past the bound.
TEST(RunInbox, SparesPastTheBoundAreFreedByAppendsNotByTheDrain) {
    ui::RunInbox inbox;
    // Goes 100 past the bound, so that ten appends cannot bring the spares back under it and the
    // freeing rate can be read off.
    const std::size_t spent = ui::RunInbox::maxSpare + 100;
    ui::RunUpdates taken;
    for (std::size_t i = 0; i < spent; ++i) taken.push_back(Update::log("spent", {}));
    inbox.recycle(std::move(taken));
    // `recycle` keeps the whole list, even over the bound, so the thread that drains pays nothing
    // for freeing it.
    EXPECT_EQ(inbox.spareCount(), spent);
    for (int i = 0; i < 10; ++i) inbox.append(Update::log("new", {}));
    // An append takes one spare for itself and frees one more while there are too many, two per
    // call. Of the 100 above the bound, 80 are left.
    EXPECT_EQ(inbox.spareCount(), spent - 20);  // ten reused, ten freed
    EXPECT_EQ(inbox.takeAll().size(), 10u);
}

}  // namespace
}  // namespace veltrix::testing
