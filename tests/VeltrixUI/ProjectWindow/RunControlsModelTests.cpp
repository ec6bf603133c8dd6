// The toolbar's run controls as values of the window: the run button's rules,
// the pill's line by phase and its summary's inputs, the popover's rows, and
// what the window's activation does to a finished run.

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectWindow/RunButton.h"
#include "VeltrixUI/ProjectWindow/RunPill.h"
#include "VeltrixUI/ProjectWindow/RunPopover.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"

#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Facts = RunButton::Facts;
using IndicatorKind = RunPill::Indicator::Kind;
using veltrix::testing::eventAt;

// A recording of the flow that is never started.
std::shared_ptr<RecorderModel> recordingOf(ProjectStore& store, const std::string& flow) {
    // An empty cell is enough because no engine is started; the tests set the phases they need by
    // hand.
    return std::make_shared<RecorderModel>(store, flow, Cell{}, *store.bundle());
}

TEST(RunButton, TheFirstMatchingRuleEnablesItAndAnotherNamesWhyNot) {
    const std::string blocked = "Save first: a's captures move to their new names when you save.";
    struct Case {
        const char* what;
        Facts facts;
        RunButton::Mode mode;
        bool enabled;
        QString help;
    };
    // Several rows set more than one fact to pin down which wins. A running set keeps its Stop
    // enabled though a rename waits, a recording is named before another run, and a set's own
    // setup check is not reported as another set running.
    const Case cases[] = {
        {"no set routed", {}, RunButton::Mode::run, false, ""},
        {"stopping",
         {.hasRun = true, .isRunning = true, .isStopping = true, .anyRunActive = true},
         RunButton::Mode::stop,
         false,
         ""},
        {"running",
         {.hasRun = true, .isRunning = true, .anyRunActive = true, .runBlocked = blocked},
         RunButton::Mode::stop,
         true,
         ""},
        {"another set runs",
         {.hasRun = true, .anyRunActive = true},
         RunButton::Mode::run,
         false,
         "Another set in this project is running"},
        {"its own setup check",
         {.hasRun = true, .isOwnPreflight = true, .anyRunActive = true},
         RunButton::Mode::run,
         false,
         ""},
        {"its own setup check, a rename waits",
         {.hasRun = true, .isOwnPreflight = true, .anyRunActive = true, .runBlocked = blocked},
         RunButton::Mode::run,
         false,
         QString::fromStdString(blocked)},
        {"a recording, and another run",
         {.hasRun = true, .anyRunActive = true, .recording = true},
         RunButton::Mode::run,
         false,
         "A flow is being recorded"},
        {"a recording", {.hasRun = true, .recording = true}, RunButton::Mode::run, false, "A flow is being recorded"},
        {"a rename waits",
         {.hasRun = true, .runBlocked = blocked},
         RunButton::Mode::run,
         false,
         QString::fromStdString(blocked)},
        {"ready", {.hasRun = true}, RunButton::Mode::run, true, ""},
    };
    for (const Case& c : cases) {
        const RunButton button = RunButton::of(c.facts);
        EXPECT_EQ(button.mode, c.mode) << c.what;
        EXPECT_EQ(button.enabled, c.enabled) << c.what;
        EXPECT_EQ(button.help, c.help) << c.what;
        // Title and symbol follow from the mode alone, so the rows don't list them.
        EXPECT_EQ(button.title, c.mode == RunButton::Mode::stop ? "Stop" : "Run") << c.what;
        EXPECT_EQ(button.symbol, c.mode == RunButton::Mode::stop ? "stop.fill" : "play.fill") << c.what;
    }
}

// Routes set "a" and works on that set's controller. Tests either hold a real run open or write
// phases and cell states directly, then read the button, pill or popover as plain values.
class RunControlsModel : public WindowFixture {
protected:
    RunControlsModel() { model->setRoute(ContentRoute::set("a")); }
    ~RunControlsModel() override {
        // A held-open run is still active when its test ends, so it is cancelled here and waited
        // for, as cancelling takes effect later. This runs before the base fixture's destructor,
        // while the model and store still exist.
        if (RunController* run = model->run(); run && run->isRunning()) {
            run->cancel();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !run->isRunning(); }, 10000));
        }
    }
    // Dereferences without a check, so a set must be routed when it is called.
    RunController& run() { return *model->run(); }
    // Leaves the run active until it is cancelled. A failed assertion here returns from this
    // helper only, not from the test that called it.
    void holdOpen() {
        run().runEngine("a", model->cells(), *store->bundle(), {}, &veltrix::testing::heldOpenEngine);
        ASSERT_TRUE(run().isRunning());
    }
    // The second is an offset from a fixed base, so captures can be put in order: 60 gives
    // 1'700'000'060.
    CellRecord captured(const Cell& cell, int second) {
        CellRecord record = veltrix::testing::recordOf(cell, CellRecord::Status::captured);
        record.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + second);
        return record;
    }
    // Writes the state straight into the run's box for the cell, with no engine or event involved.
    void give(const Cell& cell, const CellRecord& record) {
        CellState state(CellState::Status::captured, std::nullopt, record, std::nullopt, std::nullopt, std::nullopt);
        run().box(cell.id()).setState(state);
    }
};

TEST_F(RunControlsModel, TheButtonReadsTheWindowTheStoreAndTheRun) {
    EXPECT_EQ(RunButton::facts(runsOf(*store), *model), Facts{.hasRun = true});
    // The other set's run must show as activity in the project, not as this set running.
    store->beginRun("b", store->project()->cells("b", {}));
    EXPECT_EQ(RunButton::facts(runsOf(*store), *model), (Facts{.hasRun = true, .anyRunActive = true}));
    // Ends b's run so that the next comparison sees the recording alone.
    store->stopAllRuns();
    store->setRecorder(recordingOf(*store, "main"));
    EXPECT_EQ(RunButton::facts(runsOf(*store), *model), (Facts{.hasRun = true, .recording = true}));
    // The recording is still on the store; only the route changes, and with no set routed there is
    // no run to speak of.
    model->setRoute(ContentRoute::flow("main"));
    EXPECT_FALSE(RunButton::facts(runsOf(*store), *model).hasRun);
}

TEST_F(RunControlsModel, StopStopsTheRecordingFirstThenTheActiveRun) {
    holdOpen();
    auto recorder = recordingOf(*store, "main");
    // Puts the recording in the middle of its replay, at the same time as the held-open run, so
    // that Stop has two things to choose from.
    recorder->setPhase({RecorderModel::Phase::Replaying{1}});
    store->setRecorder(recorder);
    RunButton::press(*model, RunButton::Mode::stop);
    EXPECT_TRUE(recorder->stopRequested());
    EXPECT_TRUE(run().isRunning());
    EXPECT_FALSE(run().phase().is<RunPhase::Stopping>());
    // Takes the recorder away by hand, since this one has no engine to finish it. The same press
    // now falls through to the run.
    store->setRecorder(nullptr);
    RunButton::press(*model, RunButton::Mode::stop);
    EXPECT_TRUE(run().phase().is<RunPhase::Stopping>());
}

TEST_F(RunControlsModel, ThePillSaysWhatThePhaseDoes) {
    struct Case {
        const char* what;
        RunPhase phase;
        QString text;
    };
    const Case cases[] = {
        {"booting a named simulator", {RunPhase::Booting{"iPhone 16"}}, "Booting iPhone 16\u2026"},
        {"booting before the device is known", {RunPhase::Booting{}}, "Booting simulator\u2026"},
        {"checking the setup", {RunPhase::Preflight{}}, "Checking setup\u2026"},
        {"stopping", {RunPhase::Stopping{}}, "Stopping after this step\u2026"},
    };
    for (const Case& c : cases) {
        // Setting the phase directly shows each line without an engine, and independently of the
        // row before.
        run().setPhase(c.phase);
        const auto line = RunPill::of(*model, *model, filesOf(*store));
        ASSERT_TRUE(line) << c.what;
        EXPECT_EQ(line->indicator.kind, IndicatorKind::spinner) << c.what;
        EXPECT_EQ(line->message.text, c.text) << c.what;
        EXPECT_FALSE(line->message.secondary) << c.what;
        EXPECT_FALSE(line->message.progress) << c.what;
    }
    // Capturing with nothing targeted still has a bar, of one.
    run().setPhase({RunPhase::Capturing{}});
    auto line = RunPill::of(*model, *model, filesOf(*store));
    EXPECT_EQ(line->message.counts, "0 of 0 done");
    // The text says 0 of 0, but the bar's total is raised to 1 so that it never has an empty
    // range.
    EXPECT_EQ(line->message.progress, (std::pair{0, 1}));
    EXPECT_FALSE(line->message.frame);

    // Between runs: the standing, in the secondary colour, led by its status's symbol when it has one.
    run().setPhase({});
    // The default phase is the idle one, and none of the cells has a capture yet.
    line = RunPill::of(*model, *model, filesOf(*store));
    EXPECT_EQ(line->indicator.kind, IndicatorKind::none);
    EXPECT_EQ(line->message.text, "Not captured yet");
    EXPECT_TRUE(line->message.secondary);
    run().setPhase({RunPhase::Finished{2, 2, 65}});
    // The summary is made from the cells' counts as well as the phase, so the captures have to be
    // there too. The phase's 65 seconds read as 1 min 5 s.
    for (const Cell& cell : model->cells()) give(cell, captured(cell, 0));
    line = RunPill::of(*model, *model, filesOf(*store));
    EXPECT_EQ(line->message.text, "All 2 captured \u00B7 1 min 5 s");
    EXPECT_EQ(line->indicator,
              (RunPill::Indicator{IndicatorKind::symbol, "checkmark.circle.fill", PaletteColor::statusCaptured}));
    run().setPhase({RunPhase::Stopped{1, 2}});
    // The captures are still in place, yet a run stopped at 1 of 2 gets no checkmark.
    EXPECT_EQ(RunPill::of(*model, *model, filesOf(*store))->indicator.kind, IndicatorKind::none);

    model->setRoute(ContentRoute::flow("main"));
    EXPECT_FALSE(RunPill::of(*model, *model, filesOf(*store)));
}

TEST_F(RunControlsModel, CapturingShowsTheCellAndTheCountsWithItsBar) {
    holdOpen();
    const std::vector<Cell> cells = model->cells();
    // One cell runs through to its end and the second only starts. That gives 1 of 2 done, with
    // frame and device taken from the cell still running.
    run().apply(eventAt(RunEvent::cellStarted(cells[0])));
    run().apply(eventAt(RunEvent::cellFinished(captured(cells[0], 0))));
    run().apply(eventAt(RunEvent::cellStarted(cells[1])));
    const auto line = RunPill::of(*model, *model, filesOf(*store));
    EXPECT_EQ(line->indicator.kind, IndicatorKind::spinner);
    EXPECT_EQ(line->message.frame, "list");
    EXPECT_EQ(line->message.device, "phone");
    EXPECT_EQ(line->message.counts, "1 of 2 done");
    EXPECT_EQ(line->message.progress, (std::pair{1, 2}));
}

TEST_F(RunControlsModel, TheSummaryTakesTheNewestCaptureAndLetsUnreadableResultsOutrankThem) {
    const std::vector<Cell> cells = model->cells();
    // The two captures are 60 and 3600 seconds after the base, so the later one, 1'700'003'600, is
    // the time the summary must carry.
    give(cells[0], captured(cells[0], 60));
    give(cells[1], captured(cells[1], 3600));
    const CaptureCounts counts = run().counts(cells);
    EXPECT_EQ(*RunPill::summary(*model, *model, filesOf(*store)),
              RunPillSummary(RunPhase{}, counts, QDateTime::fromSecsSinceEpoch(1'700'003'600), std::nullopt, false));

    // A manifest that cannot be read: its error wins though every capture is there.
    writeFile("captures/a/manifest.json", "{ not json");
    // Loading is what meets the broken manifest and sets the problem asserted next.
    run().load("a", *store->bundle(), {});
    ASSERT_EQ(run().runProblem(), RunProblem::unreadableResults);
    // Given again after the load, so that both cells are captured whatever the load left in their
    // boxes. Otherwise a missing capture could explain the failed status.
    give(cells[0], captured(cells[0], 60));
    give(cells[1], captured(cells[1], 3600));
    const auto summary = RunPill::summary(*model, *model, filesOf(*store));
    EXPECT_EQ(summary->status, CellState::Status::failed);
    EXPECT_EQ(summary->text, *run().runErrorAlone());
}

TEST_F(RunControlsModel, ThePopoverSaysNoRunYetUntilTheLogHasLines) {
    RunPopover rows = RunPopover::of(*model, run());
    // Fields not named keep their defaults: no device, frame or activity, and no Stop.
    EXPECT_EQ(rows, (RunPopover{.noRunYet = true, .logTitle = "Show Log", .logEnabled = true}));

    holdOpen();
    const Cell cell = model->cells()[0];
    // The events are applied by hand, in the order a run sends them: device, cell, then step. The
    // step's index counts from 0, so index 0 of 2 reads as "Step 1 of 2".
    run().apply(eventAt(RunEvent::deviceStarted("phone", {"u1", "iPhone", "Booted", "iOS 18.2", {}})));
    run().apply(eventAt(RunEvent::cellStarted(cell)));
    run().apply(eventAt(RunEvent::flowStep(cell, 0, 2, "Tap \u201cGarden\u201d")));
    // Only changes the title to "Hide Log"; the rows above it come from the run.
    model->setRunLogShown(true);
    rows = RunPopover::of(*model, run());
    EXPECT_EQ(rows, (RunPopover{.device = "phone: iPhone",
                                .frame = "home",
                                .activity = "Step 1 of 2 \u00B7 Tap \u201cGarden\u201d",
                                .logTitle = "Hide Log",
                                .logEnabled = true,
                                .showsStop = true,
                                .stopEnabled = true}));
    run().cancel();
    // Read straight after cancel(), before the run has ended: a second Stop must not be possible
    // meanwhile.
    EXPECT_FALSE(RunPopover::of(*model, run()).stopEnabled);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run().isRunning(); }, 10000));
    // The log has its lines now, run or no run.
    rows = RunPopover::of(*model, run());
    // The log outlives the run, so the popover doesn't fall back to its first state; only Stop
    // goes.
    EXPECT_FALSE(rows.noRunYet);
    EXPECT_FALSE(rows.showsStop);
    // Over a capture's viewer the pane cannot be toggled.
    model->setPath({DetailPage::capture({cell.id()})});
    // The route is still the set; the page pushed on top of it is what disables the toggle.
    EXPECT_FALSE(RunPopover::of(*model, run()).logEnabled);
}

TEST_F(RunControlsModel, ActivationTurnsAFinishedRunIdleAndKeepsEveryOtherPhase) {
    struct Case {
        RunPhase before;
        RunPhase after;
    };
    // A finished run becomes idle, while a stopped one keeps its 1 of 2, so coming back to the
    // window doesn't hide that it was cut short. An idle run stays idle.
    const Case cases[] = {
        {{RunPhase::Finished{2, 2, 10}}, {}},
        {{RunPhase::Stopped{1, 2}}, {RunPhase::Stopped{1, 2}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        run().setPhase(c.before);
        // Called directly, so the test doesn't depend on the desktop giving a window focus.
        activated(*model);
        EXPECT_EQ(run().phase(), c.after);
    }
}

TEST_F(RunControlsModel, TheRecordingCapsuleTakesThePillsPlaceOverItsFlow) {
    auto recorder = recordingOf(*store, "main");
    store->setRecorder(recorder);
    EXPECT_EQ(model->recordingHere(), nullptr);  // a set is routed
    model->setRoute(ContentRoute::flow("main"));
    // Compared by address: it must be the very recorder held by the store.
    ASSERT_EQ(model->recordingHere(), recorder.get());
    using Phase = RecorderModel::Phase;
    struct Case {
        Phase phase;
        RunPill::Indicator indicator;
    };
    // The three phases at work show a spinner. Failed and Ready share a colour and differ only by
    // symbol, so the symbol has to be compared too.
    const Case cases[] = {
        {{Phase::Preparing{"Starting\u2026"}}, {IndicatorKind::spinner}},
        {{Phase::Replaying{2}}, {IndicatorKind::spinner}},
        {{Phase::FindingLink{}}, {IndicatorKind::spinner}},
        {{Phase::Failed{"Gone."}}, {IndicatorKind::symbol, "xmark.octagon.fill", PaletteColor::statusFailed}},
        {{Phase::Ready{}}, {IndicatorKind::symbol, "record.circle", PaletteColor::statusFailed}},
    };
    for (const Case& c : cases) {
        recorder->setPhase(c.phase);
        const RunPill::Line line = RunPill::recording(*recorder);
        EXPECT_EQ(line.indicator, c.indicator);
        // The expected text comes from the recorder itself, so this checks that the capsule passes
        // the status on unchanged, not how it is worded.
        EXPECT_EQ(line.message.text, QString::fromStdString(recorder->status()));
    }
    // The recorder is still on the store, but it records "main", so another flow's page shows no
    // capsule.
    model->setRoute(ContentRoute::flow("other"));
    EXPECT_EQ(model->recordingHere(), nullptr);
}

}  // namespace
}  // namespace veltrix::ui::testing
