/*
 * Pins how the bounds of a screen, the part of it that can be seen and the swipe across that part
 * follow from accessibility frames. Frames come in through `elementAt`; the expected numbers are
 * fractions of the bounds: 11% is cut off the top and 4% off the bottom, unless a tab bar top is
 * given.
 */
#include "VeltrixKit/Capture/ScreenGeometry.h"

#include <gtest/gtest.h>

using namespace veltrix;

namespace {

AccessibilityElement elementAt(QRectF frame, std::optional<std::string> type = std::nullopt,
                               std::optional<std::string> subrole = std::nullopt) {
    AccessibilityElement e;
    e.frame = frame;
    e.type = std::move(type);
    e.subrole = std::move(subrole);
    return e;
}

}  // namespace

TEST(Geometry, BoundsAndTabBarFromElements) {
    // With no elements the bounds fall back to 390 by 844.
    EXPECT_EQ(ScreenGeometry(std::vector<AccessibilityElement>{}),
              ScreenGeometry(QRectF(0, 0, 390, 844), std::nullopt));
    // The application's frame wins over a window listed before it.
    EXPECT_EQ(
        ScreenGeometry({elementAt({0, 0, 100, 200}, "Window"), elementAt({0, 0, 440, 956}, "Application")}).bounds,
        QRectF(0, 0, 440, 956));
    EXPECT_EQ(ScreenGeometry({elementAt({5, 5, 100, 200}, "Window")}).bounds, QRectF(5, 5, 100, 200));
    const std::vector<AccessibilityElement> bottomTabs{elementAt({0, 0, 390, 844}, "Application"),
                                                       elementAt({0, 800, 100, 44}, "Button", "AXTabButton"),
                                                       elementAt({100, 790, 100, 54}, "Button", "AXTabButton")};
    // The higher of the two tab buttons counts: 790, not 800.
    EXPECT_EQ(ScreenGeometry(bottomTabs).tabBarTop, 790);
    // 422 is exactly half of 844, so this button isn't low enough to mark a tab bar.
    EXPECT_FALSE(ScreenGeometry({elementAt({0, 0, 390, 844}, "Application"),
                                 elementAt({0, 422, 100, 44}, "Button", "AXTabButton")})
                     .tabBarTop);
}

TEST(Geometry, VisibleAreaAndWhatItShows) {
    const ScreenGeometry plain(QRectF(0, 0, 390, 844), std::nullopt);
    const QRectF v = plain.visible();
    // 0.11 × 844 = 92.84 and 0.96 × 844 = 810.24, which leaves 717.4 between them.
    EXPECT_NEAR(v.top(), 92.84, 1e-9);
    EXPECT_NEAR(v.height(), 717.4, 1e-9);
    EXPECT_NEAR(v.bottom(), 810.24, 1e-9);

    struct Case {
        QRectF frame;
        bool shown;
    };
    const Case cases[] = {
        {QRectF(10, 100, 50, 40), true},
        {QRectF(10, 91.9, 50, 40), true},  // within the 1-point margin
        {QRectF(10, 91.5, 50, 40), false},
        {QRectF(10, 800, 50, 20), false},
        {QRectF(10, 0, 50, 0), false},
        {QRectF(0, v.top() - v.height() / 2 - 1, 390, v.height()), false},  // as tall as the area: centre above it
        {QRectF(0, v.top() + 1, 390, v.height()), true},
        {QRectF(0, v.top() + 0.5, 390, v.height() - 1), true},  // one point shorter must fit
        {QRectF(0, v.top() + 2.5, 390, v.height() - 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plain.shows(elementAt(c.frame)), c.shown) << c.frame.y() << " " << c.frame.height();
    EXPECT_FALSE(plain.shows(AccessibilityElement{}));

    // A tab bar at 50 lies above the visible top of 92.84; the height stops at 0 instead of going
    // negative.
    const ScreenGeometry closed(QRectF(0, 0, 390, 844), 50);
    EXPECT_EQ(closed.visible().height(), 0);
    EXPECT_FALSE(closed.shows(elementAt({10, 40, 10, 10})));
}

TEST(Geometry, SwipeCoversTheMiddleHalf) {
    // Visible area 400 high centred at 500: bounds height h with 0.11h top band.
    const double h = 400 / (1 - 0.11 - 0.04);
    // Puts the visible top at 300 and its bottom at 700, so a quarter of 400 either side of 500
    // gives 600 and 400.
    const double y0 = 500 - (0.11 * h + 200);
    const ScreenGeometry g(QRectF(0, y0, 200, h), std::nullopt);
    const auto [from, to] = g.swipe(ScrollDirection::down);
    EXPECT_NEAR(from.y(), 600, 1e-9);
    EXPECT_NEAR(to.y(), 400, 1e-9);
    EXPECT_EQ(from.x(), 100);
    const auto [upFrom, upTo] = g.swipe(ScrollDirection::up);
    EXPECT_NEAR(upFrom.y(), 400, 1e-9);
    EXPECT_NEAR(upTo.y(), 600, 1e-9);
}
