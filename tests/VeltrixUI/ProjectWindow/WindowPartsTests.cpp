/*
 * Checks the small decisions around a project window that need no window to test: what closing
 * asks, how the title and the alerts read, which sheet a request opens, and how the undo and redo
 * items are named. Each test is a table of inputs and expected values run through a function that
 * turns plain data into plain data. Results are mostly compared as whole values, so a change to a
 * button, a text or a kind shows up. A new rule usually means a new row.
 */
#include "VeltrixKit/Simulator/Setup.h"
#include "VeltrixUI/ProjectWindow/CloseQuestion.h"
#include "VeltrixUI/ProjectWindow/SheetMapping.h"
#include "VeltrixUI/ProjectWindow/WindowAlert.h"
#include "VeltrixUI/ProjectWindow/WindowTitle.h"
#include "VeltrixUI/Shell/MenuState.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Outcome = CloseQuestion::Outcome;

// One situation at closing time and what must be asked; the buttons are compared in order.
struct CloseCase {
    bool run;
    bool unsaved;
    std::vector<std::string> problems;
    std::string question;  // empty: none asked
    std::vector<CloseQuestion::Button> buttons;
};

TEST(CloseQuestionTest, EachSituationAsksItsQuestionWithItsButtons) {
    // Ends the button list of every question, so there is a way to stay in each situation.
    const CloseQuestion::Button cancel{"Cancel", Outcome::stay};
    // Order of precedence: a running run comes first, and then the problem "a." is not mentioned,
    // since no save is offered. Without a run, problems take the Save button away and are joined
    // by a space into the question. Problems without unsaved changes count for nothing, as the
    // second row shows.
    const std::vector<CloseCase> cases{
        {false, false, {}, "", {}},
        {false, false, {"ignored."}, "", {}},
        {true,
         true,
         {"a."},
         "A run is in progress, and you have unsaved changes. Stop the run and lose them?",
         {{"Stop Run, Discard Changes and Close", Outcome::stopRunsAndClose}, cancel}},
        {true,
         false,
         {},
         "A run is in progress. Stop it and close?",
         {{"Stop Run and Close", Outcome::stopRunsAndClose}, cancel}},
        {false,
         true,
         {"Set a has no frames.", "Flow b is empty."},
         "Your changes to Shots can't be saved: Set a has no frames. Flow b is empty.",
         {{"Don't Save", Outcome::close}, cancel}},
        {false,
         true,
         {},
         "Save your changes to Shots?",
         {{"Save", Outcome::saveThenClose, true}, {"Don't Save", Outcome::close}, cancel}},
    };
    for (const CloseCase& c : cases) {
        const auto asked = CloseQuestion::ask("Shots", c.run, c.unsaved, c.problems);
        SCOPED_TRACE(c.question);
        if (c.question.empty()) {
            EXPECT_FALSE(asked);
            // Nothing to compare when no question is expected; reading the empty result below
            // would be invalid.
            continue;
        }
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->question, c.question);
        EXPECT_EQ(asked->buttons, c.buttons);
    }
}

TEST(WindowTitleTest, FolderNameThenSubtitle) {
    struct Case {
        std::filesystem::path folder;
        std::string subtitle;
        std::string title;
    };
    // A path ending in a slash has an empty last component, so "/work/Shots/" must still give
    // "Shots". The root has no name at all and shows as "/". An empty subtitle also drops the
    // dash.
    const std::vector<Case> cases{
        {"/work/Shots", "", "Shots"},
        {"/work/Shots", "app-store", "Shots \u2014 app-store"},
        {"/work/Shots/", "app-store \u00b7 Edited", "Shots \u2014 app-store \u00b7 Edited"},
        {"/work/Shots", "Edited", "Shots \u2014 Edited"},
        {"/", "", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowTitle::title(c.folder, c.subtitle), c.title) << c.folder;
}

TEST(WindowAlertTest, EachAlertHasItsTitleAndOneOK) {
    // The wording matters: interruptedSave gets nothing but this text, so the text is what makes
    // its alert informative instead of a warning.
    const std::string finished =
        "The last save of this project was interrupted after it had written everything, so it was finished.";
    // Pairs of an alert as made and as expected. Rows that give no kind expect the default one, so
    // the finished save is the only alert here that differs in kind.
    const std::vector<std::pair<AlertContent, AlertContent>> cases{
        {WindowAlert::saveError("Disk full."),
         {"Couldn't Save", "Disk full.", {{"OK", AlertContent::Role::plain, true}}}},
        {WindowAlert::renameProblem("Taken."),
         {"Couldn't Rename", "Taken.", {{"OK", AlertContent::Role::plain, true}}}},
        {WindowAlert::simulatorError("No device."),
         {"Couldn't Open the Simulator", "No device.", {{"OK", AlertContent::Role::plain, true}}}},
        // A finished save lost nothing: the alert informs; an undone one or a kept journal warns.
        {WindowAlert::interruptedSave(finished),
         {"Last Save Interrupted",
          finished,
          {{"OK", AlertContent::Role::plain, true}},
          AlertContent::Kind::information}},
        {WindowAlert::interruptedSave("The last save … was undone."),
         {"Last Save Interrupted", "The last save … was undone.", {{"OK", AlertContent::Role::plain, true}}}},
    };
    for (const auto& [made, expected] : cases) EXPECT_EQ(made, expected) << expected.title;
}

// Builds a check with just its subject and result; the remaining members stay empty because the
// choice of view is tested on the result alone.
SetupCheck xcodeCheck(SetupCheck::Result result) { return {SetupCheck::Xcode{}, result, {}, {}}; }
// The counterpart for a runtime, used to show that its failure doesn't open the guide.
SetupCheck runtimeCheck(SetupCheck::Result result) { return {SetupCheck::Runtime{"iOS 18"}, result, {}, {}}; }

TEST(SheetMappingTest, EachRequestOpensItsViewAndSaysWhetherItHasContent) {
    struct Case {
        ProjectSheet sheet;
        SheetMapping::Facts facts;
        SheetChoice choice;
    };
    const SheetMapping::Facts none{};
    // The flags are positional and the last member points to a setup report, null here. The second
    // export row turns off only the second flag, which is enough to leave that sheet without
    // content.
    const SheetMapping::Facts both{true, true, nullptr};
    // Each row checks two things, the view and whether it has content. A release sheet keeps its
    // view even without content, and a new project maps to no view here even when both flags are
    // set. Setup without a report still opens the checklist.
    const std::vector<Case> cases{
        {{ProjectSheet::Export{}}, both, {SheetView::exportSheet, true}},
        {{ProjectSheet::Export{}}, {true, false, nullptr}, {SheetView::exportSheet, false}},
        {{ProjectSheet::SaveReleaseReference{"a"}}, both, {SheetView::saveReleaseReference, true}},
        {{ProjectSheet::SaveReleaseReference{"a"}}, none, {SheetView::saveReleaseReference, false}},
        {{ProjectSheet::CompareRelease{"a"}}, both, {SheetView::releaseReview, true}},
        {{ProjectSheet::CompareRelease{"a"}}, none, {SheetView::releaseReview, false}},
        {{ProjectSheet::NewTemplate{}}, none, {SheetView::newTemplate, true}},
        {{ProjectSheet::NewSet{}}, none, {SheetView::newSet, true}},
        {{ProjectSheet::ImportPoses{}}, none, {SheetView::importPoses, true}},
        {{ProjectSheet::NewProject{}}, both, {SheetView::nothing, false}},
        {{ProjectSheet::Setup{}}, none, {SheetView::setupChecklist, true}},
    };
    for (const Case& c : cases) EXPECT_EQ(SheetMapping::choose(c.sheet, c.facts), c.choice) << c.sheet.id();
}

TEST(SheetMappingTest, OnlyAFailedXcodeCheckOpensTheGuide) {
    using R = SetupCheck::Result;
    struct Case {
        std::vector<SetupCheck> checks;
        SheetView view;
    };
    // Only the result "failed" counts: an Xcode check that was not made leads to the checklist,
    // even beside a failed runtime. In the last row the Xcode check comes second, so its position
    // in the report must not matter.
    const std::vector<Case> cases{
        {{}, SheetView::setupChecklist},
        {{xcodeCheck(R::passed), runtimeCheck(R::failed)}, SheetView::setupChecklist},
        {{xcodeCheck(R::notChecked), runtimeCheck(R::failed)}, SheetView::setupChecklist},
        {{runtimeCheck(R::failed), xcodeCheck(R::failed)}, SheetView::captureSetupGuide},
    };
    for (const Case& c : cases) {
        // Kept in a variable because the functions below take its address; it has to outlive both
        // calls.
        const SetupReport report{c.checks};
        EXPECT_EQ(SheetMapping::setupView(&report), c.view) << c.checks.size();
        // Goes through the general choice as well, which must agree with setupView for the same
        // report.
        EXPECT_EQ(SheetMapping::choose({ProjectSheet::Setup{}}, {false, false, &report}).view, c.view);
    }
}

}  // namespace
}  // namespace veltrix::ui

namespace veltrix::ui {
namespace {

// Looks up both menu items in a state built by hand, with no undo manager behind it.
TEST(UndoMenuTest, UndoAndRedoReadTheirStepsNames) {
    struct Case {
        bool canUndo;
        std::string undoName;
        bool canRedo;
        std::string redoName;
        std::string undo;
        std::string redo;
    };
    // A step without a name gives the bare "Undo", with no space left at its end. In the third row
    // undo and redo are both possible but only redo has a name, which shows that each title is
    // made from its own pair of values.
    const std::vector<Case> cases{
        {false, "", false, "", "Undo", "Redo"},
        {true, "New Flow", false, "", "Undo New Flow", "Redo"},
        {true, "", true, "Rename Set", "Undo", "Redo Rename Set"},
        // A name without a step to take is not shown.
        {false, "Edit", false, "Edit", "Undo", "Redo"},
    };
    for (const Case& c : cases) {
        MenuState state;
        state.canUndo = c.canUndo;
        state.undoName = c.undoName;
        state.canRedo = c.canRedo;
        state.redoName = c.redoName;
        // Only the command is set, which is enough for the lookup in the menus; title and enabled
        // state come from the item found.
        MenuItem undo;
        undo.command = MenuCommand::undo;
        MenuItem redo;
        redo.command = MenuCommand::redo;
        EXPECT_EQ(Menus::find(state, undo)->title, c.undo);
        EXPECT_EQ(Menus::find(state, undo)->enabled, c.canUndo);
        EXPECT_EQ(Menus::find(state, redo)->title, c.redo);
    }
}

}  // namespace
}  // namespace veltrix::ui
