#include "VeltrixKit/Capture/ElementFrame.h"

#include <cmath>

namespace veltrix {

std::optional<ElementFrame> ElementFrame::of(const std::optional<QRectF>& rect) {
    if (!rect) return std::nullopt;
    const QRectF r = rect->normalized();
    return ElementFrame{r.x(), r.y(), std::abs(r.width()), std::abs(r.height())};
}

void decode(const json::Value& value, ElementFrame& frame) {
    frame.x = value.required("x").number();
    frame.y = value.required("y").number();
    frame.width = value.required("width").number();
    frame.height = value.required("height").number();
}

json::Node encode(const ElementFrame& frame) {
    json::Node node = json::Node::object();
    node.set("x", frame.x);
    node.set("y", frame.y);
    node.set("width", frame.width);
    node.set("height", frame.height);
    return node;
}

}  // namespace veltrix
