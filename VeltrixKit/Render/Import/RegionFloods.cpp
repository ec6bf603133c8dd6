/*
 * Compares a named rectangle and an outline with fitted corners, and finds the rim of a region in
 * a byte mask. Masks hold one byte per pixel, row after row, nonzero inside the region. One edge
 * test serves both counting the rim and peeling it off.
 */
#include "VeltrixKit/Render/Import/RegionFloods.h"

#include "VeltrixKit/Render/Import/FrameDetector.h"

#include <algorithm>
#include <cmath>

namespace veltrix {

// Corners are paired in order, clockwise from the top left; an offset of (3, 4) gives 5.
double distanceOff(const QRectF& named, const std::vector<QPointF>& corners) {
    const QRectF r = named.normalized();
    const QPointF box[4]{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    double off = 0;
    for (std::size_t k = 0; k < 4 && k < corners.size(); ++k) {
        off = std::max(off, std::hypot(box[k].x() - corners[k].x(), box[k].y() - corners[k].y()));
    }
    return off;
}

double fillOf(const std::vector<QPointF>& outline, const std::vector<QPointF>& corners) {
    const double area = std::abs(FrameDetector::polygonArea(corners));
    // A zero or non-finite area yields 0 instead of a division; abs ignores winding direction.
    return area > 0 && std::isfinite(area) ? std::abs(FrameDetector::polygonArea(outline)) / area : 0;
}

namespace {

bool isEdge(const std::vector<std::uint8_t>& region, int width, int height, int x, int y) {
    // Must come first: border pixels lack a neighbour to read.
    if (x == 0 || y == 0 || x == width - 1 || y == height - 1) return true;
    const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    const std::size_t w = static_cast<std::size_t>(width);
    return !region[i - 1] || !region[i + 1] || !region[i - w] || !region[i + w];
}

}  // namespace

std::int64_t RegionFloods::edgeCount(const std::vector<std::uint8_t>& region, int width, int height) {
    std::int64_t count = 0;
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++i) {
            if (region[i] && isEdge(region, width, height, x, y)) ++count;
        }
    }
    return count;
}

std::vector<std::uint8_t> RegionFloods::eroded(const std::vector<std::uint8_t>& region, int width, int height) {
    // Tests read `region`, not the copy, so exactly one layer goes: a full 5 × 5 leaves 3 × 3.
    std::vector<std::uint8_t> out = region;
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++i) {
            if (region[i] && isEdge(region, width, height, x, y)) out[i] = 0;
        }
    }
    return out;
}

}  // namespace veltrix
