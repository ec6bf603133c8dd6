/*
 * Feeds a FlowRecording the events of a session, such as swipes, taps, waits and new screens, and
 * compares the flow steps it returns. The recording keeps state between calls: the current screen,
 * the screen before a run of swipes, the distance swiped and one postponed wait. The calls in a
 * test therefore build on each other and can't be reordered. Most screens are lists of numbered
 * rows, so the top of the first row tells how far the list has moved. The last test puts questions
 * to plain step lists and needs no recording.
 */
#include "Elements.h"
#include "VeltrixKit/Recording/FlowRecording.h"

#include <gtest/gtest.h>

using namespace veltrix;
using veltrix::testing::application;
using veltrix::testing::element;

namespace {

AccessibilityElement row(int i, double y) {
    std::string id = "row-" + std::to_string(i);
    auto e = element("Cell", nullptr, nullptr, QRectF(0, y, 390, 60));
    e.identifier = id;
    return e;
}

// Rows 0…n with the first at `top`; a fixed toolbar button.
std::vector<AccessibilityElement> list(int first, int count, double top) {
    // Rows are 60 high and follow each other without gaps, so with first = 0 row i is at top + 60
    // * i. The button's frame doesn't depend on top.
    std::vector<AccessibilityElement> out{application(), element("Button", "Add", "add", QRectF(300, 50, 60, 40))};
    for (int i = 0; i < count; ++i) out.push_back(row(first + i, top + 60 * i));
    return out;
}

// Throws on an unknown identifier, so a slip in a fixture fails the test. QueryBuilder must be
// able to describe the element, because its result is dereferenced.
RecordedTarget targetFor(const std::vector<AccessibilityElement>& screen, const std::string& identifier) {
    for (int i = 0; i < int(screen.size()); ++i)
        if (screen[std::size_t(i)].identifier == identifier) return *QueryBuilder::target(i, screen);
    throw std::runtime_error("no " + identifier);
}

ElementQuery byId(const std::string& identifier) { return ElementQuery{.identifier = identifier}; }

}  // namespace

TEST(FlowRecording, TapAfterSwipesScrollsFirst) {
    FlowRecording recording(list(0, 10, 100), std::nullopt);
    recording.scrolled(300, list(0, 15, -200));
    // The first row has gone from 100 to -200 to -500, so row-18 is now at -500 + 1080 = 580. The
    // first screen ended at row-9.
    recording.scrolled(300, list(0, 20, -500));

    // Visible before the swipes: no scroll step.
    EXPECT_EQ(recording.scrollingTo(byId("row-1")), std::nullopt);
    // Fixed chrome keeps its frame.
    EXPECT_EQ(recording.scrollingTo(byId("add")), std::nullopt);

    const auto steps = recording.tap(targetFor(recording.screen, "row-18"));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], FlowStep::scrollTo(ScrollTarget{byId("row-18"), ScrollDirection::down, 10}));
    EXPECT_EQ(steps[1], FlowStep::tap(byId("row-18")));
    // The scroll memory is gone after a scroll step.
    EXPECT_EQ(recording.tap(targetFor(recording.screen, "row-19")).size(), 1u);
}

TEST(FlowRecording, SwipesThatCancelOut) {
    FlowRecording recording(list(0, 10, 100), std::nullopt);
    recording.scrolled(200, list(0, 14, -100));
    // 200 and -200 add up to 0. Row-13 is on this screen and was not on the first one, yet without
    // a net movement there is no scroll step to give.
    recording.scrolled(-200, list(0, 14, -100));
    EXPECT_EQ(recording.scrollingTo(byId("row-13")), std::nullopt);
}

TEST(FlowRecording, AbsenceWaitsWaitForTheNextTap) {
    FlowRecording recording(list(0, 3, 100), std::nullopt);
    ElementQuery gone = byId("row-1");
    gone.absent = true;
    // Row-1 is still on the screen, so it is the next action that should make it go. The wait
    // yields no step now and is kept in pendingGone until a tap, which places it after its own
    // step.
    EXPECT_TRUE(recording.waitFor(gone).empty());
    ElementQuery gone2 = byId("row-2");
    gone2.absent = true;
    EXPECT_TRUE(recording.waitFor(gone2).empty());  // replaces the first
    const auto steps = recording.tap(targetFor(recording.screen, "add"));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1], FlowStep::waitFor(gone2));
    EXPECT_FALSE(recording.pendingGone);

    ElementQuery notThere = byId("row-9");
    notThere.absent = true;
    // Row-9 is not on the screen, so there is nothing to hold the wait back for and it becomes a
    // step at once.
    EXPECT_EQ(recording.waitFor(notThere), std::vector<FlowStep>{FlowStep::waitFor(notThere)});
}

TEST(FlowRecording, ArrivingKeepsScrollMemoryOnTheSameScreen) {
    FlowRecording recording(list(0, 10, 100), std::nullopt);
    recording.scrolled(300, list(0, 15, -200));
    // The arriving tree equals the one the swipe left, so this is still the same screen and the
    // start of the scroll is kept.
    recording.arrived(list(0, 15, -200));
    EXPECT_TRUE(recording.beforeScroll);
    EXPECT_TRUE(recording.previousScreen);
    // This screen shares no row with the list, so the remembered start and the distance would
    // mislead the next tap and are dropped.
    recording.arrived({application(), element("Heading", "Other", nullptr, QRectF(0, 100, 100, 30))});
    EXPECT_FALSE(recording.beforeScroll);
    EXPECT_EQ(recording.scrollDistance, 0);
    recording.replayed(list(0, 3, 100));
    EXPECT_FALSE(recording.previousScreen);
}

TEST(FlowRecording, ScrollDirectionFromTheMedian) {
    auto at = [](const char* label, double y) { return element("StaticText", label, nullptr, QRectF(0, y, 10, 10)); };
    FlowRecording recording({}, std::nullopt);
    // Elements are matched between the two screens, and the middle change in y decides. A negative
    // change means the content went up, which is a scroll down.
    recording.beforeScroll = std::vector{at("a", 100), at("b", 200), at("c", 300)};
    recording.screen = {at("a", 70), at("b", 190), at("c", 320)};  // -30, -10, +20
    EXPECT_EQ(recording.scrollDirection(), ScrollDirection::down);
    // With an even count the upper of the two middle values is taken: index 2 / 2 = 1 of the
    // sorted changes is +20, so the content went down and the direction is up.
    recording.screen = {at("a", 70), at("c", 320)};  // -30, +20: index 1
    EXPECT_EQ(recording.scrollDirection(), ScrollDirection::up);
    // No element is on both screens, so the sign of the swiped distance decides.
    recording.screen = {at("z", 70)};
    recording.scrollDistance = -5;
    EXPECT_EQ(recording.scrollDirection(), ScrollDirection::up);
    recording.scrollDistance = 5;
    EXPECT_EQ(recording.scrollDirection(), ScrollDirection::down);
}

TEST(FlowRecording, ClosingSteps) {
    const std::vector<FlowStep> endsWithWait{FlowStep::launch(), FlowStep::waitFor(byId("row-0"))};
    FlowRecording recording(list(0, 10, 100), std::nullopt);
    EXPECT_TRUE(recording.closingSteps(endsWithWait).empty());
    // The add button comes first in the list, yet the wait is for row-0. A flow that already ends
    // with a wait gets no second one, and a screen with nothing but the application element offers
    // nothing to wait for.
    EXPECT_EQ(recording.closingSteps({FlowStep::launch()}), std::vector<FlowStep>{FlowStep::waitFor(byId("row-0"))});
    FlowRecording empty({application()}, std::nullopt);
    EXPECT_TRUE(empty.closingSteps({FlowStep::launch()}).empty());
}

TEST(FlowRecording, StepListQuestions) {
    using S = std::vector<FlowStep>;
    const FlowStep linkLaunch = FlowStep::launch(LaunchStep{{"-link", "app://x"}, {}});
    ElementQuery gone = byId("spinner");
    gone.absent = true;
    // A wait for something to go away doesn't say which screen is reached, so it is no
    // destination.
    EXPECT_EQ(FlowSteps::destination(S{FlowStep::launch(), FlowStep::waitFor(gone)}), std::nullopt);
    EXPECT_EQ(FlowSteps::destination(S{FlowStep::waitFor(byId("a"))}), byId("a"));
    EXPECT_EQ(FlowSteps::destination(S{}), std::nullopt);
    EXPECT_TRUE(FlowSteps::tapsAfterLastLink(S{linkLaunch, FlowStep::tap(byId("a"))}));
    EXPECT_FALSE(FlowSteps::tapsAfterLastLink(S{FlowStep::tap(byId("a")), FlowStep::openURL("app://y")}));
    // Without any link in the list, every tap counts as coming after it. A scroll is not a tap, so
    // the next list gives false.
    EXPECT_TRUE(FlowSteps::tapsAfterLastLink(S{FlowStep::tap(byId("a"))}));
    EXPECT_FALSE(FlowSteps::tapsAfterLastLink(S{FlowStep::launch(), FlowStep::scrollTo({byId("a")})}));
    EXPECT_FALSE(FlowSteps::tapsAfterLastLink(S{}));
    EXPECT_TRUE(FlowSteps::opensLink(S{linkLaunch}));
    EXPECT_EQ(
        FlowSteps::tapQueries(S{FlowStep::tap(byId("a")), FlowStep::waitFor(byId("b")), FlowStep::tap(byId("c"))}),
        (std::vector<ElementQuery>{byId("a"), byId("c")}));
}
