// The window's run, recording and simulator commands over a store whose
// setup check waits while the test holds its tool runner, so a begun run
// stays in its check until the test stops it.

#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/VeltrixUI/ProjectWindow/CommandFixture.h"

#include <QCoreApplication>
#include "VeltrixUI/Support/WorkPools.h"

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Route = ContentRoute;
using Command = std::function<void(ProjectWindowModel&)>;

// The window must show this text word for word. It is compared with the save error once the
// sample's frame has been replaced.
const std::string sampleMissing =
    "The sample's Today screen in English on iphone-6.9 is missing. Open the capture set to choose another screen.";

// The sample's set beside a and b, on a slot of its own.
Project withSample() {
    Project p = sampleProject();
    p.devices["iphone-6.9"].simulator = "iPhone 16 Pro Max";
    CaptureSet set = setOf({frame("today")});
    set.devices = {"iphone-6.9"};
    p.sets["app-store"] = set;
    return p;
}

// The constructor writes the project before reopening, so the store loads it from disk, and then
// holds the tool runner. A begun run therefore stays active, and tests can tell from the store
// alone whether a command got past the gate.
class WindowRunning : public CommandFixture {
protected:
    WindowRunning() {
        write(withSample());
        reopen();
        runner->hold();
    }
    // The order matters. Runs are stopped before the runner is released, so no check goes on into
    // captures. Then the pools finish, and the events they posted are delivered while the
    // inherited store and model still exist.
    ~WindowRunning() override {
        store->stopAllRuns();
        runner->release();
        WorkPools::waitForDone();
        QCoreApplication::processEvents();
    }
    // Whether the command began a run (which then waits in its setup check).
    bool begins(const Command& command) {
        // The answer is read straight after the command, so a run counts only if it has begun by
        // the time the command returns. No run may be active beforehand, or it would be taken for
        // the command's own. None is left active afterwards.
        command(*model);
        const bool begun = store->isAnyRunActive();
        store->stopAllRuns();
        return begun;
    }
    // The problem sits in b, so a refused run of a shows that the gate looks at the whole project
    // and not just at the set to run.
    void makeInvalid() {
        change([](Project& p) { p.sets["b"].locales.clear(); });
    }
    // Joins the sentences as the window does: two problems x and y give "x\ny", with no newline at
    // the end, and no problems give an empty string.
    std::string plainProblems() const {
        std::string joined;
        for (const auto& problem : store->foundProblems())
            joined += (joined.empty() ? "" : "\n") + PlainProblem::text(problem);
        return joined;
    }
    // The key must exist, as at throws for an unknown one. The reference points into the current
    // project, so use it before the next change or reopen.
    const DeviceSlot& slot(const std::string& key) const { return store->project()->devices.at(key); }
};

TEST_F(WindowRunning, TheGateKeepsRunsBackAndSaysWhyOnlyForProblems) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool begins;
        bool saysProblems;
    };
    const Case cases[] = {
        {"a set ready to run", [] {}, true, false},
        {"problems in the project", [this] { makeInvalid(); }, false, true},
        {"a rename that would move its captures", [this] { ASSERT_TRUE(model->rename(EditableKind::set, "a", "c")); },
         false, false},
        {"another run in its check", [this] { store->beginRun("b", store->project()->cells("b", {})); }, false, false},
    };
    for (const Case& c : cases) {
        // Each case starts again from the written project. Otherwise the locales cleared in the
        // second case would still be a problem in the third, which expects no message.
        reopen();
        model->setRoute(Route::set("a"));
        c.setUp();
        // Read after the set-up, because the last case has b running already. There the store is
        // active before and after runAll (false || true), so only the next check shows that a did
        // not begin.
        const bool otherRun = store->isAnyRunActive();
        // Worked out after the set-up, so it holds the problems of the edited project. An empty
        // string means no save error, which is how the pending rename and the other run are
        // refused.
        const std::string expected = c.saysProblems ? plainProblems() : std::string();
        model->runAll();
        EXPECT_EQ(store->isAnyRunActive(), c.begins || otherRun) << c.what;
        // The second operand keeps two null runs from counting as a match.
        EXPECT_EQ(store->activeRun() == model->run() && model->run(), c.begins) << c.what;
        EXPECT_EQ(model->saveError().value_or(""), expected) << c.what;
        store->stopAllRuns();
    }
    model->setRoute(Route::flow("main"));
    EXPECT_FALSE(begins([](auto& m) { m.runAll(); }));
}

TEST_F(WindowRunning, EachRunCommandRunsTheCellsItPicks) {
    model->setRoute(Route::set("a"));
    // Nothing has run yet: no cell failed, is signed out or out of date.
    EXPECT_FALSE(begins([](auto& m) { m.runFailed(); }));
    EXPECT_FALSE(begins([](auto& m) { m.runSignedOut(); }));
    EXPECT_FALSE(begins([](auto& m) { m.runOutOfDate(); }));
    // The failed state is put into the cell's box by hand, since no run can finish while the
    // runner is held. One failed cell is enough for runFailed, and runSignedOut must still find
    // none.
    CellState failed;
    failed.setStatus(CellState::Status::failed);
    model->run()->box(model->cells().back().id()).setState(failed);
    EXPECT_TRUE(begins([](auto& m) { m.runFailed(); }));
    EXPECT_FALSE(begins([](auto& m) { m.runSignedOut(); }));
    model->setRoute(Route::templateNamed("look"));
    EXPECT_FALSE(begins([](auto& m) { m.runFailed(); }));
}

// The outcomes fix the order inside run: an unknown name or an open sheet stops it before the
// route changes, while problems in the project stop it only after the set is on show, next to the
// message that explains the refusal.
TEST_F(WindowRunning, RunningASetByNameShowsItEvenWhenTheGateRefuses) {
    model->setRoute(Route::flow("main"));
    EXPECT_FALSE(begins([](auto& m) { m.run("nowhere"); }));
    EXPECT_EQ(model->route(), Route::flow("main"));

    model->setSheet(ProjectSheet{ProjectSheet::Export{}});
    EXPECT_FALSE(begins([](auto& m) { m.run("b"); }));
    EXPECT_EQ(model->route(), Route::flow("main"));
    model->setSheet(std::nullopt);

    EXPECT_TRUE(begins([](auto& m) { m.run("b"); }));
    EXPECT_EQ(model->route(), Route::set("b"));

    model->setRoute(Route::flow("main"));
    makeInvalid();
    EXPECT_FALSE(begins([](auto& m) { m.run("a"); }));
    EXPECT_EQ(model->route(), Route::set("a"));
    EXPECT_EQ(model->saveError(), plainProblems());
}

TEST_F(WindowRunning, TheSampleCaptureIsRevealedAndRun) {
    // The id comes from the project's own list of cells, so the test doesn't depend on how ids are
    // built. The assertion after it makes sure that the first cell is the one for the today frame.
    const std::string today = store->project()->cells("app-store", {}).front().id();
    ASSERT_NE(today.find("today"), std::string::npos);
    EXPECT_TRUE(begins([](auto& m) { m.captureSample(); }));
    EXPECT_EQ(model->route(), Route::set("app-store"));
    EXPECT_EQ(model->selection().at("app-store"), std::set<std::string>{today});
    ASSERT_TRUE(model->pendingReveal());
    EXPECT_EQ(model->pendingReveal()->cell, today);
    EXPECT_EQ(model->saveError(), std::nullopt);
}

TEST_F(WindowRunning, TheSampleCaptureWaitsForSheetsAndRunsAndSaysWhenItIsGone) {
    model->setSheet(ProjectSheet{ProjectSheet::Export{}});
    EXPECT_FALSE(begins([](auto& m) { m.captureSample(); }));
    model->setSheet(std::nullopt);
    // A run of another set holds the sample back without a word: b stays active, the route stays
    // empty and no error is set.
    store->beginRun("b", store->project()->cells("b", {}));
    model->captureSample();
    EXPECT_TRUE(store->isActiveRun("b"));
    store->stopAllRuns();
    EXPECT_EQ(model->route(), std::nullopt);
    EXPECT_EQ(model->saveError(), std::nullopt);

    // The set and its device stay and only the frame is replaced, which is enough for the sample's
    // cell to be missing. This refusal does give a reason, and it leaves the route alone.
    change([](Project& p) { p.sets["app-store"].frames = {frame("later")}; });
    EXPECT_FALSE(begins([](auto& m) { m.captureSample(); }));
    EXPECT_EQ(model->saveError(), sampleMissing);
    EXPECT_EQ(model->route(), std::nullopt);
}

TEST_F(WindowRunning, StopCancelsTheRunInItsCheck) {
    model->setRoute(Route::set("a"));
    model->runAll();
    ASSERT_TRUE(store->isAnyRunActive());
    // The runner is still held, so the stop has to take effect without waiting for the check to
    // get its answer.
    model->stop();
    EXPECT_FALSE(store->isAnyRunActive());
}

TEST_F(WindowRunning, RecordingIsRefusedWithTheFirstReasonThatApplies) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string flow;
        std::optional<std::string> reason;
    };
    // Some cases have two reasons at once, to fix which comes first. The second asks about a flow
    // no frame uses while another is being recorded, and the recording wins. The fourth has a held
    // simulator and a project problem, and the simulator wins.
    const Case cases[] = {
        {"nothing in the way", [] {}, "main", std::nullopt},
        {"a recording", [this] { model->startRecording("main"); }, "unused", "A flow is being recorded"},
        {"a run", [this] { store->beginRun("b", store->project()->cells("b", {})); }, "main", "A run is in progress"},
        {"the test cell's simulator held",
         [this] {
             claims.claim({slot("phone")}, "b is running");
             makeInvalid();
         },
         "main", "Its simulator is in use: b is running"},
        {"a problem in the project", [this] { makeInvalid(); }, "main", "b needs at least one locale."},
        {"no frame uses the flow", [this] { change([](Project& p) { p.flows["main"] = {FlowStep::launch()}; }); },
         "unused", "No frame uses this flow, so there's no simulator to record on. Give a frame this flow first."},
    };
    for (const Case& c : cases) {
        reopen();
        change([](Project& p) {
            p.flows["unused"] = {FlowStep::launch()};
            // Recording puts the launch step first, so its lack is no reason.
            p.flows["main"] = {};
        });
        c.setUp();
        EXPECT_EQ(model->recordBlocked(c.flow), c.reason) << c.what;
        store->stopAllRuns();
        // The test made this claim itself, so stopping the runs doesn't end it. Left in place, it
        // would block the cases that follow.
        claims.release({slot("phone")});
    }
}

TEST_F(WindowRunning, RecordingPutsALaunchStepFirstAsOneUndoStep) {
    const FlowStep pause = FlowStep::wait(1);
    struct Case {
        std::vector<FlowStep> steps;
        std::vector<FlowStep> after;
    };
    const Case cases[] = {
        {{}, {FlowStep::launch()}},
        {{pause}, {FlowStep::launch(), pause}},
        {{FlowStep::launch(), pause}, {FlowStep::launch(), pause}},
    };
    for (const Case& c : cases) {
        reopen();
        change([&](Project& p) { p.flows["main"] = c.steps; });
        // The change above may be undone too. Without clearing it, canUndo would be true even
        // where recording adds no step.
        undo.removeAll();
        model->startRecording("main");
        // The step counts 0, 1 and 2 tell the cases apart in a failure message.
        EXPECT_EQ(store->project()->flows.at("main"), c.after) << c.steps.size();
        // A flow that already starts with a launch step is left as it is, so there must be nothing
        // to undo.
        if (c.after == c.steps) {
            EXPECT_FALSE(undo.canUndo());
            continue;
        }
        EXPECT_EQ(undo.undoActionName(), "Add Launch");
        undo.undo();
        EXPECT_EQ(store->project()->flows.at("main"), c.steps);
        EXPECT_FALSE(undo.canUndo());
    }
}

TEST_F(WindowRunning, RecordingAFlowNoFrameUsesChangesNothing) {
    // The flow lacks a launch step on purpose: if recording touched it before finding that no
    // frame uses it, the added step would show in the comparison.
    change([](Project& p) { p.flows["unused"] = {FlowStep::wait(1)}; });
    const Project before = *store->project();
    model->startRecording("unused");
    EXPECT_EQ(*store->project(), before);
}

TEST_F(WindowRunning, RecordingFromAStepCutsTheFlowThereAsOneUndoStep) {
    const std::vector<FlowStep> steps{FlowStep::launch(), FlowStep::wait(1), FlowStep::wait(2)};
    change([&](Project& p) { p.flows["main"] = steps; });
    const auto rows = model->flowModel("main").rows();
    ASSERT_EQ(rows.size(), 3u);

    // A row id that isn't in the flow cuts nothing.
    model->record("main", QUuid::createUuid());
    EXPECT_EQ(store->project()->flows.at("main"), steps);
    // Nothing follows the last row, so there is nothing to cut and no undo step may appear.
    model->record("main", rows[2].id);
    EXPECT_EQ(store->project()->flows.at("main"), steps);
    EXPECT_NE(undo.undoActionName(), "Record from Here");

    // The chosen step is kept and those after it go: from launch, wait 1, wait 2, row 1 leaves
    // launch, wait 1.
    model->record("main", rows[1].id);
    EXPECT_EQ(store->project()->flows.at("main"), (std::vector<FlowStep>{steps[0], steps[1]}));
    EXPECT_EQ(undo.undoActionName(), "Record from Here");
    undo.undo();
    EXPECT_EQ(store->project()->flows.at("main"), steps);
}

TEST_F(WindowRunning, OpeningAHeldSimulatorNamesItsHolder) {
    // A slot key the project doesn't have is passed over without an error.
    model->openSimulator("nowhere");
    EXPECT_EQ(model->simulatorError(), std::nullopt);

    // An empty result means that the claim was granted.
    ASSERT_EQ(claims.claim({slot("phone")}, "b is running"), std::nullopt);
    model->openSimulator("phone");
    EXPECT_EQ(model->simulatorError(), "iPhone is in use: b is running.");
    EXPECT_EQ(claims.holder(slot("phone")), "b is running");
    // Cleared so that the next check can't pass on the text left by the first attempt.
    model->setSimulatorError(std::nullopt);
    // Passing a udid along with the key doesn't get round the claim on the slot.
    model->openSimulator("phone", "0000-UNKNOWN");
    EXPECT_EQ(model->simulatorError(), "iPhone is in use: b is running.");
}

}  // namespace
}  // namespace veltrix::ui::testing

namespace veltrix::ui::testing {
namespace {

class WindowRecording : public WindowRunning {};

TEST_F(WindowRecording, ARecordingClaimsItsSimulatorAndFreesItWhenItEnds) {
    // An offer left in the flow's notes has to be gone once a new recording starts.
    store->flowNotes("main").setLinkOffer(FlowNotes::LinkOffer{FlowNotes::LinkOffer::AsksToOpen{}});
    model->startRecording("main");
    const auto recorder = store->recorder();
    ASSERT_TRUE(recorder);
    EXPECT_EQ(recorder->flowName(), "main");
    EXPECT_EQ(store->flowNotes("main").linkOffer(), std::nullopt);
    EXPECT_EQ(claims.holder(slot("phone")), "main is being recorded");
    EXPECT_EQ(model->recordBlocked("main"), "A flow is being recorded");
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->takesInput(); }, 10000));
    model->stopRecording();
    // Stopping takes effect later, through the event loop, so the claim is checked only once the
    // store has let its recorder go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->recorder(); }, 10000));
    EXPECT_EQ(claims.holder(slot("phone")), std::nullopt);
}

TEST_F(WindowRecording, RecordFromHereCatchesUpTheFlowBeingRecorded) {
    change([](Project& p) { p.flows["main"] = {FlowStep::launch(), FlowStep::wait(1), FlowStep::wait(2)}; });
    model->startRecording("main");
    const auto recorder = store->recorder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->takesInput(); }, 10000));
    const auto rows = model->flowModel("main").rows();
    model->record("main", rows[1].id);
    EXPECT_EQ(store->recorder(), recorder);
    // Input may still be accepted from before the cut, so the count is needed as well: of three
    // steps, two remain to be played.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->takesInput() && recorder->played().size() == 2; }, 10000));
    // The last call to the engine holds both steps, so the catch-up plays the shortened flow from
    // its launch on.
    EXPECT_EQ(engine->calls().back().steps, (std::vector<FlowStep>{FlowStep::launch(), FlowStep::wait(1)}));
}

TEST_F(WindowRecording, ARecordingWhoseFlowIsGoneIsCancelledAndSoIsOneWhoseStoreCloses) {
    model->startRecording("main");
    ASSERT_TRUE(store->recorder());
    change([](Project& p) {
        p.flows.erase("main");
        // Frames are cleared too, so that none still names the erased flow.
        for (auto& [name, set] : p.sets) set.frames.clear();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store->recorder(); }, 10000));
    EXPECT_EQ(claims.holder(slot("phone")), std::nullopt);

    reopen();
    model->startRecording("main");
    ASSERT_TRUE(store->recorder());
    // Nothing waits here, so the claim has to be free by the time reopen returns.
    reopen();
    EXPECT_EQ(claims.holder(slot("phone")), std::nullopt);
}

}  // namespace
}  // namespace veltrix::ui::testing
