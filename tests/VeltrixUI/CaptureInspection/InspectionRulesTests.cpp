// The capture inspector's plain rules: its sections, notes and buttons, the
// picture well's geometry, the detail rows, the evidence and preflight
// cards, the flow changes and the viewer's sizes.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/ClosestMatch.h"
#include "VeltrixUI/CaptureInspection/CaptureFacts.h"
#include "VeltrixUI/CaptureInspection/CaptureViewerRules.h"
#include "VeltrixUI/CaptureInspection/FailureEvidence.h"
#include "VeltrixUI/CaptureInspection/FlowChangeRows.h"
#include "VeltrixUI/CaptureInspection/ImageWell.h"
#include "VeltrixUI/CaptureInspection/InspectorRules.h"
#include "VeltrixUI/CaptureInspection/PreflightCardRules.h"
#include "VeltrixUI/ProjectStore/PreflightIgnoreEdits.h"
#include "VeltrixUI/RunControl/CellState.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Action = CaptureReport::Action;
using Check = InspectorSections::Check;
using RecordStatus = CellRecord::Status;

// Builds the smallest record the rules need: a status and, unless told otherwise, the path of a
// saved accessibility tree. The path is just text, so a test that wants "no tree was saved" passes
// false.
CellRecord record(RecordStatus status, bool tree = true) {
    CellRecord record;
    record.status = status;
    if (tree) record.accessibilityTree = "a.tree.json";
    return record;
}

// Checks which parts of the inspector appear for a status, a record and the preflight results, as
// a table of cases.
TEST(InspectorSections, FollowTheStatusTheRecordAndTheProblems) {
    // Has both a tree and a screenshot output, while failedShot below has no tree and just a
    // failure screenshot. Both count as having a picture, which is the last flag of the expected
    // sections.
    CellRecord withOutput = record(RecordStatus::captured);
    withOutput.outputs.push_back({"screenshot", "a.png", 10, 20});
    CellRecord failedShot = record(RecordStatus::failed, false);
    failedShot.failureScreenshot = "f.png";
    struct Case {
        CellStatus status;
        std::optional<CellRecord> record;
        bool problems, ignored;
        InspectorSections sections;
        // Last and with a default, so that the rows it does not concern can leave it out.
        bool partlyChecked = false;
    };
    // With a record, problems or ignored ones bring the preflight card, and they win over the
    // status bar note. Without them, a captured or unsettled record that has no tree gets the
    // note. The middle flag is set for the failed and signed-out cases. Without a record nothing
    // is shown, even with problems, as the first row says. For example, a captured record with
    // output and partlyChecked gets the note, but gets the card once it has problems.
    const Case cases[] = {
        {CellStatus::none, std::nullopt, true, true, {}},
        {CellStatus::needsReview, record(RecordStatus::captured), true, false, {Check::preflightCard, false, false}},
        {CellStatus::captured, record(RecordStatus::captured), false, true, {Check::preflightCard, false, false}},
        {CellStatus::captured,
         record(RecordStatus::captured, false),
         false,
         false,
         {Check::statusBarNote, false, false}},
        {CellStatus::unsettled,
         record(RecordStatus::unsettled, false),
         false,
         false,
         {Check::statusBarNote, false, false}},
        {CellStatus::captured, withOutput, false, false, {Check::none, false, true}},
        {CellStatus::failed, failedShot, false, false, {Check::none, true, true}},
        {CellStatus::signedOut, record(RecordStatus::skipped, false), false, false, {Check::none, true, false}},
        {CellStatus::running, withOutput, false, false, {Check::none, false, true}},
        // A saved tree the check could not read: as if none had been saved.
        {CellStatus::captured, withOutput, false, false, {Check::statusBarNote, false, true}, true},
        {CellStatus::captured, withOutput, true, false, {Check::preflightCard, false, true}, true},
        {CellStatus::failed, failedShot, false, false, {Check::none, true, true}, true},
    };
    for (const Case& c : cases) {
        // A missing record is passed as null. The pointer leads into the table, which outlives the
        // loop.
        const CellRecord* r = c.record ? &*c.record : nullptr;
        EXPECT_EQ(InspectorSections::of(c.status, r, c.problems, c.ignored, c.partlyChecked), c.sections)
            << int(c.status) << " " << c.partlyChecked;
    }
    // The note depends on whether the record names a tree: without one only the status bar was
    // checked, with one the tree could not be read. Wrapping the result in a string compares the
    // text itself.
    EXPECT_EQ(std::string(InspectorNotes::statusBarNote(record(RecordStatus::captured, false))),
              InspectorNotes::statusBarOnly);
    EXPECT_EQ(std::string(InspectorNotes::statusBarNote(record(RecordStatus::captured))),
              InspectorNotes::treeUnreadable);
}

TEST(InspectorNotes, TheChangedRegionNoteCountsScreenshotsAndWholeSeconds) {
    CellState state;
    state.result = CellState::Status::unsettled;
    state.record = record(RecordStatus::unsettled);
    // The 9.6 seconds are shown rounded, as 10 s, and the 14 screenshots as they are.
    state.record->settle = SettleResult{false, 9.6, 14, UnitRect{0.1, 0.1, 0.2, 0.2}};
    EXPECT_EQ(InspectorNotes::changedRegion(state, "en_US"),
              "The outlined area kept changing: 14 screenshots over 10 s. A typing indicator or a timer is the usual "
              "cause.");
    // Without a region there is nothing to outline, so the first sentence and the advice change
    // while the counts stay.
    state.record->settle->changedRegion.reset();
    EXPECT_EQ(InspectorNotes::changedRegion(state, "en_US"),
              "Nothing moved in the last screenshots: 14 screenshots over 10 s. The screen may just need longer.");
    // The settle data is still in the record, so it is the status that silences the note.
    state.result = CellState::Status::captured;
    EXPECT_EQ(InspectorNotes::changedRegion(state), std::nullopt);
}

// Checks the buttons' texts, their icons and when they are disabled.
TEST(ReportButtons, TitlesSymbolsStatesAndHelp) {
    struct Case {
        Action action;
        std::string title;
        std::optional<std::string> symbol;
    };
    const Case cases[] = {
        {Action::capture("Capture Again"), "Capture Again", "arrow.clockwise"},
        {Action{Action::EditFlow{}}, "Edit Flow\u2026", "pencil"},
        {Action{Action::EditProfile{}}, "Edit Profile\u2026", "pencil"},
        {Action{Action::ShowState{}}, "Show Capture State", "externaldrive"},
        {Action{Action::ShowChanges{}}, "Show Changes", "arrow.triangle.turn.up.right.diamond"},
        {Action{Action::OpenSimulator{}}, "Open Simulator", "macbook.and.iphone"},
        {Action{Action::ChooseSimulator{}}, "Choose Another Simulator\u2026", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReportButton::title(c.action), c.title);
        EXPECT_EQ(ReportButton::symbol(c.action), c.symbol) << c.title;
        // In this table an action has either a symbol or a menu. Choosing another simulator is the
        // one without a symbol and so the one menu.
        EXPECT_EQ(ReportButton::isMenu(c.action), !c.symbol) << c.title;
        // With no run and no recording going on, none of these buttons is disabled.
        EXPECT_FALSE(ReportButton::isDisabled(c.action, false, false)) << c.title;
    }
    const Action capture = Action::capture("Capture");
    // The flags are a run in progress and a flow being recorded. Either one alone disables
    // capturing, while editing the flow stays possible with both.
    EXPECT_TRUE(ReportButton::isDisabled(capture, true, false));
    EXPECT_TRUE(ReportButton::isDisabled(capture, false, true));
    EXPECT_FALSE(ReportButton::isDisabled(Action{Action::EditFlow{}}, true, true));
    // When both apply, the run is the reason given.
    EXPECT_EQ(ReportButton::help(capture, true, true), "A run is in progress");
    EXPECT_EQ(ReportButton::help(capture, false, true), "A flow is being recorded");
    EXPECT_EQ(ReportButton::help(capture, false, false), std::nullopt);
}

TEST(ImageWellRules, CornersLoadKeyAndOutline) {
    // The corner fraction is large for the narrow shape at 0.46 and small from 0.7 on, with the
    // same 0.02 still at 1.33. Where between 0.46 and 0.7 it changes is not fixed here.
    EXPECT_DOUBLE_EQ(ImageWell::cornerFraction(0.46), 0.125);
    EXPECT_DOUBLE_EQ(ImageWell::cornerFraction(0.7), 0.02);
    EXPECT_DOUBLE_EQ(ImageWell::cornerFraction(1.33), 0.02);
    // The unit rectangle is scaled by the well's size: x 0.1 * 300 = 30, y 0.2 * 650 = 130, height
    // 0.5 * 650 = 325. The width would be 0.001 * 300 = 0.3, too thin to see, and is raised to 6.
    EXPECT_EQ(ImageWell::outline(UnitRect{0.1, 0.2, 0.001, 0.5}, QSizeF(300, 650)), QRectF(30, 130, 6, 325));
    CellState state;
    state.record = record(RecordStatus::captured);
    state.record->capturedAt = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    // The key joins the path and the capture time in seconds, so a new capture written to the same
    // path gets a new key. Whole seconds still show one decimal.
    EXPECT_EQ(ImageWell::loadKey(std::filesystem::path("/out/a.png"), state), "/out/a.png#1700000000.0");
    state.record->capturedAt = QDateTime::fromMSecsSinceEpoch(1700000000250, Qt::UTC);
    // A quarter of a second later gives .25, so two captures within the same second keep different
    // keys.
    EXPECT_EQ(ImageWell::loadKey(std::filesystem::path("/out/a.png"), state), "/out/a.png#1700000000.25");
    // Without a file there is no key, even though the record has a time.
    EXPECT_EQ(ImageWell::loadKey(std::nullopt, state), std::nullopt);
}

TEST(ImageWellRules, ALiveFrameOnlyWhileSettlingAndOfItsOwnSize) {
    CellState state;
    state.result = CellState::Status::running;
    SettleProgress progress;
    // A frame of 2 by 2 pixels at 4 bytes each needs exactly these 16 bytes.
    progress.preview = PixelBuffer{2, 2, std::vector<std::uint8_t>(16, 200)};
    state.running = CellState::RunningPhase{CellState::RunningPhase::Settling{progress}};
    ASSERT_TRUE(ImageWell::liveFrame(state, false));
    EXPECT_EQ(ImageWell::liveFrame(state, false)->size(), QSize(2, 2));
    EXPECT_FALSE(ImageWell::liveFrame(state, true)) << "reduced motion";
    // One byte short of the 16 must refuse the frame, since an image made over it would read past
    // the end.
    progress.preview.bytes.resize(15);
    // The phase holds its own copy of the progress, so the shortened one has to be put in again.
    state.running = CellState::RunningPhase{CellState::RunningPhase::Settling{progress}};
    EXPECT_FALSE(ImageWell::liveFrame(state, false)) << "too few bytes for its size";
    // The result still says running, so what ends the live frame here is that the phase is no
    // longer settling.
    state.running = CellState::RunningPhase{};
    EXPECT_FALSE(ImageWell::liveFrame(state, false));
}

// Checks the rows without a record, then with a captured one and then with a failed one.
TEST(CaptureDetailRows, ListTheFactsThatHaveAValue) {
    Cell cell;
    cell.setName = "app-store";
    cell.frame.flow = "garden";
    cell.frame.state = "seeded";
    Project project;
    // The profile is found through the cell's set name, so this key must equal the name given to
    // the cell above.
    project.sets["app-store"].profile = "clean";
    using Row = CaptureFacts::Row;
    // Without a record the rows come from the cell and the project alone, and facts with no value
    // get no row.
    EXPECT_EQ(CaptureFacts::rows(cell, nullptr, project, "en_US"),
              (std::vector<Row>{{"Flow", "garden"}, {"Profile", "clean"}, {"Capture state", "seeded"}}));

    CellRecord captured = record(RecordStatus::captured);
    // Differs from the project's "clean" to show which one wins: the row must tell what the
    // capture was made with, not what the project says now.
    captured.profile = "dirty";
    captured.app.build = "42";
    captured.settle = SettleResult{true, 2.46, 4, std::nullopt};
    captured.outputs.push_back({"screenshot", "a.png", 1320, 2868});
    captured.simulator = CellRecord::Simulator{"iPhone 16 Pro Max", "X", "iOS 18.2"};
    // Built in local time so that the date shown is January 13 in whatever time zone the test
    // runs.
    captured.capturedAt = QDateTime(QDate(2026, 1, 13), QTime(9, 41), Qt::LocalTime);
    const auto rows = CaptureFacts::rows(cell, &captured, project, "en_US");
    // Stops the test on a wrong count, because the lines below index up to 8.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[1], (Row{"Profile", "dirty"}));
    // The duration is rounded to one decimal, from 2.46 to 2.5.
    EXPECT_EQ(rows[3], (Row{"Settle", "2.5 s, 4 screenshots"}));
    EXPECT_EQ(rows[4], (Row{"Size", "1320 \u00D7 2868", true}));
    EXPECT_EQ(rows[5], (Row{"Simulator", "iPhone 16 Pro Max, iOS 18.2"}));
    // A build number without a version shows a question mark in the version's place.
    EXPECT_EQ(rows[6], (Row{"App", "? (42)"}));
    // The captured record carries no package report, and the row says so instead of being left
    // out.
    EXPECT_EQ(rows[7], (Row{"Veltrix for iOS", "Not in this build"}));
    EXPECT_EQ(rows[8].label, "Captured");
    // Looks for the date alone, so the way the time of day is written does not matter.
    EXPECT_NE(rows[8].value.find("Jan 13, 2026"), std::string::npos) << rows[8].value;
    // The locale changes the decimal sign to a comma but not the words.
    EXPECT_EQ(CaptureFacts::rows(cell, &captured, project, "de_DE")[3].value, "2,5 s, 4 screenshots");

    CellRecord failed = record(RecordStatus::failed);
    failed.package = PackageReport{"1.4.0", {}, true, "demo"};
    // For this failed record the package row is left out even though a report is present.
    for (const Row& row : CaptureFacts::rows(cell, &failed, project)) EXPECT_NE(row.label, "Veltrix for iOS");
    EXPECT_EQ(CaptureFacts::packageText(*failed.package), "1.4.0, capture mode, fixtures demo");
    // Compared with the line above, the false flag drops just the "capture mode" part.
    EXPECT_EQ(CaptureFacts::packageText({"1.4.0", {}, false, "demo"}), "1.4.0, fixtures demo");
}

// Builds a failed wait for an element labelled "Garden" with a timeout of 2 seconds and two
// closest matches. The first match has tree index 7 and the second keeps its defaults, so a test
// can tell which one was picked.
ElementWaitFailure waitFailure(bool tap, bool absent) {
    ElementWaitFailure failure;
    failure.isTap = tap;
    failure.query.label = "Garden";
    failure.query.absent = absent;
    failure.query.timeout = 2;
    ClosestMatch first;
    first.treeIndex = 7;
    failure.closest = {first, ClosestMatch{}};
    return failure;
}

TEST(FailureEvidenceRules, HeadingsWaitedTimeSearchAndFirstHighlight) {
    const ElementWaitFailure wait = waitFailure(false, false);
    EXPECT_EQ(FailureEvidence::waitHeading(wait), "Waited For");
    // A tap changes the heading of the wait, and a query for something to be absent changes the
    // heading of the matches: there, what was found is what should have gone.
    EXPECT_EQ(FailureEvidence::waitHeading(waitFailure(true, false)), "Tried to Tap");
    EXPECT_EQ(FailureEvidence::matchesHeading(wait), "Closest on Screen");
    EXPECT_EQ(FailureEvidence::matchesHeading(waitFailure(false, true)), "Still on Screen");
    EXPECT_EQ(FailureEvidence::waitedTime(wait, "en_US"), "2 s");
    ElementWaitFailure half = wait;
    half.query.timeout = 2.5;
    // A whole number of seconds has no decimals, a half keeps one, written with the locale's
    // decimal sign.
    EXPECT_EQ(FailureEvidence::waitedTime(half, "en_US"), "2.5 s");
    EXPECT_EQ(FailureEvidence::waitedTime(half, "de_DE"), "2,5 s");
    EXPECT_EQ(FailureEvidence::initialSearch(wait), "Garden");
    // The index comes from the first closest match; a failure with no matches highlights nothing.
    EXPECT_EQ(FailureEvidence::firstHighlight(wait), 7);
    EXPECT_EQ(FailureEvidence::firstHighlight(ElementWaitFailure{}), std::nullopt);
}

TEST(FailureEvidenceRules, TheCardShowsTheFirstEvidenceThatApplies) {
    Cell cell;
    cell.setName = "s";
    cell.frame.name = "home";
    const std::filesystem::path root = "/out";
    CellRecord failed = record(RecordStatus::failed, false);
    // A failed wait for an element is the most telling evidence and is shown as such.
    failed.failure = FailureReason{FailureReason::ElementWait{waitFailure(false, false)}};
    EXPECT_TRUE(std::holds_alternative<FailureEvidence::Wait>(FailureEvidence::content(cell, failed, root)));
    CellRecord crashed = record(RecordStatus::failed, false);
    // With no reason recorded but a tree saved at the failure, the card falls back to what was on
    // screen. The test writes no file under the root, so the choice rests on the record's path.
    crashed.failureAccessibilityTree = "s/home.failure.json";
    EXPECT_TRUE(std::holds_alternative<FailureEvidence::OnScreen>(FailureEvidence::content(cell, crashed, root)));
    // The path is relative to the output folder, so without a root it leads nowhere and the card
    // stays empty.
    EXPECT_TRUE(
        std::holds_alternative<FailureEvidence::Nothing>(FailureEvidence::content(cell, crashed, std::nullopt)));
    CellRecord skipped = record(RecordStatus::skipped, false);
    EXPECT_TRUE(std::holds_alternative<FailureEvidence::Nothing>(FailureEvidence::content(cell, skipped, root)));
}

TEST(EvidenceTrees, APathLeadingOutOfTheOutputFolderIsNoTree) {
    // A real folder is needed because the last case turns on a link that has to be followed on
    // disk.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "veltrix-confined";
    std::filesystem::create_directories(root / "s");
    std::error_code ignored;
    // Removes a link left by a run that broke off, since making it again would throw. The error
    // code takes the usual case of nothing to remove.
    std::filesystem::remove(root / "s" / "out", ignored);
    // This link lies inside the root but leads outside it.
    std::filesystem::create_directory_symlink("/etc", root / "s" / "out");
    struct Case {
        std::string path;
        bool inside;
    };
    // The first file is not created, so a value means that the path stays inside the root, not
    // that the file exists. The others leave by "..", by an absolute path and through the link;
    // the last looks harmless as text and is caught only by following it.
    const Case cases[] = {
        {"s/home.tree.json", true},
        {"../secret.json", false},
        {"/etc/passwd", false},
        {"s/out/passwd", false},
    };
    for (const Case& c : cases) {
        CellRecord r = record(RecordStatus::failed, false);
        // The path goes into both fields, so the evidence card and the preflight card are each
        // tested with it.
        r.failureAccessibilityTree = c.path;
        r.accessibilityTree = c.path;
        EXPECT_EQ(FailureEvidence::treeFile(r, root).has_value(), c.inside) << c.path;
        EXPECT_EQ(PreflightCardRules::treeFile(r, root).has_value(), c.inside) << c.path;
    }
    // Removing the folder deletes the link itself and does not follow it to its target.
    std::filesystem::remove_all(root);
}

// Builds a problem in one fixed capture. With an index it points at an element of the tree;
// without one it has just its text and nothing to highlight.
PreflightProblem problem(std::optional<int> element, std::string text = "Lorem") {
    PreflightProblem p;
    p.capture = "app-store/en-US/iphone-6.9/light/home";
    p.frame = "home";
    p.locale = "en-US";
    p.device = "iphone-6.9";
    p.text = std::move(text);
    if (element) p.element = PreflightProblem::Element{std::nullopt, "Lorem", std::nullopt, std::nullopt, *element};
    return p;
}

TEST(PreflightCardRulesTest, HeadingFirstHighlightAndWhatMayBeTakenBack) {
    EXPECT_EQ(PreflightCardRules::heading(1), "Problem");
    EXPECT_EQ(PreflightCardRules::heading(3), "3 Problems");
    // Takes the first problem in list order that has an element: the one without is skipped, and 4
    // wins although 2 is lower.
    EXPECT_EQ(PreflightCardRules::firstHighlight({problem(std::nullopt), problem(4), problem(2)}), 4);
    EXPECT_EQ(PreflightCardRules::firstHighlight({problem(std::nullopt)}), std::nullopt);
    // With no element to point at, the tree is not shown.
    EXPECT_FALSE(PreflightCardRules::showsTree({problem(std::nullopt)}));
    EXPECT_TRUE(PreflightCardRules::isHighlighted(problem(4), 4));
    // A problem without an element is not highlighted, whichever index is selected.
    EXPECT_FALSE(PreflightCardRules::isHighlighted(problem(std::nullopt), 4));

    Project project;
    const PreflightProblem own = problem(4);
    EXPECT_FALSE(PreflightIgnoreEdits::mayTakeBack(project, own)) << "no preflight block";
    project.preflight = PreflightSettings{};
    // Starts as the very rule that ignoring this problem would make; the note is the one
    // difference, and it is enough to keep the rule from being taken back.
    PreflightIgnore byHand = own.ignoreEntry();
    byHand.note = "a reason";
    project.preflight->ignore = {byHand};
    EXPECT_FALSE(PreflightIgnoreEdits::mayTakeBack(project, own)) << "a rule with a note";
    // The plain rule is added beside the one with the note, so a match anywhere in the list
    // counts, not just in the first place.
    project.preflight->ignore.push_back(own.ignoreEntry());
    EXPECT_TRUE(PreflightIgnoreEdits::mayTakeBack(project, own));
    // The set is the first part of the capture's path.
    EXPECT_EQ(PreflightIgnoreEdits::setOf(own), "app-store");
}

TEST(FlowChangeRowsTest, AnEditedStepIsRemovedThenAdded) {
    ElementQuery a;
    a.label = "A";
    ElementQuery b;
    b.label = "B";
    // Launch is in both lists and stays. The taps differ in their query, so the old one is removed
    // and the new one added after it: two steps against two give three rows.
    const auto changes =
        FlowChangeRows::changes({FlowStep::launch(), FlowStep::tap(a)}, {FlowStep::launch(), FlowStep::tap(b)});
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].kind, FlowChange::Kind::same);
    EXPECT_EQ(changes[1], (FlowChange{FlowChange::Kind::removed, FlowStep::tap(a)}));
    EXPECT_EQ(changes[2], (FlowChange{FlowChange::Kind::added, FlowStep::tap(b)}));
    // The query sets no timeout, so the 30 s shown is its default. An unchanged step, checked
    // next, has no word such as "Removed" in front.
    EXPECT_EQ(FlowChangeRows::accessibleName(changes[1], "en_US"), "Removed: Tap \"A\" \u00B7 30 s");
    EXPECT_EQ(FlowChangeRows::accessibleName(changes[0]), "Launch ");
    EXPECT_EQ(FlowChangeRows::marker(FlowChange::Kind::added), "plus.circle.fill");
    EXPECT_EQ(FlowChangeRows::marker(FlowChange::Kind::same), "");
    // The height follows the content up to a limit: 60 rows of 22 would need 1320 and are held at
    // 300, while 44 fits and stays.
    EXPECT_DOUBLE_EQ(FlowChangeRows::areaHeight(60 * 22), 300);
    EXPECT_DOUBLE_EQ(FlowChangeRows::areaHeight(44), 44);
}

TEST(CaptureViewerRulesTest, ContentSizeAndSharpness) {
    // The pixels are divided by the scale and 64 is added to each side: 1179 / 2 + 64 = 653.5 and
    // 2556 / 2 + 64 = 1342.
    EXPECT_EQ(CaptureViewerRules::contentSize(QSize(1179, 2556), 2), QSizeF(653.5, 1342));
    EXPECT_EQ(CaptureViewerRules::contentSize(std::nullopt, 2), QSizeF(660, 1434));
    // A scale of 0 cannot be divided by, so it gives the same fixed size as a missing picture.
    EXPECT_EQ(CaptureViewerRules::contentSize(QSize(1179, 2556), 0), QSizeF(660, 1434));
    // The limit itself does not count: drawing turns sharp above 2, not at it.
    EXPECT_FALSE(CaptureViewerRules::sharp(2));
    EXPECT_TRUE(CaptureViewerRules::sharp(2.01));
    Cell cell;
    cell.frame.name = "home";
    cell.locale = "en-US";
    cell.deviceKey = "iphone-6.9";
    cell.appearance = veltrix::Appearance::dark;
    // The tip tells captures of one frame apart by locale, device and appearance, while the
    // accessible name is the frame's name alone.
    EXPECT_EQ(CaptureViewerRules::toolTip(cell), "home, en-US, iphone-6.9, dark");
    EXPECT_EQ(CaptureViewerRules::accessibleName(cell), "home");
}

}  // namespace
}  // namespace veltrix::ui
