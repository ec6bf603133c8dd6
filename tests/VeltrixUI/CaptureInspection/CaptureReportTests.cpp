/*
 * Checks the sentence, the one or two actions and the detail that a capture report gives for a
 * cell's state. Each test builds a state by hand, often with a record inside, and turns it into a
 * report through the fixture's report(), which adds the cell and the context names. Nothing is
 * loaded or run, so the tests depend on the state, those names and the default locale alone. That
 * locale is shared by the whole process, so the fixture sets it before each test and puts it back
 * afterwards.
 */
#include "VeltrixUI/CaptureInspection/CaptureReport.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/FailureReason.h"
#include "VeltrixKit/Records/OutOfDateReason.h"
#include "VeltrixUI/RunControl/CellState.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Action = CaptureReport::Action;
using Status = CellState::Status;

// Holds the cell and the context shared by the tests. The context is read anew on each report(),
// so a test may change it between two calls.
class CaptureReportTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A default-made QLocale copies the current default, so TearDown can restore whatever was
        // set before the test.
        saved = QLocale();
        setDefault("en_US");
        cell.setName = "app-store";
        cell.frame.name = "home";
        cell.frame.flow = "home";
        cell.locale = "en-US";
        cell.deviceKey = "iphone-6.9";
    }
    void TearDown() override { QLocale::setDefault(saved); }
    // Sentences show numbers in English of the default locale's region.
    static void setDefault(const char* name) { QLocale::setDefault(QLocale(name)); }

    // Just the status is set: no record, no running phase and no reasons. Passed on as it is, it
    // shows what a report says when nothing more is known.
    CellState state(Status status) {
        CellState state;
        state.result = status;
        return state;
    }
    // Names the app by bundle id only, so sentences fall back to the context's "Mossgate" until a
    // test sets a name.
    static CellRecord record() {
        CellRecord record;
        record.app.bundleId = "com.example.mossgate";
        return record;
    }
    CaptureReport report(const CellState& state) const { return CaptureReport(cell, state, context); }

    QLocale saved;
    Cell cell;
    // The simulator and app names to use where the record gives none.
    CaptureReport::Context context{"iPhone 17 Pro Max", "Mossgate"};
};

TEST_F(CaptureReportTest, EachQuietStatusReadsItsSentence) {
    struct Case {
        CellState state;
        std::string reason;
        std::optional<Action> primary;
    };
    CellState step = state(Status::running);
    // The step's index is counted from 0 and shown from 1, so index 2 of 5 reads "Step 3 of 5".
    step.running = CellState::RunningPhase{CellState::RunningPhase::Step{2, 5, "Tap \"Save\""}};
    CellState settling = state(Status::running);
    settling.running = CellState::RunningPhase{CellState::RunningPhase::Settling{SettleProgress{2, 3, {}}}};
    CellState preparing = state(Status::running);
    // A running phase that is present but holds no step reads the same as one that is missing:
    // "Preparing".
    preparing.running = CellState::RunningPhase{};
    CellState settled = state(Status::captured);
    settled.record = record();
    // One decimal is kept, so 2.46 reads as 2.5.
    settled.record->settle = SettleResult{true, 2.46, 4, std::nullopt};
    CellState whole = settled;
    // A whole number drops its decimal and reads "3", not "3.0".
    whole.record->settle->seconds = 3.0;
    // A record without a settle result and no record at all both give "?" for the seconds.
    CellState noSettle = state(Status::captured);
    noSettle.record = record();
    const std::vector<Case> cases{
        {state(Status::none), "", Action::capture("Capture")},
        {state(Status::queued), "Waiting for its turn in this run", std::nullopt},
        {state(Status::running), "Preparing", std::nullopt},
        {preparing, "Preparing", std::nullopt},
        {step, "Step 3 of 5 \u00B7 Tap \"Save\"", std::nullopt},
        {settling, "2 of 3 stable", std::nullopt},
        {settled, "Settled in 2.5 s", Action::capture()},
        {whole, "Settled in 3 s", Action::capture()},
        {noSettle, "Settled in ? s", Action::capture()},
        {state(Status::captured), "Settled in ? s", Action::capture()},
    };
    for (const Case& c : cases) {
        const CaptureReport made = report(c.state);
        EXPECT_EQ(made.reason, c.reason);
        // While the cell is queued or running there is nothing to offer. An empty cell gets its
        // own title, "Capture", and a captured one the default title.
        EXPECT_EQ(made.primary, c.primary) << c.reason;
        EXPECT_FALSE(made.secondary) << c.reason;
        EXPECT_FALSE(made.detail) << c.reason;
    }
}

TEST_F(CaptureReportTest, SecondsFollowTheUsersLocale) {
    setDefault("de_DE");
    CellState settled = state(Status::captured);
    settled.record = record();
    // The same 2.46 as in the English test. The sentence stays English and the comma alone follows
    // the region.
    settled.record->settle = SettleResult{true, 2.46, 4, std::nullopt};
    EXPECT_EQ(report(settled).reason, "Settled in 2,5 s");
}

TEST_F(CaptureReportTest, UnsettledNamesWholeSecondsAndEachReason) {
    CellState unsettled = state(Status::unsettled);
    unsettled.record = record();
    unsettled.record->settle = SettleResult{false, 15.0, 30, std::nullopt};
    // The reason for being out of date is added behind the first sentence, so one report can carry
    // both.
    unsettled.outOfDate = {OutOfDateReason{OutOfDateReason::FlowChanged{"home"}}};
    const CaptureReport made = report(unsettled);
    EXPECT_EQ(made.reason,
              "Saved anyway, but the screen was still changing after 15 s. "
              "Its flow, home, was edited after this capture.");
    EXPECT_EQ(made.primary, Action::capture());
    EXPECT_EQ(made.secondary, Action::editFlow());

    // Without a record the seconds are unknown, and the sentence still has to read as one.
    EXPECT_EQ(report(state(Status::unsettled)).reason, "Saved anyway, but the screen was still changing after ? s.");
    unsettled.outOfDate.clear();
    unsettled.record->settle->seconds = 1e30;  // a damaged record
    // The first 60 characters end right after "1,000,", so the test pins down the grouping and
    // that more digits follow, not how the rest of so large a number is written.
    EXPECT_EQ(report(unsettled).reason.substr(0, 60), "Saved anyway, but the screen was still changing after 1,000,");
    // Rounds to zero and must not leave a minus sign behind, as in "-0 s".
    unsettled.record->settle->seconds = -0.2;
    EXPECT_EQ(report(unsettled).reason, "Saved anyway, but the screen was still changing after 0 s.");
}

TEST_F(CaptureReportTest, EveryFailureReasonHasItsSentenceAndActions) {
    // The query sets no timeout, and the sentence then says 30 s. The 3 is the failing step, true
    // marks a tap, and "home" is the flow the step belongs to.
    ElementWaitFailure tap{3, true, ElementQuery{.identifier = "save"}, {}, "home"};
    ElementQuery gone{.label = "Loading"};
    // Turns the wait around: the sentence says "to disappear", and the timeout of 2.5 is shown as
    // it is.
    gone.absent = true;
    gone.timeout = 2.5;
    // No flow is known here. The action still carries the step, with the flow left empty.
    ElementWaitFailure disappear{1, false, gone, {}, std::nullopt};
    ElementWaitFailure waitFor{0, false, ElementQuery{.type = "Button"}, {}, "home"};
    struct Case {
        FailureReason failure;
        std::string reason;
        std::optional<Action> primary;
        std::optional<Action> secondary;
        // Has a default so that rows without a detail can leave it out. The link that opened in
        // the browser is the one that has one.
        std::optional<std::string> detail = std::nullopt;
    };
    // An element wait leads to the flow at its failing step, rebuilt as a tap or a waitFor to
    // match the failure. A size mismatch holds the expected size first and the captured one
    // second, the reverse of the sentence. A named app in front offers another capture first,
    // while an unnamed one offers the simulator, where the user can see what it is.
    const std::vector<Case> cases{
        {{FailureReason::ElementWait{tap}},
         "Waited 30 s to tap #save",
         Action::editFlow(CaptureReport::FailingStep{"home", 3, FlowStep::tap(tap.query)}),
         Action::capture()},
        {{FailureReason::ElementWait{disappear}},
         "Waited 2.5 s for \"Loading\" to disappear",
         Action::editFlow(CaptureReport::FailingStep{std::nullopt, 1, FlowStep::waitFor(gone)}),
         Action::capture()},
        {{FailureReason::ElementWait{waitFor}},
         "Waited 30 s for Button",
         Action::editFlow(CaptureReport::FailingStep{"home", 0, FlowStep::waitFor(waitFor.query)}),
         Action::capture()},
        {{FailureReason::LinkOpenedInBrowser{"https://example.com/a"}},
         "The link opened in Safari, not the app",
         Action::capture(),
         Action::editFlow(),
         "https://example.com/a"},
        {{FailureReason::SizeMismatch{{1320, 2868}, {1290, 2796}}},
         "Captured 1290 \u00D7 2796, expected 1320 \u00D7 2868",
         Action{Action::ChooseSimulator{}},
         Action::capture()},
        {{FailureReason::AnotherAppInFront{"Settings"}},
         "Settings was in front, so nothing was saved.",
         Action::capture(),
         Action::editFlow()},
        {{FailureReason::AnotherAppInFront{std::nullopt}},
         "Another app or a system alert was in front, so nothing was saved.",
         Action{Action::OpenSimulator{}},
         Action::capture()},
        {{FailureReason::AppQuit{}}, "The app quit during the flow", Action::capture(), Action::editFlow()},
        {{FailureReason::SimulatorNotFound{}},
         "No simulator named iPhone 17 Pro Max",
         Action{Action::Setup{"Create Simulator\u2026"}},
         Action{Action::ChooseSimulator{}}},
        {{FailureReason::SimulatorAmbiguous{}},
         "Several simulators are named iPhone 17 Pro Max",
         Action{Action::ChooseSimulator{}},
         std::nullopt},
        {{FailureReason::AppNotInstalled{}},
         "Mossgate isn't installed on iPhone 17 Pro Max",
         Action{Action::Setup{"Install Build\u2026"}},
         std::nullopt},
        {{FailureReason::AccessibilityReaderMissing{}},
         "AXe isn't installed, and this set's flows need it",
         Action{Action::Setup{"Install AXe\u2026"}},
         std::nullopt},
        {{FailureReason::Other{}},
         "The capture didn't finish. The details say what happened.",
         Action::capture(),
         std::nullopt},
    };
    for (const Case& c : cases) {
        CellState failed = state(Status::failed);
        failed.record = record();
        failed.record->failure = c.failure;
        // A text that must not turn up: sentence and detail come from the failure, not from this
        // field.
        failed.record->error = "ignored in the report";
        const CaptureReport made = report(failed);
        EXPECT_EQ(made.reason, c.reason);
        EXPECT_EQ(made.primary, c.primary) << c.reason;
        EXPECT_EQ(made.secondary, c.secondary) << c.reason;
        EXPECT_EQ(made.detail, c.detail) << c.reason;
    }
}

TEST_F(CaptureReportTest, NamesComeFromTheRecordBeforeTheContext) {
    CellState failed = state(Status::failed);
    failed.record = record();
    failed.record->failure = FailureReason{FailureReason::AppNotInstalled{}};
    // The names stored with the capture win over the context's, so the sentence speaks of the app
    // and simulator it was made with.
    failed.record->app.name = "Mossgate Beta";
    failed.record->simulator = CellRecord::Simulator{"Recorded Phone", "UDID", "iOS 26"};
    EXPECT_EQ(report(failed).reason, "Mossgate Beta isn't installed on Recorded Phone");

    // With the name gone from the context and, below, from the record too, the plain words "its
    // simulator" take its place.
    context.slotSimulator.reset();
    failed.record->failure = FailureReason{FailureReason::SimulatorNotFound{}};
    failed.record->simulator.reset();
    EXPECT_EQ(report(failed).reason, "No simulator named its simulator");

    // Without a record a failure is the plain one.
    const CaptureReport bare = report(state(Status::failed));
    // This is the same sentence and action as for a failure of the kind Other.
    EXPECT_EQ(bare.reason, "The capture didn't finish. The details say what happened.");
    EXPECT_EQ(bare.primary, Action::capture());
}

TEST_F(CaptureReportTest, SignedOutTellsTheFinderFromTheSkipped) {
    CellState found = state(Status::signedOut);
    found.record = record();
    // Names no other capture as the finder, so this cell is the one that met the sign-in screen
    // itself.
    found.record->signedOut = SignedOutEvidence{cell.id(), "Phone A"};
    CaptureReport made = report(found);
    EXPECT_EQ(made.reason, "Mossgate showed its sign-in screen. Sign in on the simulator, then run again.");
    EXPECT_EQ(made.primary, Action{Action::OpenSimulator{}});
    EXPECT_EQ(made.secondary, Action::capture());

    CellState skipped = found;
    // Once another capture is named as the finder, this one wasn't tried. The sentence changes and
    // names the simulator from the evidence, "Phone A".
    skipped.record->signedOut->foundBy = "app-store/de-DE/iphone-6.9/light/home";
    EXPECT_EQ(report(skipped).reason, "Not tried: Mossgate signed out on Phone A. Sign in there, then run again.");
    // Without a record there is no evidence to read, so it counts as not tried and the simulator's
    // name comes from the context.
    EXPECT_EQ(report(state(Status::signedOut)).reason,
              "Not tried: Mossgate signed out on iPhone 17 Pro Max. Sign in there, then run again.");
}

TEST_F(CaptureReportTest, OutOfDateOffersWhatFixesTheFirstReason) {
    const OutOfDateReason old{OutOfDateReason::StateOld{"signed-in", 40}};
    const OutOfDateReason flow{OutOfDateReason::FlowChanged{"home"}};
    const OutOfDateReason app{OutOfDateReason::AppChanged{"Mossgate", "1.0", "1.1"}};
    const OutOfDateReason profile{OutOfDateReason::ProfileChanged{"default"}};
    // Steps as they were at capture time. A record that kept them can offer a comparison with the
    // flow of today.
    const std::vector<FlowStep> oldSteps{FlowStep::wait(1)};
    struct Case {
        std::vector<OutOfDateReason> reasons;
        bool keptSteps;
        std::string reason;
        std::optional<Action> primary;
        std::optional<Action> secondary;
    };
    // The sentences follow the order of the reasons, and the first reason settles the primary
    // action. An old state at the front leads to that state, but behind an app change it leaves
    // capture as primary. A changed flow offers its changes if the steps were kept, otherwise the
    // editor. With no reasons there is no primary action and capture moves to second place.
    const std::vector<Case> cases{
        {{old},
         false,
         "Its capture state, signed-in, is 40 days old.",
         Action{Action::ShowState{"signed-in"}},
         Action::capture()},
        {{flow},
         true,
         "Its flow, home, was edited after this capture.",
         Action::capture(),
         Action{Action::ShowChanges{oldSteps}}},
        {{flow}, false, "Its flow, home, was edited after this capture.", Action::capture(), Action::editFlow()},
        {{app}, false, "Captured with Mossgate 1.0; the simulator now has 1.1.", Action::capture(), std::nullopt},
        {{app, profile, old},
         false,
         "Captured with Mossgate 1.0; the simulator now has 1.1. Its profile, default, was edited after this "
         "capture. Its capture state, signed-in, is 40 days old.",
         Action::capture(),
         Action{Action::EditProfile{"default"}}},
        {{}, false, "", std::nullopt, Action::capture()},
    };
    for (const Case& c : cases) {
        CellState stale = state(Status::outOfDate);
        stale.outOfDate = c.reasons;
        stale.record = record();
        // Filled in for the one row that expects ShowChanges. The others have a record without
        // inputs.
        if (c.keptSteps) stale.record->inputs = CaptureInputs{.steps = oldSteps};
        const CaptureReport made = report(stale);
        EXPECT_EQ(made.reason, c.reason);
        EXPECT_EQ(made.primary, c.primary) << c.reason;
        EXPECT_EQ(made.secondary, c.secondary) << c.reason;
    }
}

TEST_F(CaptureReportTest, NeedsReviewCountsProblems) {
    CellState review = state(Status::captured);
    // The problems are empty ones, since the sentence depends on their number alone. The status
    // stays captured, and the problems are what makes the report ask for a review.
    review.problems.resize(3);
    CaptureReport made = report(review);
    EXPECT_EQ(made.reason, "3 problems to fix or ignore before it can be exported.");
    EXPECT_FALSE(made.primary);
    EXPECT_FALSE(made.secondary);

    review.problems.resize(1);
    // One problem reads "A problem" rather than a number. Being out of date as well brings capture
    // back as the primary action, because a new capture is then worth making.
    review.outOfDate = {OutOfDateReason{OutOfDateReason::ProfileChanged{"default"}}};
    made = report(review);
    EXPECT_EQ(made.reason,
              "A problem to fix or ignore before it can be exported. "
              "Its profile, default, was edited after this capture.");
    EXPECT_EQ(made.primary, Action::capture());
}

TEST_F(CaptureReportTest, ReportsCompareByEveryField) {
    CellState failed = state(Status::failed);
    EXPECT_EQ(report(failed), report(failed));
    CaptureReport retitled = report(failed);
    // The action stays a capture and only its title differs, which is already enough to make two
    // reports unequal.
    retitled.primary = Action::capture("Capture");
    EXPECT_NE(retitled, report(failed));
}

TEST_F(CaptureReportTest, SignInCardNoteFollowsTheClock) {
    CellRecord plain = record();
    EXPECT_FALSE(SignOutCardNotes(plain).note);
    // Evidence without the clock gives no note, the same as no evidence at all.
    plain.signedOut = SignedOutEvidence{};
    EXPECT_FALSE(SignOutCardNotes(plain).note);
    plain.signedOut->clockWasOn = true;
    EXPECT_EQ(SignOutCardNotes(plain).note,
              "The app clock was on. If this app signs out on every run, turn the clock off in its profile.");
    // Both flags are set now, and having been turned off wins: the advice gives way to a statement
    // that names the app by its bundle id.
    plain.signedOut->clockTurnedOff = true;
    EXPECT_EQ(SignOutCardNotes(plain).note, "The app clock was on, so it's turned off for com.example.mossgate");
}

}  // namespace
}  // namespace veltrix::ui
