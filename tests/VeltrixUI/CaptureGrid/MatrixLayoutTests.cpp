/*
 * Checks the geometry of the capture matrix as plain numbers, without a widget. Most tests share
 * one small grid whose positions can be worked out by hand; a test feeds columns, groups, names
 * and rows through update(), gives the visible area through setVisible(), and then asks for
 * frames, hits or scroll origins. The order matters for scrolling: without a visible area the
 * layout takes a new tile height but returns no origin. Tiles lie in content coordinates, while
 * the headers are pinned to the visible area, so many cases compare a resting view with a scrolled
 * one.
 */
#include <gtest/gtest.h>

#include "VeltrixUI/CaptureGrid/MatrixLayout.h"

#include <cmath>
#include <limits>

using veltrix::ui::GridMetrics;
using veltrix::ui::MatrixLayout;
using LayoutKind = MatrixLayout::Kind;
using Hit = MatrixLayout::HeaderHit;

namespace {

// Two phone columns and one tablet column at 260 points, four rows; names
// measure one point a character.
MatrixLayout workedExample(QRectF visible = {0, 0, 1000, 800}, std::vector<std::string> names = {"phone", "tablet"}) {
    // A name's width is its length, so that wrapping can be set off by choosing a string length,
    // with no font involved.
    MatrixLayout layout([](const std::string& name) { return double(name.size()); });
    // At 260 points the columns are 119.6, 119.6 and 130 wide. With 12 between columns of a group
    // and 24 before a new group they take 405.2, and 154 of fixed width makes 559.2. Rows repeat
    // every 272, which is 260 and a gap of 12.
    layout.update({0.46, 0.46, 0.5}, {2}, {{0, 1}, {2, 2}}, names, 4);
    layout.setVisible(visible);
    return layout;
}

// The expected values are short decimals while the layout sums products of doubles, so a tiny
// tolerance stands in for equality. The trace names the table case in a failure.
void expectNear(const QRectF& actual, const QRectF& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

void expectNear(QPointF actual, QPointF expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

}  // namespace

// With neither columns nor rows the content size is the fixed share alone, 154 by 86, the same
// amounts that the other tests add to the tiles.
TEST(MatrixLayout, StartsAt260PointsWithNothingToLayOut) {
    const MatrixLayout layout;
    EXPECT_EQ(layout.tileHeight(), 260);
    EXPECT_TRUE(layout.aspects().empty());
    EXPECT_EQ(layout.rows(), 0);
    EXPECT_FALSE(layout.hasViewport());
    EXPECT_FALSE(layout.tileFrame({0, 0}));
    EXPECT_EQ(layout.contentSize(), QSizeF(154, 86));
}

// Tiles carry no kind, so a tile's name must not turn into one, and the match is case-sensitive.
TEST(MatrixLayout, KindsGoByTheirNamesAndNoOther) {
    for (LayoutKind kind :
         {LayoutKind::band, LayoutKind::corner, LayoutKind::column, LayoutKind::device, LayoutKind::row})
        EXPECT_EQ(MatrixLayout::kind(MatrixLayout::rawValue(kind)), kind);
    EXPECT_EQ(MatrixLayout::rawValue(LayoutKind::device), "matrix-device");
    EXPECT_FALSE(MatrixLayout::kind("matrix-tile"));
    EXPECT_FALSE(MatrixLayout::kind("Matrix-band"));
}

// Content narrower than the view is centred: (1000 - 559.2) / 2 = 220.4, so column 0 moves from
// 138 to 358.4. In the view 400 wide the content overflows and no offset is added.
TEST(MatrixLayout, PlacesTilesAndPinnedHeaders) {
    const MatrixLayout centred = workedExample();
    // Scrolled right and down past the centring offset, in a narrow view.
    const MatrixLayout scrolled = workedExample({100, 500, 400, 300});
    // The tablet's name needs 130 + 1 points: the names wrap.
    const MatrixLayout wrapped = workedExample({0, 0, 1000, 800}, {"phone", std::string(105, 't')});
    struct Case {
        const char* what;
        const MatrixLayout& layout;
        std::optional<QRectF> frame;
        QRectF expected;
    };
    // Pinned frames add the visible origin: column 2's header rests at y 36 and is at 536 once
    // scrolled to 500. An index outside gives an empty frame and not a missing one, and a column
    // keeps its y and height even then. Wrapped device names take 42 points instead of 28, which
    // pushes the column headers from 36 to 44.
    const Case cases[] = {
        {"tile 0, 0", centred, centred.tileFrame({0, 0}), {358.4, 76, 119.6, 260}},
        {"tile row 2, column 2", centred, centred.tileFrame({2, 2}), {633.6, 620, 130, 260}},
        {"row 2's header spans 620 to 892", centred, centred.headerFrame(LayoutKind::row, 2), {220.4, 620, 128, 272}},
        {"band", centred, centred.headerFrame(LayoutKind::band, 0), {0, 0, 1000, 64}},
        {"corner reaches the row pane's edge", centred, centred.headerFrame(LayoutKind::corner, 0), {0, 0, 358.4, 64}},
        {"column 1", centred, centred.headerFrame(LayoutKind::column, 1), {490, 36, 119.6, 20}},
        {"column outside", centred, centred.headerFrame(LayoutKind::column, 3), {0, 36, 0, 20}},
        {"device 0 spans its columns", centred, centred.headerFrame(LayoutKind::device, 0), {358.4, 8, 251.2, 28}},
        {"device 1", centred, centred.headerFrame(LayoutKind::device, 1), {633.6, 8, 130, 28}},
        {"device outside", centred, centred.headerFrame(LayoutKind::device, 2), {0, 0, 0, 0}},
        {"not centred: column 0 at 138", scrolled, scrolled.tileFrame({0, 0}), {138, 76, 119.6, 260}},
        {"the row pane sticks to the left edge",
         scrolled,
         scrolled.headerFrame(LayoutKind::row, 1),
         {100, 348, 128, 272}},
        {"band pinned", scrolled, scrolled.headerFrame(LayoutKind::band, 0), {100, 500, 400, 64}},
        {"corner pinned", scrolled, scrolled.headerFrame(LayoutKind::corner, 0), {100, 500, 138, 64}},
        {"column pinned", scrolled, scrolled.headerFrame(LayoutKind::column, 2), {413.2, 536, 130, 20}},
        {"device outside, pinned", scrolled, scrolled.headerFrame(LayoutKind::device, 5), {0, 500, 0, 0}},
        {"wrapped column header", wrapped, wrapped.headerFrame(LayoutKind::column, 0), {358.4, 44, 119.6, 20}},
        {"wrapped device header", wrapped, wrapped.headerFrame(LayoutKind::device, 1), {633.6, 2, 130, 42}},
    };
    for (const Case& c : cases) {
        // Must stop the test here, since the next line dereferences the frame.
        ASSERT_TRUE(c.frame) << c.what;
        expectNear(*c.frame, c.expected, c.what);
    }
    // Unlike headers, a tile outside the grid has no frame at all; valid rows are 0 to 3 and valid
    // columns 0 to 2.
    EXPECT_FALSE(centred.tileFrame({4, 0}));
    EXPECT_FALSE(centred.tileFrame({0, 3}));
    EXPECT_FALSE(centred.tileFrame({-1, 0}));
    // Centred content reports the full visible width, 1000 and not 559.2. The height is 4 * 272 +
    // 86 = 1174.
    EXPECT_EQ(centred.contentSize(), QSizeF(1000, 1174));
    EXPECT_EQ(scrolled.contentSize().height(), 1174);
    EXPECT_NEAR(scrolled.contentSize().width(), 559.2, 1e-9);
}

TEST(MatrixLayout, ADeviceNameWrapsWhenItsGroupIsNarrowerThanItsMeasuredWidthAnd26) {
    struct Case {
        double measured;
        bool wraps;
    };
    // The tablet's group is 130 wide; widths are rounded up before the test.
    const Case cases[] = {{103, false}, {104, false}, {103.2, false}, {104.2, true}, {105, true}};
    for (const Case& c : cases) {
        MatrixLayout layout([&](const std::string& name) { return name == "tablet" ? c.measured : 0.0; });
        layout.update({0.46, 0.46, 0.5}, {2}, {{0, 1}, {2, 2}}, {"phone", "tablet"}, 1);
        layout.setVisible({0, 0, 1000, 800});
        EXPECT_EQ(layout.deviceNameWraps(), c.wraps) << c.measured;
        EXPECT_EQ(layout.deviceNameWidths()[1], std::ceil(c.measured));
    }
}

// The two areas are kept apart on purpose here: the asked rectangle starts at y 700, below a view
// that ends at 400, so a mix-up of the two would change which rows appear.
TEST(MatrixLayout, TilesFollowTheAskedRectangleAndHeadersTheVisibleOne) {
    const MatrixLayout layout = workedExample({0, 0, 1000, 400});
    std::vector<MatrixLayout::Element> elements;
    // Far below the visible area: rows 2 and 3 of the middle column only.
    layout.elements({500, 700, 50, 400}, elements);
    std::vector<std::pair<std::optional<LayoutKind>, std::pair<int, int>>> seen;
    for (const auto& element : elements) seen.push_back({element.kind, {element.row, element.item}});
    // The order is part of the expectation: tiles first, then row headers, band, corner, columns
    // and devices. The index checks below rely on it.
    const decltype(seen) expected{
        {std::nullopt, {2, 1}},       {std::nullopt, {3, 1}},        // tiles
        {LayoutKind::row, {0, 0}},    {LayoutKind::row, {1, 0}},     // rows meeting 0 ..< 400
        {LayoutKind::band, {0, 0}},   {LayoutKind::corner, {0, 0}},  //
        {LayoutKind::column, {0, 0}}, {LayoutKind::column, {0, 1}}, {LayoutKind::column, {0, 2}},
        {LayoutKind::device, {0, 0}}, {LayoutKind::device, {0, 1}},
    };
    EXPECT_EQ(seen, expected);
    // Stacking runs from tiles at 0 through row headers at 5, the band at 10 and column and device
    // headers at 11 to the corner at 13, so row headers slide beneath the band and the corner
    // covers both.
    EXPECT_EQ(elements[0].z, 0);
    EXPECT_EQ(elements[2].z, 5);
    EXPECT_EQ(elements[4].z, 10);
    EXPECT_EQ(elements[5].z, 13);
    EXPECT_EQ(elements[6].z, 11);
    EXPECT_EQ(elements[9].z, 11);
    expectNear(elements[1].frame, *layout.tileFrame({3, 1}), "tile frame");

    // A device header left of the visible area is left out.
    const MatrixLayout right = workedExample({400, 0, 400, 400});
    // This view is too narrow for centring, so device 0 spans 138 to 389.2 and ends before 400,
    // while device 1 starts at 413.2 and is kept.
    const auto shown = right.elements({400, 0, 400, 400});
    int devices = 0;
    for (const auto& element : shown) devices += element.kind == LayoutKind::device ? 1 : 0;
    EXPECT_EQ(devices, 1);
}

// Both answers are half-open ranges, first index and one past the last, so an empty range such as
// 4, 4 still tells on which side of the grid the rectangle lies.
TEST(MatrixLayout, TellsTheRowsAndColumnsARectangleMeets) {
    const MatrixLayout layout = workedExample();
    struct Case {
        QRectF rect;
        GridMetrics::RowRange rows;
        std::pair<int, int> columns;
    };
    // Column 0 ends at 478 and column 1 starts at 490. A rectangle from 477 to 489 meets only the
    // first; one from 477.99 to 490.01 meets both. Merely touching an edge does not count, as the
    // last two cases show.
    const Case cases[] = {
        {{0, 0, 1000, 800}, {0, 3}, {0, 3}},
        {{0, 0, 1000, 64}, {0, 0}, {0, 3}},                              // above the first row
        {{477, 348, 12, 1}, {1, 2}, {0, 1}},                             // in the gap after column 0, which still meets
        {{477.99, 2000, 12.02, 5}, {4, 4}, {0, 2}},                      // below the last row
        {{0, 0, layout.tileFrame({0, 0})->left(), 10}, {0, 0}, {0, 0}},  // ends where column 0 starts
        {{layout.tileFrame({0, 2})->right(), 0, 100, 10}, {0, 0}, {3, 3}},  // starts where the last ends
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.rowsIn(c.rect), c.rows);
        EXPECT_EQ(layout.columnsIn(c.rect), c.columns);
    }
}

// Uses 320 columns in four groups with uneven aspects, a fractional tile height and a scrolled
// view, so that any difference in how positions are summed would show.
TEST(MatrixLayout, ColumnFramesAreTheMetricsOwnForManyColumns) {
    MatrixLayout layout;
    std::vector<double> aspects;
    std::set<int> starts;
    MatrixLayout::Groups groups;
    for (int device = 0; device < 4; ++device) {
        groups.push_back({device * 80, device * 80 + 79});
        if (device > 0) starts.insert(device * 80);
        for (int i = 0; i < 80; ++i) aspects.push_back(device % 2 ? 0.75 : 0.4601);
    }
    layout.update(aspects, starts, groups, {"a", "b", "c", "d"}, 6);
    layout.setVisible({1234.5, 0, 1600, 900});
    layout.setTileHeight(137.3);
    const GridMetrics& metrics = layout.metrics();
    for (int column = 0; column < int(aspects.size()); ++column) {
        const auto [x, width] = metrics.columnFrame(column);
        const QRectF tile = *layout.tileFrame({5, column});
        // Exact equality is intended: the layout must give the very doubles that the metrics give,
        // not merely close ones.
        ASSERT_EQ(tile.x(), x) << column;
        ASSERT_EQ(tile.width(), width) << column;
    }
    const auto [first, last] = layout.columnsIn(layout.visible());
    const auto expected = metrics.columnsIn(layout.visible());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(first, expected.front());
    // The metrics list the columns themselves, whereas the layout gives one past the last, hence
    // the added 1.
    EXPECT_EQ(last, expected.back() + 1);
    EXPECT_EQ(layout.deviceNameWraps(), metrics.deviceNameWraps());
}

// Infinite, negative, zero and NaN aspects are each replaced by 0.46, which keeps the content
// width finite.
TEST(MatrixLayout, AnAspectThatIsNoPositiveNumberCountsAsUnknown) {
    const double inf = std::numeric_limits<double>::infinity();
    MatrixLayout layout;
    EXPECT_TRUE(layout.update({inf, -0.5, 0, std::nan(""), 0.5}, {}, {{0, 4}}, {"x"}, 2));
    EXPECT_EQ(layout.aspects(), (std::vector<double>{0.46, 0.46, 0.46, 0.46, 0.5}));
    layout.setVisible({0, 0, 500, 500});
    EXPECT_TRUE(std::isfinite(layout.contentSize().width()));
    // The comparison is made on the replaced values, so giving 0.46 where NaN stood is no change.
    // Comparing raw input would report a change on each update, as NaN never equals itself.
    EXPECT_FALSE(layout.update({inf, -0.5, 0, 0.46, 0.5}, {}, {{0, 4}}, {"x"}, 2));
}

// Each call differs from the one before in a single input, first the names, then the rows, then
// the group starts, so the steps depend on their order.
TEST(MatrixLayout, AColumnUpdateChangesOnlyWhenAnInputDiffers) {
    MatrixLayout layout = workedExample();
    EXPECT_FALSE(layout.update({0.46, 0.46, 0.5}, {2}, {{0, 1}, {2, 2}}, {"phone", "tablet"}, 4));
    EXPECT_TRUE(layout.update({0.46, 0.46, 0.5}, {2}, {{0, 1}, {2, 2}}, {"phone", "tablets"}, 4));
    EXPECT_TRUE(layout.update({0.46, 0.46, 0.5}, {2}, {{0, 1}, {2, 2}}, {"phone", "tablets"}, 5));
    EXPECT_TRUE(layout.update({0.46, 0.46, 0.5}, {1}, {{0, 1}, {2, 2}}, {"phone", "tablets"}, 5));
    EXPECT_EQ(layout.rows(), 5);
}

// The point under the anchor keeps its place in the view: the new origin is the anchor scaled by
// new over old content size, less the anchor's distance from the view's corner, and then clamped
// to the content.
TEST(MatrixLayout, ZoomsAboutTheAnchor) {
    struct Case {
        const char* what;
        int rows;
        QRectF visible;
        double height;
        std::optional<QPointF> anchor;
        std::optional<QPointF> origin;
    };
    const double wideBefore = 405.2 + 154;
    // For the first case the width grows from 559.2 to 743.8, so x is 200 * 743.8 / 559.2 - 200,
    // about 66. At the bottom, height 120 makes the content 4 * 132 + 86 = 614 tall, and the
    // unclamped y of about 349 is held to 614 - 300 = 314.
    const Case cases[] = {
        {"anchor given",
         4,
         {0, 0, 400, 300},
         390,
         QPointF(200, 150),
         QPointF(200 * (1.42 * 390 + 36 + 154) / wideBefore - 200, 150 * 1694.0 / 1174 - 150)},
        {"the visible centre without one",
         4,
         {50, 100, 300, 200},
         390,
         std::nullopt,
         QPointF(200 * (1.42 * 390 + 36 + 154) / wideBefore - 150, 200 * 1694.0 / 1174 - 100)},
        {"no rows: the old height is 86 and y stays",
         0,
         {40, 0, 300, 200},
         390,
         std::nullopt,
         QPointF(190 * (1.42 * 390 + 36 + 154) / wideBefore - 150, 0)},
        {"clamped at the top left", 4, {0, 0, 400, 300}, 130, QPointF(10, 10), QPointF(0, 0)},
        {"clamped at the bottom", 4, {0, 874, 400, 300}, 120, QPointF(200, 1100), QPointF(0, 314)},
        {"the same height does not scroll", 4, {0, 0, 400, 300}, 260, QPointF(200, 150), std::nullopt},
    };
    for (const Case& c : cases) {
        MatrixLayout layout;
        layout.update({0.46, 0.46, 0.5}, {2}, {{0, 1}, {2, 2}}, {"phone", "tablet"}, c.rows);
        layout.setVisible(c.visible);
        const auto origin = layout.setTileHeight(c.height, c.anchor);
        EXPECT_EQ(layout.tileHeight(), c.height) << c.what;
        // Once both sides are known to agree, skipping a missing origin also covers the expected
        // one, and both can be dereferenced below.
        ASSERT_EQ(origin.has_value(), c.origin.has_value()) << c.what;
        if (!origin) continue;
        expectNear(*origin, *c.origin, c.what);
        // The layout has already moved its own visible area to the origin it returns; the size of
        // the area stays.
        expectNear(layout.visible().topLeft(), *origin, c.what);
        EXPECT_EQ(layout.visible().size(), c.visible.size()) << c.what;
    }
    MatrixLayout unseen;
    EXPECT_FALSE(unseen.setTileHeight(400, QPointF(10, 10)));
    EXPECT_EQ(unseen.tileHeight(), 400);
}

// Centring uses the area left free by the panes, which takes 138 from the width and 64 from the
// height. In a view of 400 by 300 that leaves 262 by 236, hence the halves 131 and 118.
TEST(MatrixLayout, RevealCentresTheTileBesideThePanesAsFarAsTheContentAllows) {
    struct Case {
        const char* what;
        QRectF visible;
        MatrixLayout::TilePath path;
        QPointF origin;
    };
    // For the clamped case the content ends at 559.2, so x stops at 559.2 - 400 = 159.2. For tile
    // 0, 0 the centred x is negative and becomes 0, while y is 206 - 64 - 118 = 24.
    const Case cases[] = {
        // Tile (3, 2) at x 413.2, y 892: the centred x 209.2 is past the content's 159.2.
        {"clamped right", {0, 0, 400, 300}, {3, 2}, {159.2, 840}},
        {"middle", {0, 0, 400, 300}, {1, 1}, {329.4 - 138 - 131, 478 - 64 - 118}},
        {"already in view, still centred", {0, 0, 400, 300}, {0, 0}, {0, 24}},
    };
    for (const Case& c : cases) {
        MatrixLayout layout = workedExample({9, 9, c.visible.width(), c.visible.height()});
        layout.scrollTo(c.visible.topLeft());
        const auto origin = layout.reveal(c.path);
        ASSERT_TRUE(origin) << c.what;
        expectNear(*origin, c.origin, c.what);
    }
    MatrixLayout layout = workedExample();
    // There is no origin for a tile outside the grid, nor, below, for a valid tile while no
    // visible area has been set.
    EXPECT_FALSE(layout.reveal({4, 0}));
    MatrixLayout unseen;
    unseen.update({0.5}, {}, {{0, 0}}, {"x"}, 1);
    EXPECT_FALSE(unseen.reveal({0, 0}));
}

TEST(MatrixLayout, TheFittingHeightFillsTheVisibleWidth) {
    MatrixLayout layout = workedExample();
    const double fitting = layout.heightFitting(1000);
    // The fixed 154 and the gaps of 12 and 24 do not grow with the tiles, so 1000 leaves 810,
    // shared among aspects that add up to 1.42.
    EXPECT_NEAR(fitting, 810 / 1.42, 1e-9);
    layout.setTileHeight(fitting);
    EXPECT_NEAR(layout.metrics().columnsWidth() + 154, 1000, 1e-9);

    MatrixLayout empty;
    // Without columns the divisor is 0.01 and not zero, so the result is huge but finite. A width
    // below 154 gives a negative height, which callers have to expect.
    EXPECT_NEAR(empty.heightFitting(1000), (1000 - 154) / 0.01, 1e-6);
    EXPECT_LT(empty.heightFitting(100), 0);

    // Never a rounding error wider than the width, which would bring a scroll bar.
    for (int width = 400; width <= 1600; ++width) {
        layout.setTileHeight(layout.heightFitting(width));
        EXPECT_LE(layout.metrics().columnsWidth() + 154, width) << width;
        EXPECT_NEAR(layout.metrics().columnsWidth() + 154, width, 1e-9) << width;
    }
    // Answers for the height passed in, not for the one set by the loop above: 4 * 112 + 86 = 534.
    EXPECT_DOUBLE_EQ(layout.contentHeight(100), (100 + 12) * 4 + 86);
}

// Two questions are asked of each point: which column, device or row header it hits, and whether
// it is over a pane at all. The band and the corner answer only the second.
TEST(MatrixLayout, AnswersTheTopmostHeaderUnderAPoint) {
    const MatrixLayout layout = workedExample();
    const MatrixLayout scrolled = workedExample({0, 100, 1000, 800});
    struct Case {
        const char* what;
        const MatrixLayout& layout;
        QPointF point;
        std::optional<Hit> hit;
        bool overPanes;
    };
    // Scrolled by 100, the corner covers y 100 to 164, so the point at 120 does not reach the
    // header of row 0 beneath it. The row pane ends at 358.4, beyond the row headers' own edge at
    // 348.4, which is why 358.3 is over a pane without a header.
    const Case cases[] = {
        {"a column header over the band", layout, {550, 45}, Hit{Hit::Kind::column, 1}, true},
        {"a device header over the band", layout, {400, 20}, Hit{Hit::Kind::device, 0}, true},
        {"the band where no header lies", layout, {900, 20}, std::nullopt, true},
        {"the corner", layout, {100, 20}, std::nullopt, true},
        {"the corner over a row header", scrolled, {250, 120}, std::nullopt, true},
        {"a row header", layout, {250, 400}, Hit{Hit::Kind::row, 1}, true},
        {"the top edge of row 1's band", layout, {250, 348}, Hit{Hit::Kind::row, 1}, true},
        {"a tile", layout, {400, 200}, std::nullopt, false},
        {"right of the row pane", layout, {358.5, 400}, std::nullopt, false},
        {"just inside the row pane", layout, {358.3, 400}, std::nullopt, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.layout.header(c.point), c.hit) << c.what;
        EXPECT_EQ(c.layout.isOverPanes(c.point), c.overPanes) << c.what;
    }
}

TEST(MatrixLayout, FindsTheTileUnderAPointButNotUnderThePanesOrInAGap) {
    const MatrixLayout layout = workedExample();
    struct Case {
        QPointF point;
        std::optional<MatrixLayout::TilePath> tile;
    };
    // Column 0 covers 358.4 to 478 and row 0 covers 76 to 336, so 484 and 340 fall into the gaps
    // that follow them.
    const Case cases[] = {
        {{400, 100}, MatrixLayout::TilePath{0, 0}},
        {{358.5, 76}, MatrixLayout::TilePath{0, 0}},  // its top left corner
        {{700, 900}, MatrixLayout::TilePath{3, 2}},
        {{484, 100}, std::nullopt},   // between columns 0 and 1
        {{400, 340}, std::nullopt},   // between rows 0 and 1
        {{400, 1200}, std::nullopt},  // below the last row
        {{900, 100}, std::nullopt},   // right of the last column
        {{400, 50}, std::nullopt},    // the band
        {{300, 100}, std::nullopt},   // the row pane
    };
    for (const Case& c : cases) EXPECT_EQ(layout.tile(c.point), c.tile) << c.point.x() << ", " << c.point.y();
    // Scrolled, a tile under the pinned band is not hit there.
    const MatrixLayout scrolled = workedExample({0, 100, 1000, 800});
    // The pinned band now covers y 100 to 164. Tile 0, 0 reaches from 76 to 336, so it is hidden
    // at 120 and can be hit at 200.
    EXPECT_FALSE(scrolled.tile({400, 120}));
    EXPECT_EQ(scrolled.tile({400, 200}), (MatrixLayout::TilePath{0, 0}));
}

// Each axis moves on its own, and only when the tile is partly hidden; a tile already clear gives
// back the present origin, not an empty answer.
TEST(MatrixLayout, EnsuringATileIsVisibleScrollsTheLeastThatClearsThePanes) {
    // A narrow view: columns at 138, 269.6 and 413.2; rows at 76, 348, 620, 892.
    struct Case {
        const char* what;
        double height;
        QPointF from;
        MatrixLayout::TilePath path;
        QPointF origin;
    };
    // Going right and down, the tile's far edges, 389.2 and 608, are lined up with the view's.
    // Going back, its near edges meet the panes at 138 and 64. In the 300-point view only 236 are
    // free for a tile of 260, so the top edge wins: 76 - 64 = 12, where lining up the bottom would
    // give 36.
    const Case cases[] = {
        {"already clear", 400, {0, 0}, {0, 0}, {0, 0}},
        {"right and down", 400, {0, 0}, {1, 1}, {389.2 - 300, 608 - 400}},
        {"back under the row pane", 400, {150, 0}, {0, 0}, {0, 0}},
        {"up under the band", 400, {0, 700}, {2, 0}, {0, 620 - 64}},
        {"taller than the free area: its top shows", 300, {0, 0}, {0, 0}, {0, 76 - 64}},
    };
    for (const Case& c : cases) {
        MatrixLayout layout = workedExample({0, 0, 300, c.height});
        layout.scrollTo(c.from);
        const auto origin = layout.ensureVisible(c.path);
        ASSERT_TRUE(origin) << c.what;
        expectNear(*origin, c.origin, c.what);
    }
    MatrixLayout layout = workedExample({0, 0, 300, 300});
    EXPECT_FALSE(layout.ensureVisible({4, 0}));
}
