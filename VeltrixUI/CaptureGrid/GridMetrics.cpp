/*
 * Computes where the capture columns and rows stand from one tile height and each column's
 * width-to-height ratio. Tile widths and gaps add up to a total, and that total decides how far
 * the block moves right to be centred in the available width. Column frames, the column query and
 * the name-wrapping test build on that offset, while rows depend on the tile height and gap alone.
 * Nothing is cached, so a changed field shows in the next call.
 */
#include "VeltrixUI/CaptureGrid/GridMetrics.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

double GridMetrics::columnsWidth() const {
    double width = 0;
    for (int i = 0; i < int(aspects.size()); ++i) {
        width += tileHeight * aspects[size_t(i)];
        if (i > 0) width += gapBefore(i);
    }
    return width;
}

bool GridMetrics::isUsableAspect(double aspect) { return std::isfinite(aspect) && aspect > 0; }

std::pair<double, double> GridMetrics::columnFrame(int column) const {
    // Half the spare width centres the block, and 0 replaces a negative value when the content is
    // too wide. One 130-wide column in 500 available leaves 500 - (130 + 138 + 16) = 216, so left
    // is 108 and the column starts at 246.
    const double left = std::max(0.0, (available - (columnsWidth() + rowHeaderWidth + trailingMargin)) * 0.5);
    double x = left + rowHeaderWidth;
    for (int i = 0; i < column; ++i) x += tileHeight * aspects[size_t(i)] + gapBefore(i + 1);
    return {x, tileHeight * aspects[size_t(column)]};
}

void GridMetrics::columnFrames(std::vector<std::pair<double, double>>& frames) const {
    frames.clear();
    const double left = std::max(0.0, (available - (columnsWidth() + rowHeaderWidth + trailingMargin)) * 0.5);
    double x = left + rowHeaderWidth;
    for (int i = 0; i < int(aspects.size()); ++i) {
        if (i > 0) x += tileHeight * aspects[size_t(i - 1)] + gapBefore(i);
        frames.emplace_back(x, tileHeight * aspects[size_t(i)]);
    }
}

bool GridMetrics::deviceNameWraps() const {
    const size_t pairs = std::min(groups.size(), deviceNameWidths.size());
    for (size_t i = 0; i < pairs; ++i) {
        const auto [first, last] = groups[i];
        const auto [lastX, lastWidth] = columnFrame(last);
        const double span = lastX + lastWidth - columnFrame(first).first;
        if (span < deviceNameWidths[i] + nameRoom) return true;
    }
    return false;
}

// A row's slot is the gap above its tile plus the tile. With 260-high tiles the pitch is 272, and
// a rectangle from y 300 to 700 gives floor(236 / 272) = 0 and ceil(636 / 272) = 3, so rows 0 to
// 2.
GridMetrics::RowRange GridMetrics::rowsIn(const QRectF& rect) const {
    const double pitch = tileHeight + gap;
    if (rows <= 0 || pitch <= 0) return {};
    // Clamped while still a double, because casting a value outside int's range is undefined.
    const auto clamped = [this](double value) { return int(std::clamp(value, 0.0, double(rows))); };
    return {clamped(std::floor((rect.top() - headerBand) / pitch)),
            clamped(std::ceil((rect.bottom() - headerBand) / pitch))};
}

std::vector<int> GridMetrics::columnsIn(const QRectF& rect) const {
    std::vector<int> columns;
    for (int i = 0; i < int(aspects.size()); ++i) {
        const auto [x, width] = columnFrame(i);
        if (x < rect.right() && rect.left() < x + width) columns.push_back(i);
    }
    return columns;
}

}  // namespace veltrix::ui
