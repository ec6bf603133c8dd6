/*
 * Joins fractional rectangles and stores them as JSON through the shared four-number helpers.
 */
#include "VeltrixKit/Project/UnitRect.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/RectMembers.h"

#include <algorithm>

namespace veltrix {

UnitRect UnitRect::united(const UnitRect& other) const {
    const double left = std::min(x, other.x);
    const double top = std::min(y, other.y);
    // Compares far edges, then subtracts the near one: x 0.1 width 0.2 joined with x 0.5 width 0.3
    // gives x 0.1 width 0.7. A zero-size rectangle still counts as a point to include.
    return {left, top, std::max(x + width, other.x + other.width) - left,
            std::max(y + height, other.y + other.height) - top};
}

void decode(const json::Value& value, UnitRect& rect) { decodeRectMembers(value, rect); }

json::Node encode(const UnitRect& rect) { return encodeRectMembers(rect); }

}  // namespace veltrix
