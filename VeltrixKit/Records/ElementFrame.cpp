#include "VeltrixKit/Records/ElementFrame.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/RectMembers.h"

#include <cmath>

namespace veltrix {

std::optional<ElementFrame> ElementFrame::of(const std::optional<QRectF>& rect) {
    if (!rect) return std::nullopt;
    const QRectF r = rect->normalized();
    return ElementFrame{r.x(), r.y(), std::abs(r.width()), std::abs(r.height())};
}

void decode(const json::Value& value, ElementFrame& frame) { decodeRectMembers(value, frame); }

json::Node encode(const ElementFrame& frame) { return encodeRectMembers(frame); }

}  // namespace veltrix
