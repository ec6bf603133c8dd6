// The mirror's fitting, point mapping, hover outline and scroll-to-swipe numbers.

#include "VeltrixUI/Recorder/MirrorGeometry.h"
#include "VeltrixUI/Recorder/RecordingLink.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using namespace MirrorGeometry;

TEST(MirrorGeometry, FitsTheScreenAndRoundsPhonesMoreThanTablets) {
    // The height is the tighter side: 600 / 956 × 440 gives 276.15. The phone's corner radius
    // below is an eighth of that width, while a tablet's is only a fiftieth.
    const QSizeF phone = fitted({600, 600}, {440, 956});
    EXPECT_NEAR(phone.width(), 276.15, 0.01);
    EXPECT_NEAR(phone.height(), 600, 1e-9);
    EXPECT_NEAR(cornerRadius(phone), 34.52, 0.01);
    const QSizeF tablet = fitted({600, 600}, {1032, 1376});
    EXPECT_NEAR(cornerRadius(tablet), 0.02 * tablet.width(), 1e-9);
    // A side of zero, in the view or in the screen, gives an empty size, so no caller gets a scale
    // divided by zero.
    EXPECT_EQ(fitted({0, 600}, {440, 956}), QSizeF(0, 0));
    EXPECT_EQ(fitted({600, 600}, {0, 956}), QSizeF(0, 0));
    EXPECT_EQ(screenSize(std::nullopt), QSizeF(440, 956));
}

TEST(MirrorGeometry, OneFactorMapsViewPointsAndWheelNotches) {
    // Half size: 440 × 956 shown at 220 × 478.
    EXPECT_EQ(screenPoint({110, 100}, {440, 956}, 220), QPointF(220, 200));
    // The factor is 956 / 478 = 2. A wheel notch counts as 10 view points and so gives 20, while a
    // precise delta is already in points, so 7 gives 14.
    EXPECT_EQ(scrollDelta(1, false, 956, 478), 20);
    EXPECT_EQ(scrollDelta(7, true, 956, 478), 14);
    EXPECT_EQ(factor({440, 956}, 0), 440);  // a degenerate width counts as 1
}

TEST(MirrorGeometry, AGestureBecomesOneVerticalSwipeInsideTheVisibleArea) {
    const QRectF visible(0, 100, 390, 600);  // 100 to 700
    struct Case {
        const char* what;
        QPointF start;
        double distance;
        std::optional<Swipe> swipe;
    };
    // A swipe is cut to 0.7 of the visible height: 0.7 × 600 = 420, so 150 ends at 570. One that
    // starts outside or ends too near the edge is centred on the middle, 400: a distance of 48
    // runs from 376 to 424. A start at x 3 is moved in to 8.
    const Case cases[] = {
        {"short of 12 points", {200, 400}, 11.9, std::nullopt},
        {"12 points", {200, 400}, 12, Swipe{{200, 400}, {200, 412}}},
        {"a flick, limited", {200, 150}, 1000, Swipe{{200, 150}, {200, 570}}},
        {"starting above the visible area", {200, 50}, 100, Swipe{{200, 350}, {200, 450}}},
        {"near the left edge", {3, 400}, -50, Swipe{{8, 400}, {8, 350}}},
        {"ending near the bottom", {200, 650}, 48, Swipe{{200, 376}, {200, 424}}},
    };
    for (const Case& c : cases) {
        ScrollGesture gesture;
        // The distance comes in two halves, so the 12-point threshold is tested on the sum and not
        // on a single event.
        gesture.add(c.start, c.distance / 2);
        gesture.add(c.start + QPointF(30, 30), c.distance / 2);  // the start stays where it began
        EXPECT_EQ(gesture.finish(visible), c.swipe) << c.what;
        EXPECT_FALSE(gesture.active()) << c.what;
        // Finishing empties the gesture even when it was too short, so a second finish can't send
        // the same swipe again.
        EXPECT_EQ(gesture.finish(visible), std::nullopt) << c.what;
    }
}

TEST(MirrorGeometry, TheOutlineSitsOnTheElementWithItsLabelAboveWhenThereIsRoom) {
    RecordedTarget target;
    target.element.frame = QRectF(20, 200, 160, 120);
    target.query.identifier = "plant-card-monty";
    target.matchCount = 1;
    target.isFirstMatch = true;
    // At scale 0.5 the box starts at (10, 100), and the label sits 26 above its top, at 74. The
    // width less 220 is −25 here, so x stops at 0.
    Outline o = outline(target, 0.5, {195, 422});
    EXPECT_EQ(o.box, QRectF(10, 100, 80, 60));
    EXPECT_EQ(o.label, QPointF(0, 74));  // x never beyond the width less 220
    EXPECT_EQ(o.text, "Tap #plant-card-monty");
    EXPECT_FALSE(o.warns);
    target.element.frame = QRectF(-10, 40, 1000, 30);  // 20 view points down, wider than the frame
    target.matchCount = 3;
    target.isFirstMatch = false;
    o = outline(target, 0.5, {500, 422});
    // Scaled, the element runs from −5 to 495; the part left of the frame is cut off. A label
    // above would be at −6, so it goes 4 below the bottom: 35 + 4 = 39.
    EXPECT_EQ(o.box, QRectF(0, 20, 495, 15));
    EXPECT_EQ(o.label, QPointF(0, 39));
    EXPECT_TRUE(o.warns);
    target.element.frame = QRectF(600, 400, 100, 50);
    o = outline(target, 0.5, {500, 422});
    // The box starts at 300, but 500 − 220 = 280 is the furthest right the label may begin.
    EXPECT_EQ(o.label.x(), 280);
    target.element.frame = QRectF(20, 200, 160, 160);  // 80 view points high: still above, never inside
    o = outline(target, 0.5, {500, 422});
    EXPECT_EQ(o.label, QPointF(10, 74));
    // A title just under a phone's status bar (47 points of 844): its label
    // goes below it rather than over the clock.
    target.element.frame = QRectF(20, 60, 160, 40);
    o = outline(target, 0.5, {195, 422});
    EXPECT_EQ(o.box, QRectF(10, 30, 80, 20));
    EXPECT_EQ(o.label, QPointF(0, 54));
    // The box top is 55, so the label lands at 29, just clear of the status bar's 47 × 0.5 = 23.5.
    target.element.frame = QRectF(20, 110, 160, 40);  // room above, under the status bar
    o = outline(target, 0.5, {195, 422});
    EXPECT_EQ(o.label, QPointF(0, 29));
}

TEST(RecordingLink, TrimsSpacesAndNeedsAScheme) {
    // A tab and a non-breaking space are trimmed as well as plain spaces, unlike the line break in
    // the last case.
    EXPECT_EQ(RecordingLink::openable(" \tmossgate://plant/monty\u00A0 "), "mossgate://plant/monty");
    EXPECT_EQ(RecordingLink::openable("https://example.com/x"), "https://example.com/x");
    EXPECT_EQ(RecordingLink::openable("example.com"), std::nullopt);
    EXPECT_EQ(RecordingLink::openable("   "), std::nullopt);
    EXPECT_EQ(RecordingLink::openable("mossgate://garden\n"), std::nullopt);  // line breaks stay
}

}  // namespace
}  // namespace veltrix::ui
