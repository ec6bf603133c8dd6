// What clicks, scrolls, waits and links on the mirror record, and the
// refusals and notes each screen gives.

#include "VeltrixUI/Recorder/RecorderModel.h"
#include "tests/VeltrixUI/Recorder/RecordingFixture.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using testing::element;
using testing::screenOf;

// The tests send gestures to a real RecorderModel over the scripted engine, then compare the flow
// with the engine's log: one shows what was recorded, the other what reached the simulator.
class RecorderActions : public testing::RecordingFixture {
protected:
    // A recording ready on `screen`, its flow one launch and one wait.
    RecorderModel& readyOn(const RecordedScreen& screen) {
        // Not started yet, so that the screen is in place before the first replay asks for it;
        // later reads and taps get the same answer.
        RecorderModel& r = record(false);
        engine->answer(screen);
        r.start();
        EXPECT_TRUE(ready());
        return r;
    }
    ElementQuery labelled(const std::string& label) {
        ElementQuery query;
        query.label = label;
        return query;
    }
};

TEST_F(RecorderActions, RefusedClicksSayWhyAndRecordNothing) {
    AccessibilityElement tabButton = element(std::nullopt, "Garden", {0, 780, 130, 64});
    tabButton.subrole = "AXTabButton";
    struct Case {
        const char* what;
        RecordedScreen screen;
        QPointF click;
        std::string notice;
    };
    // The first two clicks hit a real element and are refused for what a later run would do. {50,
    // 320} lies on the second Water, yet a search by label and type meets the one at y 200 first.
    // The card spans y 700 to 900, so its middle is at 800, lower than the tab button's top edge
    // of 780, though the click at 720 is above it.
    const Case cases[] = {
        {"the second of two matches",
         screenOf(
             {element(std::nullopt, "Water", {20, 200, 100, 40}), element(std::nullopt, "Water", {20, 300, 100, 40})}),
         {50, 320},
         "Another element on this screen matches \u201C" + ElementQuery{.label = "Water", .type = "Button"}.summary() +
             "\u201D first, so a run would tap that one. Give this one an identifier in the app, or tap something "
             "unique."},
        {"under the tab bar",
         screenOf({element("card", std::nullopt, {20, 700, 350, 200}), tabButton}),
         {100, 720},
         "Its middle is under the tab bar or off the screen, where a run's tap would miss it. Scroll it into view "
         "first."},
        {"nothing there",
         screenOf({}),
         {100, 300},
         "Nothing there to tap: no button, row or text that a step could find again."},
    };
    for (const Case& c : cases) {
        RecorderModel& r = readyOn(c.screen);
        const auto before = flow();
        r.tap(c.click);
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.notice().has_value(); })) << c.what;
        EXPECT_EQ(*r.notice(), c.notice) << c.what;
        EXPECT_EQ(flow(), before) << c.what;
        EXPECT_TRUE(r.phase().is<RecorderModel::Phase::Ready>()) << c.what;
        // Reading the screen is the last thing asked of the engine: a refused click isn't passed
        // on as a tap.
        EXPECT_EQ(engine->names().back(), "settledScreen") << c.what;
    }
}

TEST_F(RecorderActions, AClickOnTheFirstOfTwoMatchesRecordsItWithTheMatchesNote) {
    RecorderModel& r = readyOn(screenOf(
        {element(std::nullopt, "Water", {20, 200, 100, 40}), element(std::nullopt, "Water", {20, 300, 100, 40})}));
    r.tap({30, 205});  // near its edge
    // A call is logged as it begins, so this wait can end while the tap is still running; the step
    // has to be in the flow by then.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->names().back() == "tap"; }));
    const FlowStep tap = FlowStep::tap(ElementQuery{.label = "Water", .type = "Button"});
    EXPECT_EQ(flow().back(), tap);
    EXPECT_EQ(undo.undoActionName(), "Record Tap");
    // The frame {20, 200, 100, 40} gives 20 + 100 / 2 = 70 and 200 + 40 / 2 = 220, the spot a run
    // would tap.
    EXPECT_EQ(engine->calls().back().point, QPointF(70, 220));  // the element's middle
    EXPECT_EQ(store->flowNotes("main").notesFor(tap),
              (std::vector<std::string>{"Matches 2 elements on this screen; a run takes the first, which is this one. "
                                        "A change in the app's order would change that."}));
}

TEST_F(RecorderActions, ALabelFoundTapNamesTheFirstLanguageWhenTheFlowRunsInSeveral) {
    for (const auto& [locales, noted] :
         std::vector<std::pair<std::vector<std::string>, bool>>{{{"en", "de-DE"}, true}, {{"en"}, false}}) {
        std::optional<Project> p = store->project();
        p->sets["a"].locales = locales;
        // Set b stays on English in both passes, so set a's languages alone decide whether the
        // note appears.
        p->sets["b"].locales = {"en"};
        store->setProject(p);
        RecorderModel& r = readyOn(screenOf({element(std::nullopt, "Water", {20, 200, 100, 40})}));
        r.tap({50, 220});
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine->names().back() == "tap"; }));
        // The second pass records an equal step in the same store, so empty notes there also show
        // that the first pass's note is gone.
        const auto notes = store->flowNotes("main").notesFor(flow().back());
        if (noted)
            EXPECT_EQ(notes, (std::vector<std::string>{
                                 "Found by its English label: runs in other languages won't find \u201CWater\u201D. An "
                                 "identifier in the app, or a link, works in all of them."}));
        else
            EXPECT_TRUE(notes.empty());
    }
}

TEST_F(RecorderActions, AClickWhileAnAlertIsInFrontReachesItUnrecorded) {
    RecorderModel& r = readyOn(screenOf({element("ok", "OK", {100, 400, 190, 44})}, ""));
    const auto before = flow();
    r.tap({120, 410});
    // takesInput adds that the tap's screen has come back, which the previousScreen check below
    // needs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->names().back() == "tap" && r.takesInput(); }));
    EXPECT_EQ(r.notice(), "A system alert is in front: clicks reach it but aren't recorded.");
    // The button's middle is (195, 422), but the click arrives as it was made: with an alert in
    // front the point isn't swapped for an element's middle.
    EXPECT_EQ(engine->calls().back().point, QPointF(120, 410));
    EXPECT_EQ(flow(), before);
    EXPECT_EQ(r.recording()->previousScreen, std::nullopt);  // refreshed, not a new screen
}

TEST_F(RecorderActions, ATextFieldTapIsRecordedWithTheTypingNotice) {
    AccessibilityElement secure = element("password", std::nullopt, {20, 400, 350, 40}, "TextField");
    secure.subrole = "AXSecureTextField";
    RecorderModel& r = readyOn(screenOf({secure}));
    r.tap({100, 420});
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.notice().has_value(); }));
    EXPECT_EQ(r.notice(), "Typing isn't recorded: type demo text into a capture state instead.");
    // The identifier is enough by itself, so the query carries no type, while the Water taps,
    // found by label, do.
    EXPECT_EQ(flow().back(), FlowStep::tap(ElementQuery{.identifier = "password"}));
}

TEST_F(RecorderActions, TwoQuickTapsAreTwoUndoSteps) {
    RecorderModel& r = readyOn(screenOf({element("water", std::nullopt, {20, 200, 100, 40})}));
    const std::size_t before = flow().size();
    r.tap({50, 220});
    ASSERT_TRUE(ready());
    r.tap({50, 220});
    ASSERT_TRUE(ready());
    // Both taps resolve to the same query, so the flow ends in two equal steps; they mustn't fold
    // into one, and a single undo takes back just the second.
    ASSERT_EQ(flow().size(), before + 2);
    undo.undo();
    EXPECT_EQ(flow().size(), before + 1);
    EXPECT_EQ(undo.undoActionName(), "Record Tap");
}

TEST_F(RecorderActions, WaitForFromTheMenuAndFromASuggestion) {
    RecorderModel& r = readyOn(screenOf({element("garden-grid", std::nullopt, {0, 100, 390, 600}, "Image")}));
    const auto before = flow();
    // A wait for something still shown is held back until it goes.
    r.waitFor({200, 300}, true);
    ElementQuery gone{.identifier = "garden-grid"};
    gone.absent = true;
    EXPECT_EQ(r.recording()->pendingGone, gone);
    EXPECT_EQ(flow(), before);
    const ElementQuery grid{.identifier = "garden-grid"};
    r.waitFor({200, 300}, false);
    EXPECT_EQ(flow().back(), FlowStep::waitFor(grid));
    EXPECT_EQ(undo.undoActionName(), "Record Wait For");
    // A suggestion records with no notes, clearing an equal step's.
    store->flowNotes("main").note(FlowStep::waitFor(grid), {"old"});
    r.waitFor(grid);
    // One step from the menu and one from the suggestion: an equal step is added again, not
    // merged.
    EXPECT_EQ(flow().size(), before.size() + 2);
    EXPECT_TRUE(store->flowNotes("main").notesFor(FlowStep::waitFor(grid)).empty());
}

TEST_F(RecorderActions, ASwipeAddsNoStepButTheNextTapScrolls) {
    RecorderModel& r = readyOn(screenOf({element("water", std::nullopt, {20, 200, 100, 40})}));
    const auto before = flow();
    r.swipe({200, 600}, {200, 300});
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->names().back() == "swipe" && r.takesInput(); }));
    EXPECT_EQ(flow(), before);
    // Dragging from y 600 up to y 300 gives 600 - 300 = 300, kept in the recording instead of the
    // flow.
    EXPECT_EQ(r.recording()->scrollDistance, 300);
    EXPECT_EQ(engine->calls().back().to, QPointF(200, 300));
}

TEST_F(RecorderActions, OpenLinkReplacesTheFlowAndReplays) {
    RecorderModel& r = readyOn(screenOf({}));
    std::optional<Project> p = store->project();
    p->links = LinkSettings{.launchArgument = "-link"};
    store->setProject(p);
    r.openLink("mossgate://plant/monty");
    EXPECT_EQ(undo.undoActionName(), "Open Link");
    // The two old steps give way to a single launch whose arguments are the project's
    // launchArgument followed by the link.
    EXPECT_EQ(flow(), (std::vector<FlowStep>{FlowStep::launch(LaunchStep{{"-link", "mossgate://plant/monty"}, {}})}));
    // Comparing played() with the new flow keeps the wait from ending on the state left by the
    // first replay.
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.takesInput() && r.played() == flow(); }));
    EXPECT_EQ(engine->calls().back().steps, flow());
}

TEST_F(RecorderActions, NothingIsRecordedWhileTheRecordingTakesNoInput) {
    RecorderModel& r = readyOn(screenOf({element("water", std::nullopt, {20, 200, 100, 40})}));
    setFlow({FlowStep::wait(1)});  // no launch: it can't catch up
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.notice().has_value(); }));
    // Counted after the refused catch-up, so a call made by one of the gestures below would show.
    // Here a click doesn't reach the simulator at all, unlike one made while an alert is in front.
    const auto calls = engine->calls().size();
    r.tap({50, 220});
    r.swipe({200, 600}, {200, 300});
    r.waitFor({50, 220}, false);
    r.openLink("mossgate://plant/monty");
    EXPECT_EQ(flow(), (std::vector<FlowStep>{FlowStep::wait(1)}));
    EXPECT_EQ(engine->calls().size(), calls);
}

}  // namespace
}  // namespace veltrix::ui
