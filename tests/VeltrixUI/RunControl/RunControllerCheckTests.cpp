// The post-run check with a scripted check function that the test lets
// finish: the held ending and reward it releases, a failing and a slow check,
// unchanged inputs, records changed meanwhile, silencing, and the setup-check
// phase.

#include "tests/VeltrixUI/RunControl/RunResultsFixture.h"

#include <QSignalSpy>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace veltrix::testing {
namespace {

using ui::CellState;
using ui::RunController;
using S = CellState::Status;

// A check that waits until the test opens it, then answers `report` or fails.
struct ScriptedCheck {
    // Guards `open` and `report`, which the test writes and the check reads while waiting on its
    // own thread.
    std::mutex mutex;
    // The `_any` variant is needed because plain `std::condition_variable` has no wait that takes
    // a stop token.
    std::condition_variable_any opened;
    // Stays true once released, so later checks answer at once with the last report given.
    bool open = false;
    std::optional<PreflightReport> report = PreflightReport{};  // nothing: the check fails
    // Atomic because tests read it without the mutex. It goes up before the wait, so a check that
    // is still held already counts.
    std::atomic<int> calls{0};

    // May be called more than once, before or during a check; the latest answer replaces the
    // earlier one.
    void release(std::optional<PreflightReport> answer) {
        std::lock_guard lock(mutex);
        report = std::move(answer);
        open = true;
        opened.notify_all();
    }
    // The returned function holds its own share of the script, so the script stays alive as long
    // as a check may still use it.
    static RunController::Check of(const std::shared_ptr<ScriptedCheck>& script) {
        return [script](const ProjectBundle&, const std::string&, const Cancellation& cancellation) {
            ++script->calls;
            std::unique_lock lock(script->mutex);
            std::stop_token token = cancellation.token();
            // Returns when the script opens or when a stop is requested. In the second case `open`
            // may still be false, so the cancellation is looked at before the report is read.
            script->opened.wait(lock, token, [&] { return script->open; });
            cancellation.check();
            if (!script->report) throw std::runtime_error("The manifest doesn't read.");
            return *script->report;
        };
    }
};

// Built from the cell and text alone, so two calls with the same arguments compare equal. The
// silencing test relies on that.
PreflightProblem problemOf(const Cell& cell, const char* text) {
    PreflightProblem problem;
    problem.check = PreflightCheck::placeholder;
    problem.capture = cell.id();
    problem.text = text;
    problem.sentence = std::string("Shows ") + text;
    return problem;
}

PreflightReport reportOf(std::vector<PreflightProblem> problems) {
    PreflightReport report;
    report.problems = std::move(problems);
    report.checked = 1;
    return report;
}

class RunControllerCheck : public RunResultsFixture {
protected:
    // The members declared further down already exist when this body runs, so `script` can be
    // handed to the check here.
    RunControllerCheck() {
        controller.check = ScriptedCheck::of(script);
        QObject::connect(&controller, &RunController::endingTold, &controller,
                         [this](const ui::RunEnding& ending, bool) { told.push_back(ending); });
    }
    // Runs before the base fixture is taken apart, so a check still waiting in the script is let
    // go and can't hold up the teardown.
    ~RunControllerCheck() override { script->release(std::nullopt); }

    // A run of `today` that ends captured; its finish hook offers a reward and refreshes.
    void runToday(CellRecord::Status status = CellRecord::Status::captured) {
        // The reward is held before the refresh starts the check, because that check's result
        // decides whether the reward is shown or dropped.
        controller.onFinished = [this] {
            controller.holdReward(ui::RunReward(1, {today}, 0, std::nullopt, std::nullopt,
                                                [](const Cell&) { return std::optional<std::filesystem::path>(); }));
            controller.refreshProblems("store", bundle);
        };
        CellRecord record = recordOf(today, status);
        // The engine sends a single finished record and returns, so the run ends by itself without
        // a cancel.
        controller.runEngine("store", {today}, bundle, {}, [record](const RunController::Sink& sink) {
            return [sink, record](const Cancellation&) { sink(eventAt(RunEvent::cellFinished(record))); };
        });
        // Waits for the run's end, not for the ending to be told; that may hang on the check,
        // which is what `waitForTold` is for.
        waitForEnd();
    }
    // True at once if enough endings have come already; otherwise it keeps the event loop running
    // so that they can arrive.
    bool waitForTold(std::size_t count) {
        return QTest::qWaitFor([&] { return told.size() >= count; }, 5000);
    }

    std::shared_ptr<ScriptedCheck> script = std::make_shared<ScriptedCheck>();
    std::vector<ui::RunEnding> told;
};

TEST_F(RunControllerCheck, ACheckThatFindsNothingTellsTheEndingThenAndShowsTheReward) {
    // An hour is far beyond the test's length, so an ending that gets told was released by the
    // check and not by the wait running out.
    controller.checkWait = std::chrono::hours(1);
    runToday();
    EXPECT_TRUE(controller.isChecking());
    // Gives an ending that was wrongly let go early the chance to arrive before the list is found
    // empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(controller.reward());

    script->release(reportOf({}));
    ASSERT_TRUE(waitForTold(1));
    EXPECT_FALSE(controller.isChecking());
    EXPECT_EQ(told[0], *controller.ending());
    ASSERT_TRUE(controller.reward());
    EXPECT_EQ(script->calls.load(), 1);
}

TEST_F(RunControllerCheck, ACheckThatFindsAProblemCountsItInTheEndingAndDropsTheReward) {
    controller.checkWait = std::chrono::hours(1);
    runToday();
    // Set up after the run and before the release, so it counts the report's change alone.
    QSignalSpy preflight(&controller, &RunController::preflightChanged);
    script->release(reportOf({problemOf(today, "Lorem")}));
    ASSERT_TRUE(waitForTold(1));
    EXPECT_EQ(stateOf(today).status(), S::needsReview);
    EXPECT_EQ(told[0].firstProblem, today.id());
    EXPECT_EQ(controller.standing().needsReview(), 1);
    EXPECT_EQ(controller.unreviewed(), std::set<std::string>{today.id()});
    EXPECT_FALSE(controller.reward());
    EXPECT_EQ(preflight.count(), 1);
    EXPECT_EQ(controller.runLog().preflight(), controller.preflight().problems);
}

TEST_F(RunControllerCheck, AFailingCheckTellsTheEndingAtOnceAndDropsTheReward) {
    controller.checkWait = std::chrono::hours(1);
    // Opened before the run with no report, so the check throws as soon as it starts.
    script->release(std::nullopt);
    runToday();
    ASSERT_TRUE(waitForTold(1));
    EXPECT_FALSE(controller.isChecking());
    EXPECT_FALSE(controller.reward());
    // Settling again must not bring back a reward that the failed check has dropped.
    controller.settle(true);
    EXPECT_FALSE(controller.reward());
    EXPECT_EQ(controller.preflight(), PreflightReport{});
}

TEST_F(RunControllerCheck, ASlowCheckLetsTheEndingGoUncheckedAndShowsTheRewardLater) {
    // The script stays closed, so here it is the 20 ms wait that lets the ending go.
    controller.checkWait = std::chrono::milliseconds(20);
    runToday();
    ASSERT_TRUE(waitForTold(1));
    EXPECT_TRUE(controller.isChecking());
    EXPECT_FALSE(controller.reward());

    QSignalSpy reward(&controller, &RunController::rewardChanged);
    script->release(reportOf({}));
    ASSERT_TRUE(reward.wait(5000));
    EXPECT_TRUE(controller.reward());
    // The late result releases the reward but doesn't tell the ending a second time.
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(RunControllerCheck, UnchangedInputsAreNotCheckedTwice) {
    script->release(reportOf({problemOf(today, "Lorem")}));
    writeManifest({saved(today)});
    reload();
    controller.refreshProblems("store", bundle);
    // The same inputs while the check is under way: nothing more.
    controller.refreshProblems("store", bundle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isChecking(); }, 5000));
    EXPECT_EQ(stateOf(today).status(), S::needsReview);

    QSignalSpy todayTold(&controller.box(today.id()), &ui::CellBox::stateChanged);
    // The check is over and its inputs are the same, so the refresh starts nothing and leaves the
    // box untouched, with its problem still shown.
    controller.refreshProblems("store", bundle);
    EXPECT_FALSE(controller.isChecking());
    EXPECT_EQ(todayTold.count(), 0);
    EXPECT_EQ(script->calls.load(), 1);

    // A changed setting is a new input.
    bundle.project.preflight = PreflightSettings{};
    bundle.project.preflight->deny = {"Lorem"};
    controller.refreshProblems("store", bundle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isChecking(); }, 5000));
    // Four refreshes led to two checks: one for the original inputs and one for the changed
    // setting.
    EXPECT_EQ(script->calls.load(), 2);
}

TEST_F(RunControllerCheck, TheTreeKeyFollowsSavedTreesInsideTheOutputFolderOnly) {
    script->release(reportOf({}));
    CellRecord inside = saved(today);
    inside.accessibilityTree = "_trees/today.accessibility.json";
    CellRecord outside = saved(garden);
    // A record may hold a path that climbs out of the output folder. Such a tree must not count
    // towards the key.
    outside.accessibilityTree = "../../outside.accessibility.json";
    touch(outputRoot() / *inside.accessibilityTree);
    touch(folder() / "outside.accessibility.json");
    writeManifest({inside, outside});
    reload();
    // Returns the number of checks so far, not of this refresh: 1 and again 1 means that the
    // second refresh ran none.
    const auto refreshed = [&] {
        controller.refreshProblems("store", bundle);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.isChecking(); }, 5000));
        return script->calls.load();
    };
    EXPECT_EQ(refreshed(), 1);
    // An hour ahead, so the new file time differs however coarse the file system's clock is.
    const auto later = std::filesystem::file_time_type::clock::now() + std::chrono::hours(1);
    std::filesystem::last_write_time(folder() / "outside.accessibility.json", later);
    EXPECT_EQ(refreshed(), 1);
    std::filesystem::last_write_time(outputRoot() / *inside.accessibilityTree, later);
    EXPECT_EQ(refreshed(), 2);
}

TEST_F(RunControllerCheck, RecordsThatChangeDuringTheCheckDropItsResult) {
    writeManifest({saved(today)});
    reload();
    controller.refreshProblems("store", bundle);
    // The script is still closed, so the picture goes and the records are read again while the
    // check is waiting.
    std::filesystem::remove(outputRoot() / (today.id() + ".png"));
    reload();
    QSignalSpy preflight(&controller, &RunController::preflightChanged);
    // The report was made for records that no longer hold, so its problem must reach neither the
    // controller nor the box.
    script->release(reportOf({problemOf(today, "Lorem")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isChecking(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(preflight.count(), 0);
    EXPECT_EQ(controller.preflight(), PreflightReport{});
    // The next refresh checks again.
    controller.refreshProblems("store", bundle);
    // Dropping the result also has to drop the memory of having checked, or these inputs would go
    // unchecked from then on.
    EXPECT_TRUE(controller.isChecking());
}

TEST_F(RunControllerCheck, AReportReachesOnlyCellsWithRecords) {
    writeManifest({saved(today)});
    reload();
    // Asking for the box creates it, so `garden` has a box without a record, while `boxless` has
    // no box at all.
    controller.box(garden.id());
    const Cell boxless = storeCell("nowhere", "en-US", "phone");
    controller.apply(reportOf({problemOf(garden, "a"), problemOf(boxless, "b"), problemOf(today, "c")}));
    EXPECT_TRUE(stateOf(garden).problems.empty());
    EXPECT_EQ(stateOf(today).problems.size(), 1u);
    // Applying a report must look boxes up without creating them; `box()` would add one for a cell
    // that isn't there.
    EXPECT_FALSE(controller.boxes().contains(boxless.id()));
    // The report and the log keep all three problems, even those that no box could take.
    EXPECT_EQ(controller.preflight().problems.size(), 3u);
    EXPECT_EQ(controller.runLog().preflight().size(), 3u);
}

TEST_F(RunControllerCheck, ALaterProblemWithdrawsTheReward) {
    controller.checkWait = std::chrono::hours(1);
    script->release(reportOf({}));
    runToday();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.reward().has_value(); }, 5000));
    controller.apply(reportOf({problemOf(today, "Lorem")}));
    EXPECT_FALSE(controller.reward());
}

TEST_F(RunControllerCheck, SilencingMovesTheMatchedProblemsToTheIgnoredOnes) {
    writeManifest({saved(today), saved(garden)});
    reload();
    PreflightReport report = reportOf({problemOf(today, "Lorem"), problemOf(garden, "Lorem"), problemOf(today, "X")});
    report.ignored = {problemOf(garden, "old")};
    controller.apply(report);

    QSignalSpy preflight(&controller, &RunController::preflightChanged);
    PreflightIgnore none;
    none.text = "Nothing";
    // Matches nothing, so the report stays as it is and nobody is told.
    controller.silence(none);
    EXPECT_EQ(preflight.count(), 0);

    PreflightIgnore lorem;
    lorem.text = "Lorem";
    // The rule names a text and no cell, so it matches on both `today` and `garden`. The matches
    // are added after the already ignored problem, in the report's order.
    controller.silence(lorem);
    EXPECT_EQ(preflight.count(), 1);
    EXPECT_EQ(controller.preflight().problems, std::vector<PreflightProblem>{problemOf(today, "X")});
    EXPECT_EQ(controller.preflight().ignored,
              (std::vector<PreflightProblem>{problemOf(garden, "old"), problemOf(today, "Lorem"),
                                             problemOf(garden, "Lorem")}));
    // `garden` had no other problem and returns to captured. `today` still has "X", which makes
    // the one cell left to review.
    EXPECT_EQ(stateOf(garden).status(), S::captured);
    EXPECT_EQ(controller.standing().needsReview(), 1);
}

TEST_F(RunControllerCheck, ARefreshDuringARunChecksNothingAndTheRunsStartForgetsTheKey) {
    script->release(reportOf({}));
    controller.refreshProblems("store", bundle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isChecking(); }, 5000));
    startHeldOpen({today});
    controller.refreshProblems("store", bundle);
    EXPECT_FALSE(controller.isChecking());
    // With a run under way the setup check must not take over the phase, which stays at Booting.
    controller.beginPreflight();
    EXPECT_TRUE(controller.phase().is<ui::RunPhase::Booting>());
    controller.cancel();
    waitForEnd();
    // The run's start cleared the key, though the inputs are the same.
    controller.checkWait = std::chrono::hours(1);
    controller.refreshProblems("store", bundle);
    EXPECT_TRUE(controller.isChecking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isChecking(); }, 5000));
    // The first refresh and the last one checked. The refresh during the run added none, and the
    // inputs were the same throughout.
    EXPECT_EQ(script->calls.load(), 2);
}

TEST_F(RunControllerCheck, TheSetupCheckTakesTheRewardDown) {
    controller.checkWait = std::chrono::hours(1);
    script->release(reportOf({}));
    runToday();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.reward().has_value(); }, 5000));
    controller.beginPreflight();
    EXPECT_TRUE(controller.phase().is<ui::RunPhase::Preflight>());
    EXPECT_FALSE(controller.reward());
    // No run is under way, so cancelling goes straight back to Idle without passing through
    // Stopping.
    controller.cancel();
    EXPECT_EQ(controller.phase(), ui::RunPhase{ui::RunPhase::Idle{}});
}

TEST_F(RunControllerCheck, ACellRenamedAfterTheRunIsFoundAgainByItsCaptureTime) {
    controller.checkWait = std::chrono::hours(1);
    // The script is never opened in this test, so the ending stays held until `settle` is called
    // below.
    runToday();
    // The frame got a new name: the old box lost its record, the new one has it, 1 ms later.
    const Cell renamed = storeCell("tonight", "en-US", "phone");
    CellRecord moved = recordOf(renamed, CellRecord::Status::captured);
    // Read from the old box before it is emptied. The one millisecond means that the match has to
    // allow a small difference in time.
    moved.capturedAt = stateOf(today).record->capturedAt.addMSecs(1);
    controller.box(today.id()).setState(CellState());
    CellState found(S::captured, std::nullopt, moved, std::nullopt, std::nullopt, std::nullopt);
    found.problems = {problemOf(renamed, "Lorem")};
    controller.box(renamed.id()).setState(found);
    controller.settle(true);
    ASSERT_EQ(told.size(), 1u);
    // The run's target was `today`, but the ending names the new cell, the one that now carries
    // the record and its problem.
    EXPECT_EQ(told[0].firstProblem, renamed.id());
}

}  // namespace
}  // namespace veltrix::testing
