#pragma once
// An element's frame in screen points, origin at the top left, y downwards.

#include "VeltrixKit/Core/JsonFwd.h"

#include <QRectF>

#include <optional>

namespace veltrix {

struct ElementFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // Left and top edges with non-negative extents, whichever corner the rectangle starts at.
    static std::optional<ElementFrame> of(const std::optional<QRectF>& rect);
    bool operator==(const ElementFrame&) const = default;
};

void decode(const json::Value& value, ElementFrame& frame);
json::Node encode(const ElementFrame& frame);

}  // namespace veltrix
