/*
 * Keeps derived column geometry in step with its inputs and answers placement, hit-testing and
 * scrolling queries from it. New inputs, a new tile height or a new visible width pass through
 * refresh, which rebuilds the column frames, total width, centring offset and wrapping flag; plain
 * scrolling only moves the visible rectangle. Tiles and header positions are then computed on
 * demand. Drawing and header hit-testing walk the same header sequence and frames, so what is
 * drawn and what answers a point agree.
 */
#include "VeltrixUI/CaptureGrid/MatrixLayout.h"
#include "VeltrixKit/Project/EnumRows.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace veltrix::ui {

namespace {

using G = GridMetrics;

// rawValue indexes this table by the enum's value, so its order must match the enum's; the
// assertion below stops the build otherwise.
constexpr std::array<std::pair<MatrixLayout::Kind, std::string_view>, 5> kindNames{{
    {MatrixLayout::Kind::band, "matrix-band"},
    {MatrixLayout::Kind::corner, "matrix-corner"},
    {MatrixLayout::Kind::column, "matrix-column"},
    {MatrixLayout::Kind::device, "matrix-device"},
    {MatrixLayout::Kind::row, "matrix-row"},
}};
static_assert(rowsCoverInOrder(kindNames), "every kind has its name, in order");

// The width a row header is drawn with, 10 less than the 138 of GridMetrics that its pane takes
// up. Unqualified uses in this file mean this one.
constexpr double rowHeaderWidth = 128;
constexpr double columnHeaderHeight = 20;
// The chrome beside and below the columns and rows.
constexpr double sideChrome = G::rowHeaderWidth + G::trailingMargin;

// Rectangles own their top and left edges, not their bottom and right ones.
bool holds(const QRectF& rect, QPointF point) {
    // Half-open on both axes, so a point on an edge shared by two frames belongs to exactly one of
    // them.
    return rect.left() <= point.x() && point.x() < rect.right() && rect.top() <= point.y() && point.y() < rect.bottom();
}

}  // namespace

std::string_view MatrixLayout::rawValue(Kind kind) { return kindNames[size_t(kind)].second; }

std::optional<MatrixLayout::Kind> MatrixLayout::kind(std::string_view raw) {
    for (const auto& [kind, name] : kindNames) {
        if (name == raw) return kind;
    }
    return std::nullopt;
}

// The corner lies above the column and device headers, which slide beneath it when scrolled
// sideways. Those lie above the band they stand on, and the band covers row headers scrolled up
// under it. Tiles are lowest.
int MatrixLayout::zIndex(Kind kind) {
    switch (kind) {
    case Kind::band: return 10;
    case Kind::corner: return 13;
    case Kind::column:
    case Kind::device: return 11;
    case Kind::row: return 5;
    }
    return tileZ;
}

MatrixLayout::MatrixLayout(Measure measure) : measure_(std::move(measure)) {
    metrics_.tileHeight = 260;
    refresh();
}

bool MatrixLayout::update(std::vector<double> aspects, std::set<int> deviceStarts, Groups groups,
                          const std::vector<std::string>& deviceNames, int rows) {
    // Replaced before the comparison: a NaN differs even from itself, so it would make every
    // update look like a change.
    for (double& aspect : aspects) {
        if (!G::isUsableAspect(aspect)) aspect = G::unknownAspect;
    }
    std::vector<double> widths;
    widths.reserve(deviceNames.size());
    // Without a measure each name counts as 0 wide. Names are compared by rounded width only, so a
    // renamed device of equal width is no change here.
    for (const std::string& name : deviceNames) widths.push_back(measure_ ? std::ceil(measure_(name)) : 0.0);
    if (aspects == metrics_.aspects && deviceStarts == metrics_.deviceStarts && groups == metrics_.groups &&
        widths == metrics_.deviceNameWidths && rows == metrics_.rows)
        return false;
    metrics_.aspects = std::move(aspects);
    metrics_.deviceStarts = std::move(deviceStarts);
    metrics_.groups = std::move(groups);
    metrics_.deviceNameWidths = std::move(widths);
    metrics_.rows = rows;
    refresh();
    return true;
}

bool MatrixLayout::setVisible(const QRectF& visible) {
    if (hasViewport_ && visible == visible_) return false;
    // Columns depend on the viewport's width, not its position or height, so scrolling skips the
    // refresh. The first call refreshes in any case.
    const bool widthChanged = !hasViewport_ || visible.width() != visible_.width();
    hasViewport_ = true;
    visible_ = visible;
    if (widthChanged) refresh();
    return true;
}

void MatrixLayout::refresh() {
    // Must be set before the frames are built, since they are centred in it. Without a viewport it
    // is 0, which puts the offset at 0 too.
    metrics_.available = hasViewport_ ? visible_.width() : 0;
    metrics_.columnFrames(columns_);
    columnsWidth_ = metrics_.columnsWidth();
    left_ = std::max(0.0, (metrics_.available - (columnsWidth_ + G::rowHeaderWidth + G::trailingMargin)) * 0.5);
    wraps_ = false;
    const size_t pairs = std::min(metrics_.groups.size(), metrics_.deviceNameWidths.size());
    const int columns = int(columns_.size());
    // One name that doesn't fit sets the flag for all device headers, so the search stops there.
    // Two 130-wide columns with a gap of 12 span 272; a name of 250 needs 250 + 26 = 276 and
    // wraps.
    for (size_t i = 0; i < pairs && !wraps_; ++i) {
        const auto [first, last] = metrics_.groups[i];
        // Groups come from the caller unchecked, and a bad range would index outside the column
        // frames.
        if (first < 0 || last < first || last >= columns) continue;
        const double span =
            columns_[size_t(last)].first + columns_[size_t(last)].second - columns_[size_t(first)].first;
        wraps_ = span < metrics_.deviceNameWidths[i] + G::nameRoom;
    }
}

// At least as large as the viewport, so content that fits leaves no room to scroll.
QSizeF MatrixLayout::contentSize() const {
    return {std::max(visible_.width(), columnsWidth_ + sideChrome),
            std::max(visible_.height(), contentHeight(metrics_.tileHeight))};
}

QPointF MatrixLayout::constrained(QPointF origin) const {
    const QSizeF content = contentSize();
    // The inner maximum keeps the upper bound from falling below 0, since std::clamp requires
    // ordered bounds.
    return {std::clamp(origin.x(), 0.0, std::max(0.0, content.width() - visible_.width())),
            std::clamp(origin.y(), 0.0, std::max(0.0, content.height() - visible_.height()))};
}

QPointF MatrixLayout::scrollTo(QPointF origin) {
    const QPointF to = constrained(origin);
    // The stored rectangle moves at once, so queries made before the view reports its scroll
    // already use the new origin. No refresh is needed because the width stays.
    visible_.moveTopLeft(to);
    return to;
}

std::optional<QPointF> MatrixLayout::setTileHeight(double height, std::optional<QPointF> anchor) {
    if (height == metrics_.tileHeight || !hasViewport_) {
        metrics_.tileHeight = height;
        refresh();
        return std::nullopt;
    }
    // The old sizes are taken before refresh overwrites them; the scale below needs both.
    const double oldHeight = metrics_.tileHeight;
    const double oldWidth = columnsWidth_;
    const QRectF visible = visible_;
    const QPointF at = anchor.value_or(visible.center());
    metrics_.tileHeight = height;
    refresh();
    const double rows = metrics_.rows;
    // The floor of 1 keeps the divisor positive.
    const double before = std::max((oldHeight + G::gap) * rows + G::contentExtra, 1.0);
    const double after = pitch() * rows + G::contentExtra;
    // Scales the anchor with the content, then subtracts its distance from the viewport's top.
    // With three rows going from 260 to 560 high, the content grows from 902 to 1802. An anchor at
    // y 451 with the top at 200 moves to 901, and the new origin is 901 - 251 = 650.
    const double y = at.y() * after / before - (at.y() - visible.top());
    const double wideBefore = std::max(oldWidth + sideChrome, 1.0);
    const double wideAfter = columnsWidth_ + sideChrome;
    const double x = at.x() * wideAfter / wideBefore - (at.x() - visible.left());
    return scrollTo({x, y});
}

std::optional<QPointF> MatrixLayout::reveal(TilePath path) {
    const auto tile = tileFrame(path);
    if (!hasViewport_ || !tile) return std::nullopt;
    const QRectF& v = visible_;
    // Solves for the origin that puts the tile's centre in the middle of the free area. In a
    // viewport 938 wide, 800 are free beside the pane, so the centre lands 538 from the left edge.
    return scrollTo({tile->center().x() - G::rowHeaderWidth - (v.width() - G::rowHeaderWidth) * 0.5,
                     tile->center().y() - G::headerBand - (v.height() - G::headerBand) * 0.5});
}

std::optional<QPointF> MatrixLayout::ensureVisible(TilePath path) {
    const auto tile = tileFrame(path);
    if (!hasViewport_ || !tile) return std::nullopt;
    const QRectF& v = visible_;
    // How far the panes reach into the visible rectangle.
    const double paneRight = paneX() - v.left() + G::rowHeaderWidth;
    // Handles one axis. A tile starting under the pane scrolls back by the hidden part. One ending
    // too far scrolls on by the overshoot, but no further than brings its start to the pane's
    // edge. With y 64 to 600 free and a tile from 620 to 880, the smaller of 280 and 556 moves the
    // origin by 280.
    const auto shown = [](double start, double end, double freeStart, double freeEnd, double origin) {
        if (start < freeStart) return origin - (freeStart - start);
        if (end > freeEnd) return origin + std::min(end - freeEnd, start - freeStart);
        return origin;
    };
    return scrollTo({shown(tile->left(), tile->right(), v.left() + paneRight, v.right(), v.left()),
                     shown(tile->top(), tile->bottom(), v.top() + G::headerBand, v.bottom(), v.top())});
}

double MatrixLayout::heightFitting(double width) const {
    double sum = 0;
    for (double aspect : metrics_.aspects) sum += aspect;
    // Taking the tile widths off the total leaves just the gaps, whatever their mix, and these
    // don't grow with the height.
    const double gaps = columnsWidth_ - metrics_.tileHeight * sum;
    // For two columns of aspect 0.5 and a width of 700 this is (700 - 154 - 12) / 1 = 534. The
    // 0.01 avoids dividing by zero without columns. A width below the chrome and gaps gives a
    // negative height.
    double height = (width - sideChrome - gaps) / std::max(sum, 0.01);
    // Columns a rounding error wider than the width would still bring a scroll bar.
    GridMetrics fitted = metrics_;
    // Steps down one representable double at a time, testing with the same summation that refresh
    // uses, so the rounding matches. The limit of 64 keeps the loop finite.
    for (int step = 0; step < 64; ++step) {
        fitted.tileHeight = height;
        if (fitted.columnsWidth() + sideChrome <= width) break;
        height = std::nextafter(height, -HUGE_VAL);
    }
    return height;
}

double MatrixLayout::contentHeight(double tileHeight) const {
    // Three rows at 260 give 272 * 3 + 86 = 902. The last tile ends at 880, which leaves 22 below
    // it.
    return (tileHeight + G::gap) * metrics_.rows + G::contentExtra;
}

// The pane stands at the centring offset until scrolling passes it, then sticks to the viewport's
// left edge.
double MatrixLayout::paneX() const { return std::max(visible_.left(), left_); }

bool MatrixLayout::isOverPanes(QPointF point) const {
    // The empty margin left of a centred pane counts as pane too.
    return point.y() < visible_.top() + G::headerBand || point.x() < paneX() + G::rowHeaderWidth;
}

std::optional<MatrixLayout::TilePath> MatrixLayout::tile(QPointF point) const {
    if (isOverPanes(point)) return std::nullopt;
    const QRectF at(point, QSizeF(0, 0));
    // Only the first index matters for an empty rectangle. A point in a gap yields the next tile,
    // which the frame test rejects: with 260-high tiles, y 340 gives row 1, but that tile starts
    // at 348.
    const int row = rowsIn(at).first;
    const int column = columnsIn(at).first;
    if (row >= metrics_.rows || column >= int(columns_.size())) return std::nullopt;
    const TilePath path{row, column};
    const auto frame = tileFrame(path);
    if (!frame || !holds(*frame, point)) return std::nullopt;
    return path;
}

std::optional<QRectF> MatrixLayout::tileFrame(TilePath path) const {
    if (path.column < 0 || path.column >= int(columns_.size()) || path.row < 0 || path.row >= metrics_.rows)
        return std::nullopt;
    const auto [x, width] = columns_[size_t(path.column)];
    return QRectF(x, pitch() * path.row + G::firstRowY, width, metrics_.tileHeight);
}

QRectF MatrixLayout::headerFrame(HeaderHit hit) const {
    switch (hit.kind) {
    case HeaderHit::Kind::row: return headerFrame(Kind::row, hit.index);
    case HeaderHit::Kind::column: return headerFrame(Kind::column, hit.index);
    case HeaderHit::Kind::device: return headerFrame(Kind::device, hit.index);
    }
    return {};
}

QRectF MatrixLayout::headerFrame(Kind kind, int index) const {
    const QRectF& v = visible_;
    switch (kind) {
    case Kind::band: return {v.left(), v.top(), v.width(), G::headerBand};
    case Kind::corner: return {v.left(), v.top(), paneX() - v.left() + G::rowHeaderWidth, G::headerBand};
    case Kind::column: {
        // The device header above ends where this one starts: 2 + 42 = 44 when wrapped, 8 + 28 =
        // 36 otherwise. At 20 high, both variants stay inside the 64-high band.
        const double y = v.top() + (wraps_ ? 44 : 36);
        if (index < 0 || index >= int(columns_.size())) return {0, y, 0, columnHeaderHeight};
        const auto [x, width] = columns_[size_t(index)];
        return {x, y, width, columnHeaderHeight};
    }
    case Kind::device: {
        const auto& groups = metrics_.groups;
        const int columns = int(columns_.size());
        if (index < 0 || index >= int(groups.size())) return {0, v.top(), 0, 0};
        const auto [first, last] = groups[size_t(index)];
        if (first < 0 || last < first || last >= columns) return {0, v.top(), 0, 0};
        const double x = columns_[size_t(first)].first;
        const double right = columns_[size_t(last)].first + columns_[size_t(last)].second;
        return {x, v.top() + (wraps_ ? 2 : 8), right - x, wraps_ ? 42.0 : 28.0};
    }
    // Pinned sideways but scrolling with its tile; the height of a whole pitch also covers the gap
    // below, so row headers adjoin.
    case Kind::row: return {paneX(), pitch() * index + G::firstRowY, rowHeaderWidth, pitch()};
    }
    return {};
}

std::pair<int, int> MatrixLayout::columnsIn(const QRectF& rect) const {
    // Columns stand left to right with gaps between them, so both their left
    // and right edges ascend.
    const auto first = std::partition_point(columns_.begin(), columns_.end(), [&](const auto& column) {
        // Touching edges don't count. For columns at 246 to 376 and 388 to 518, a rectangle from
        // 376 to 400 skips the first and gives 1 ..< 2.
        return column.first + column.second <= rect.left();
    });
    const auto last =
        std::partition_point(first, columns_.end(), [&](const auto& column) { return column.first < rect.right(); });
    return {int(first - columns_.begin()), int(last - columns_.begin())};
}

namespace {

// Every header of the visible rectangle in the order of the elements.
template <class Layout, class Visit>
void forEachHeader(const Layout& layout, Visit&& visit) {
    using Kind = MatrixLayout::Kind;
    const QRectF v = layout.visible();
    const auto rows = layout.rowsIn(v);
    // The visitor receives row and item separately, and only row headers use the row; the callers
    // pick the index by kind.
    for (int row = rows.first; row < rows.last; ++row) visit(Kind::row, row, 0);
    visit(Kind::band, 0, 0);
    visit(Kind::corner, 0, 0);
    const auto [first, last] = layout.columnsIn(v);
    for (int column = first; column < last; ++column) visit(Kind::column, 0, column);
    const int groups = int(layout.groups().size());
    for (int group = 0; group < groups; ++group) {
        const QRectF frame = layout.headerFrame(Kind::device, group);
        if (v.left() < frame.right() && frame.left() < v.right()) visit(Kind::device, 0, group);
    }
}

}  // namespace

void MatrixLayout::elements(const QRectF& rect, std::vector<Element>& out) const {
    const auto rows = rowsIn(rect);
    const auto [first, last] = columnsIn(rect);
    // The 32 is room for the headers, a guess that only saves reallocation.
    if (!rows.empty() && first < last) out.reserve(out.size() + size_t((rows.last - rows.first) * (last - first)) + 32);
    for (int row = rows.first; row < rows.last; ++row) {
        const double y = pitch() * row + G::firstRowY;
        for (int column = first; column < last; ++column) {
            const auto [x, width] = columns_[size_t(column)];
            out.push_back({std::nullopt, row, column, QRectF(x, y, width, metrics_.tileHeight), tileZ});
        }
    }
    forEachHeader(*this, [&](Kind kind, int row, int item) {
        out.push_back({kind, row, item, headerFrame(kind, kind == Kind::row ? row : item), zIndex(kind)});
    });
}

std::vector<MatrixLayout::Element> MatrixLayout::elements(const QRectF& rect) const {
    std::vector<Element> out;
    elements(rect, out);
    return out;
}

std::optional<MatrixLayout::HeaderHit> MatrixLayout::header(QPointF point) const {
    // Tiles lie under every header and never answer, so only headers are asked.
    std::optional<Kind> top;
    int topIndex = 0;
    // Starts below the tiles' level so that any header can win.
    int topZ = tileZ - 1;
    forEachHeader(*this, [&](Kind kind, int row, int item) {
        const int index = kind == Kind::row ? row : item;
        // Of overlapping headers the highest wins, and at equal height the first visited. The band
        // and corner take part though they answer nothing, so a point on the corner doesn't reach
        // a column header hidden beneath it.
        if (zIndex(kind) <= topZ || !holds(headerFrame(kind, index), point)) return;
        top = kind;
        topIndex = index;
        topZ = zIndex(kind);
    });
    if (!top) return std::nullopt;
    switch (*top) {
    case Kind::row: return HeaderHit{HeaderHit::Kind::row, topIndex};
    case Kind::column: return HeaderHit{HeaderHit::Kind::column, topIndex};
    case Kind::device: return HeaderHit{HeaderHit::Kind::device, topIndex};
    case Kind::band:
    case Kind::corner: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace veltrix::ui
