// Running a set with scripted engines: starting and refusing, the engine's
// own thread and the process-wide count, the end of a run, stopping, and the
// ending held for the post-run check.

#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Core/DefaultsStore.h"
#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace veltrix::testing {
namespace {

using ui::CellState;
using ui::RunController;
using ui::RunPhase;
using ui::RunProblem;
using Update = ui::RunUpdate;

// Runs sets through the controller with scripted engines or the held-open one and checks the
// phase, cells, log, error and ending that each run leaves. A scripted engine sends its updates
// through the sink from its own thread and then runs a closure, which may throw to play an engine
// failure. The controller works on the test's thread, so the tests wait for the end of the run
// before they read results. The ending and reward are held after that until a check settles, its
// wait runs out or a new run starts. The last two tests need no run: they cover the reading order
// and the application's own runner.
class RunControllerRun : public RunControllerFixture {
protected:
    // An engine that reports `script` from its own thread, then ends as `end` does.
    static RunController::MakeEngine scripted(std::vector<Update> script, std::function<void()> end = {}) {
        // The outer function is called with the sink and returns the engine. The engine copies the
        // script, closure and sink, so it owns what it needs on its own thread.
        return [script = std::move(script), end = std::move(end)](RunController::Sink sink) -> RunController::Engine {
            return [script, end, sink](const Cancellation&) {
                for (const Update& update : script) sink(update);
                // Comes after the last update, so a throw here finds everything before it already
                // reported. The engine ignores its cancellation and ends only by itself.
                if (end) end();
            };
        };
    }
    // Waits for the run to end before returning, which lets the closure capture the test's locals
    // by reference.
    void runScripted(const std::vector<Cell>& run, std::vector<Update> script, std::function<void()> end = {}) {
        controller.runEngine(
            "store", run, bundle, [this](int captured) { completed.push_back(captured); },
            scripted(std::move(script), std::move(end)));
        waitForEnd();
    }
    // The captured count given to the completion call, one entry for each run that ended.
    std::vector<int> completed;
};

// The project has no set "store": its cells are the ones given.
TEST_F(RunControllerRun, AFinishedRunSettlesItsCellsAndEnds) {
    // Garden starts with a failed record and a message from earlier. The run includes it but its
    // script never reaches it.
    controller.box(garden.id())
        .setState(CellState(CellState::Status::failed, "old", recordOf(garden, CellRecord::Status::failed),
                            std::nullopt, std::nullopt, std::nullopt));
    QSignalSpy started(&controller, &RunController::runStarted);
    // Written on the engine's thread and read on the test's, hence the atomics.
    std::atomic<std::thread::id> engineThread;
    std::atomic<int> enginesDuring{0};
    runScripted({today, garden},
                {eventAt(RunEvent::cellStarted(today)),
                 eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured)))},
                [&] {
                    // Takes the thread and the engine count while the engine is still running;
                    // once the run is over the count is back to zero.
                    engineThread = std::this_thread::get_id();
                    enginesDuring = RunController::engines();
                    now = now.addMSecs(65'900);  // read by the end of the run
                });

    EXPECT_NE(engineThread.load(), std::this_thread::get_id());
    EXPECT_GE(enginesDuring.load(), 1);
    EXPECT_EQ(RunController::engines(), 0);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(completed, std::vector<int>{1});
    // One of two cells was captured, and 65,900 milliseconds are given as 65 whole seconds.
    EXPECT_EQ(controller.phase(), (RunPhase{RunPhase::Finished{1, 2, 65}}));
    EXPECT_EQ(stateOf(today).status(), CellState::Status::captured);
    // Never reached: back to what its record says, without the old message.
    EXPECT_EQ(stateOf(garden).status(), CellState::Status::failed);
    EXPECT_FALSE(stateOf(garden).message);
    EXPECT_TRUE(controller.claimed().empty());
    // The end of the run also gives the simulator back, or the next run on it would be refused.
    EXPECT_FALSE(claims.holder(bundle.project.devices["phone"]));
    EXPECT_FALSE(controller.currentCell());
    ASSERT_TRUE(controller.ending());
    EXPECT_EQ(controller.ending()->seconds, 65);
    EXPECT_EQ(controller.runCells(), (std::vector<Cell>{today, garden}));
}

// The cells a run captures and the cells it lists are different things: the target count is 1, the
// list is the set's two.
TEST_F(RunControllerRun, ARunOfOneCellListsTheWholeSetInReadingOrder) {
    std::vector<Cell> all;
    auto& set = bundle.project.sets["store"];
    // Two frames with one locale, device and appearance each give two cells.
    set.frames = {today.frame, garden.frame};
    set.locales = {"en-US"};
    set.devices = {"phone"};
    set.appearances = {Appearance::light};
    all = bundle.project.cells("store", {});
    ASSERT_EQ(all.size(), 2u);
    runScripted({all[1]}, {});
    EXPECT_EQ(controller.targetCount(), 1);
    EXPECT_EQ(controller.runCells(), all);
    // The test's clock never moves, so the run took no time.
    EXPECT_EQ(controller.ending()->seconds, 0);
}

// The engine is held open, so the phase can be seen between the request to stop and the engine's
// return.
TEST_F(RunControllerRun, AStopEndsStoppedWithWhatWasCaptured) {
    startHeldOpen({today, garden});
    controller.apply({eventAt(RunEvent::cellStarted(today)),
                      eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured))),
                      eventAt(RunEvent::cellStarted(garden))});
    // Wakes the engine from its sleep, but the run ends only once the engine has returned.
    controller.cancel();
    EXPECT_EQ(controller.phase(), RunPhase{RunPhase::Stopping{}});
    waitForEnd();
    EXPECT_EQ(controller.phase(), (RunPhase{RunPhase::Stopped{1, 2}}));
    EXPECT_EQ(controller.runLog().plainLines().back(), "Cancelled.");
    // A stop is the user's choice and leaves no error, only the log line.
    EXPECT_FALSE(controller.runError());
    // Garden had started but has no record from before, so it goes back to none.
    EXPECT_EQ(stateOf(garden).status(), CellState::Status::none);
    // The groups are an ordered map, so the last entry is the group of the cell that was cut off.
    const ui::RunLog::Group& last = controller.runLog().groups().rbegin()->second;
    EXPECT_EQ(last.cellID, garden.id());
    EXPECT_TRUE(last.didNotFinish);
    EXPECT_EQ(std::get<ui::RunEnding::Stopped>(controller.ending()->outcome), ui::RunEnding::Stopped{});
}

// With the only cell already done there was nothing left to stop, so the run counts as finished
// and not stopped.
TEST_F(RunControllerRun, AStopAfterTheLastCellEndsFinished) {
    startHeldOpen({today});
    controller.apply(eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured))));
    controller.cancel();
    waitForEnd();
    EXPECT_TRUE(controller.phase().is<RunPhase::Finished>());
}

// A file-system error the engine lets through is one sentence in the run's
// error and log, naming the file in the way.
TEST_F(RunControllerRun, AFileSystemErrorOfTheEngineIsOneSentence) {
    QTemporaryDir dir;
    // A plain file takes the place of the capture folder, so creating a folder beneath it throws a
    // file-system error.
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "captures";
    QFile blocker(QString::fromStdString(file.string()));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    runScripted({today}, {}, [&] { std::filesystem::create_directories(file / ".lumeno"); });
    // The sentence needs both paths: the folder that was wanted and the file that blocks it.
    const std::string sentence =
        "Couldn't make the folder " + (file / ".lumeno").string() + ": " + file.string() + " is a file, not a folder.";
    EXPECT_EQ(controller.runError(), sentence);
    EXPECT_EQ(controller.runLog().plainLines().back(), sentence);
}

// A lock file the system refuses is said in words; its path and the system's
// own words wait behind the details.
TEST_F(RunControllerRun, ARefusedLockFileIsSaidInWordsWithThePathInTheDetails) {
    const std::string lock = "/work/captures/.lumeno/run-a.lock";
    // Nothing touches the disk; the error is thrown by hand. The standard library joins its text
    // and the system's words with a colon, which is the form expected in the details.
    runScripted({today}, {},
                [&] { throw std::system_error(EROFS, std::generic_category(), "Could not open " + lock); });
    ASSERT_TRUE(controller.runError());
    EXPECT_EQ(*controller.runError(), "The run couldn't use the capture folder. The disk can only be read.");
    EXPECT_EQ(controller.runErrorDetails(), "Could not open " + lock + ": Read-only file system");
    EXPECT_EQ(controller.runLog().plainLines().back(), *controller.runError());
}

TEST_F(RunControllerRun, AnEngineFailureIsTheRunsErrorAfterEverythingBeforeIt) {
    // One line is logged before the throw, so the log holds two lines with the error last.
    runScripted({today}, {Update::log("\u2192 Booting", now)},
                [] { throw VeltrixError(VeltrixError::ProjectNotFound{"/nowhere"}); });
    ASSERT_TRUE(controller.runError());
    EXPECT_EQ(*controller.runError(), VeltrixError(VeltrixError::ProjectNotFound{"/nowhere"}).description());
    EXPECT_EQ(controller.runProblem(), RunProblem::didNotStart);
    EXPECT_EQ(controller.runLog().plainLines().size(), 2u);
    EXPECT_EQ(controller.runLog().plainLines().back(), *controller.runError());
    // The phase still says finished, with none of one captured; it is the ending's outcome that
    // tells the failure.
    EXPECT_EQ(controller.phase(), (RunPhase{RunPhase::Finished{0, 1, 0}}));
    EXPECT_EQ(controller.ending()->outcome, ui::RunEnding::Outcome{RunProblem::didNotStart});
    // A failed run calls its completion too, with a count of zero.
    EXPECT_EQ(completed, std::vector<int>{0});
}

// A refused run must not start, queue its cells or call its completion.
TEST_F(RunControllerRun, RefusedRunsChangeNothingButTheError) {
    // No cells: nothing at all.
    QSignalSpy anything(&controller, &RunController::runErrorChanged);
    // An empty list returns before anything else, so not even the error signal is sent.
    controller.runEngine("store", {}, bundle, {}, scripted({}));
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(anything.count(), 0);

    // A false result means the claim was granted. The phone is now held under this text, which the
    // refusal below repeats.
    ASSERT_FALSE(claims.claim({bundle.project.devices["phone"]}, "other is running"));
    bool called = false;
    controller.runEngine(
        "store", {today}, bundle, [&](int) { called = true; }, scripted({}));
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(controller.phase(), RunPhase{RunPhase::Idle{}});
    EXPECT_EQ(controller.runError(), "A simulator this needs is in use: other is running.");
    EXPECT_EQ(controller.runProblem(), RunProblem::didNotStart);
    EXPECT_EQ(stateOf(today).result, CellState::Status::none);
    // Delivers calls that are still queued, so a late completion would be caught by the next line.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

// The second call names one cell more, so a target count of 1 shows that the first run was left as
// it was.
TEST_F(RunControllerRun, ASecondRunWhileOneGoesIsIgnored) {
    startHeldOpen({today});
    controller.runEngine("store", {today, garden}, bundle, {}, scripted({}));
    EXPECT_EQ(controller.targetCount(), 1);
    EXPECT_EQ(stateOf(garden).result, CellState::Status::none);
}

// Goes through the three ways a held ending is told: the wait runs out, the check settles, or a
// new run starts.
TEST_F(RunControllerRun, TheEndingIsToldAfterTheCheckOrItsWait) {
    controller.checkWait = std::chrono::milliseconds(20);
    controller.isAppActive = [] { return true; };
    std::vector<std::pair<std::string, bool>> told;
    QObject::connect(&controller, &RunController::endingTold, &controller,
                     [&](const ui::RunEnding& ending, bool inFront) { told.emplace_back(ending.summary, inFront); });
    runScripted({today}, {eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured)))});
    // The run is over but its ending is still held, because no check has settled.
    EXPECT_TRUE(told.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.empty(); }, 5000));
    EXPECT_EQ(told[0], std::make_pair(controller.ending()->summary, true));

    // A check that settles first tells it at once, and lets the reward through.
    controller.checkWait = std::chrono::hours(1);
    // The reward is handed over as the run finishes but stays out of sight until the check passes.
    // The hour's wait keeps the timer from telling the ending first.
    controller.onFinished = [&] {
        controller.holdReward(ui::RunReward(1, {today}, 0, std::nullopt, std::nullopt,
                                            [](const Cell&) { return std::optional<std::filesystem::path>(); }));
    };
    runScripted({today}, {eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured)))});
    EXPECT_FALSE(controller.reward());
    controller.settle(true);
    // No events run between the call and this line, so settling tells the ending directly.
    EXPECT_EQ(told.size(), 2u);
    ASSERT_TRUE(controller.reward());
    EXPECT_EQ(controller.reward()->title(), "All 1 captured");

    // A new run tells a held ending at once, unchecked, and takes the reward down.
    runScripted({today}, {});
    // The run before has ended and its ending is held for up to an hour. Starting this one tells
    // it inside the call, so the count is 3 before any wait.
    controller.runEngine("store", {today}, bundle, {}, scripted({}));
    EXPECT_EQ(told.size(), 3u);
    EXPECT_FALSE(controller.reward());
    waitForEnd();
}

// A check that fails discards the held reward for good; it does not just put it off.
TEST_F(RunControllerRun, ACheckThatFailsDropsTheReward) {
    controller.onFinished = [&] {
        controller.holdReward(ui::RunReward(1, {today}, 0, std::nullopt, std::nullopt,
                                            [](const Cell&) { return std::optional<std::filesystem::path>(); }));
    };
    runScripted({today}, {eventAt(RunEvent::cellFinished(recordOf(today, CellRecord::Status::captured)))});
    controller.settle(false);
    EXPECT_FALSE(controller.reward());
    // A later success has nothing left to show.
    controller.settle(true);
    EXPECT_FALSE(controller.reward());
}

TEST(RunControllerReadingOrder, RowsByFrameThenTheGridsColumns) {
    // Gives row today as c, f, b and row garden as a, d. The frame "other" is not in the order
    // given, so e comes last.
    const Cell a = storeCell("garden", "de", "phone");
    const Cell b = storeCell("today", "en", "tablet");
    const Cell c = storeCell("today", "de", "phone");
    const Cell d = storeCell("garden", "en", "tablet");
    const Cell e = storeCell("other", "en", "phone");
    const Cell f = storeCell("today", "de", "phone", Appearance::dark);
    // Columns as first seen, one device's together: de/phone, de/phone/dark, en/tablet.
    EXPECT_EQ(RunController::readingOrder({a, b, c, d, e, f}, {"today", "garden"}),
              (std::vector<Cell>{c, f, b, a, d, e}));
    EXPECT_EQ(RunController::readingOrder({}, {"today"}), std::vector<Cell>{});
}

TEST(RunControllerRunner, TheApplicationsRunnerReportsThroughTheSinkAndKeepsNoMacAwake) {
    QTemporaryDir config;
    // Replaces the process-wide defaults with a store in a temporary folder, so the settings of
    // whoever runs the tests don't decide the outcome.
    ui::UserDefaults::setStandard(
        std::make_unique<ui::UserDefaults>(DefaultsStore("runner.test", config.path().toStdString())));
    std::vector<Update> sunk;
    const auto sink = [&](Update update) { sunk.push_back(std::move(update)); };

    CaptureRunner runner = RunController::defaultRunner(ProjectBundle{}, sink);
    EXPECT_FALSE(runner.keepsMacAwake);
    // With no setting stored, what the runner boots is kept booted.
    EXPECT_FALSE(runner.shutsDownWhatItBoots);
    // The callbacks are called by hand and no capture runs. Each must arrive in the sink as its
    // own kind of update, in order.
    runner.log("\u2192 Booting");
    runner.onEvent(RunEvent::cellAbandoned(storeCell("today", "en", "phone")));
    ASSERT_EQ(sunk.size(), 2u);
    EXPECT_EQ(std::get<Update::Log>(sunk[0].value).line, "\u2192 Booting");
    EXPECT_TRUE(std::holds_alternative<Update::Event>(sunk[1].value));

    // The setting is read when a runner is made, so the change is checked on a new one.
    ui::UserDefaults::standard().set(ui::AppSettings::keepBootedKey, DefaultsValue(false));
    EXPECT_TRUE(RunController::defaultRunner(ProjectBundle{}, sink).shutsDownWhatItBoots);
}

}  // namespace
}  // namespace veltrix::testing
