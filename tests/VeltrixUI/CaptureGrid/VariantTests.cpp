/*
 * Checks how the grid derives its columns from cells and where it places them. The first test
 * gathers cells into variants; the others compute column frames, name wrapping and visible ranges
 * from plain numbers, without a widget. They share one worked example, and most change a field or
 * two of it to reach a limit.
 */
#include <gtest/gtest.h>

#include "VeltrixUI/CaptureGrid/GridMetrics.h"
#include "VeltrixUI/Values/Variant.h"
#include "tests/support/TestCells.h"

using namespace veltrix;
using veltrix::testing::storeCell;
using veltrix::ui::GridMetrics;
using veltrix::ui::Variant;

namespace {

// Widths are aspect times height: 0.46 * 260 = 119.6 and 0.5 * 260 = 130. Column 2 starts a new
// device. The groups name their first and last column, both included.
GridMetrics workedExampleMetrics() {
    GridMetrics metrics;
    metrics.tileHeight = 260;
    metrics.aspects = {0.46, 0.46, 0.5};
    metrics.deviceStarts = {2};
    metrics.rows = 4;
    metrics.available = 1000;
    metrics.groups = {{0, 1}, {2, 2}};
    return metrics;
}

}  // namespace

// Devices come in the order first met, and so do the variants within each: "fr" stays ahead of
// "de". The frame plays no part, so the tablet cells of "a" and "b" share a column.
TEST(Variant, OrdersColumnsByDeviceInFirstSeenOrderWithoutSorting) {
    const auto dark = Appearance::dark;
    struct Case {
        const char* what;
        std::vector<Cell> cells;
        std::vector<Variant> columns;
    };
    const Case cases[] = {
        {"interleaved devices gather per device",
         {storeCell("a", "fr", "phone"), storeCell("a", "en", "tablet"), storeCell("a", "de", "phone", dark),
          storeCell("b", "en", "tablet")},
         {{"fr", "phone", Appearance::light}, {"de", "phone", dark}, {"en", "tablet", Appearance::light}}},
        {"one column for the same variant on several frames",
         {storeCell("a", "en", "phone"), storeCell("b", "en", "phone"), storeCell("c", "en", "phone")},
         {{"en", "phone", Appearance::light}}},
        {"locales differing in case are two columns",
         {storeCell("a", "en-GB", "phone"), storeCell("a", "en-gb", "phone")},
         {{"en-GB", "phone", Appearance::light}, {"en-gb", "phone", Appearance::light}}},
        {"no cells", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Variant::ordered(c.cells), c.columns) << c.what;
}

// The gap is 12 between columns and 24 before a new device, so the width is 119.6 + 12 + 119.6 +
// 24 + 130 = 405.2. Centring keeps 138 free on the left and 16 on the right: 138 + (1000 - 154 -
// 405.2) / 2 = 358.4.
TEST(GridMetrics, PlacesTheWorkedExample) {
    const GridMetrics metrics = workedExampleMetrics();
    EXPECT_NEAR(metrics.columnsWidth(), 405.2, 1e-9);
    const std::pair<double, double> expected[] = {{358.4, 119.6}, {490, 119.6}, {633.6, 130}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(metrics.columnFrame(i).first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(metrics.columnFrame(i).second, expected[i].second, 1e-9) << i;
    }
}

TEST(GridMetrics, StartsAtTheRowHeadersWhenTooWideToCentre) {
    GridMetrics metrics = workedExampleMetrics();
    // One point less than the 154 kept free at the sides, so centring would put the first column
    // left of 138.
    metrics.available = metrics.columnsWidth() + 153;
    EXPECT_DOUBLE_EQ(metrics.columnFrame(0).first, 138);
    metrics.available = 0;
    EXPECT_DOUBLE_EQ(metrics.columnFrame(0).first, 138);
}

TEST(GridMetrics, WrapsADeviceNameOnlyWhenItsGroupIsNarrowerThanTheNameAndRoom) {
    GridMetrics metrics = workedExampleMetrics();
    // The second group is one column of 130 points.
    metrics.deviceNameWidths = {10, 130 - 26};
    // A name of 104 plus 26 of room just fills the 130 points; one point more wraps.
    EXPECT_FALSE(metrics.deviceNameWraps());
    metrics.deviceNameWidths = {10, 130 - 25};
    EXPECT_TRUE(metrics.deviceNameWraps());
    metrics.deviceNameWidths = {};
    EXPECT_FALSE(metrics.deviceNameWraps());
}

// Rows start at 64 and the range excludes its end. A rectangle from 337 to 637 meets row 1 (336 to
// 596) and row 2 (from 608), hence {1, 3}. Past the last row both ends stop at 4, which is empty.
TEST(GridMetrics, FindsTheRowsAndColumnsARectangleMeets) {
    const GridMetrics metrics = workedExampleMetrics();  // pitch 272, four rows
    using Rows = GridMetrics::RowRange;
    EXPECT_EQ(metrics.rowsIn(QRectF(0, 0, 100, 64)), (Rows{0, 0}));
    EXPECT_TRUE(metrics.rowsIn(QRectF(0, 0, 100, 64)).empty());
    EXPECT_EQ(metrics.rowsIn(QRectF(0, 0, 100, 65)), (Rows{0, 1}));
    EXPECT_EQ(metrics.rowsIn(QRectF(0, 64 + 272 + 1, 100, 300)), (Rows{1, 3}));
    EXPECT_EQ(metrics.rowsIn(QRectF(0, 5000, 100, 100)), (Rows{4, 4}));

    EXPECT_EQ(metrics.columnsIn(QRectF(0, 0, 358.4, 10)), std::vector<int>{});  // touches column 0 only
    EXPECT_EQ(metrics.columnsIn(QRectF(400, 0, 240, 10)), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(metrics.columnsIn(QRectF(478, 0, 12, 10)), std::vector<int>{});  // the gap between 0 and 1
    EXPECT_EQ(GridMetrics().columnsIn(QRectF(0, 0, 1000, 1000)), std::vector<int>{});
    EXPECT_EQ(GridMetrics().columnsWidth(), 0);
    EXPECT_TRUE(GridMetrics().rowsIn(QRectF(0, 0, 1000, 1000)).empty());
}

// One point of available width is enough to make two metrics unequal.
TEST(GridMetrics, ComparesEveryInput) {
    GridMetrics changed = workedExampleMetrics();
    EXPECT_EQ(changed, workedExampleMetrics());
    changed.available = 999;
    EXPECT_NE(changed, workedExampleMetrics());
}
