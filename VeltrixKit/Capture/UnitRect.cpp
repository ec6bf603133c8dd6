#include "VeltrixKit/Capture/UnitRect.h"

#include <algorithm>

namespace veltrix {

UnitRect UnitRect::united(const UnitRect& other) const {
    const double left = std::min(x, other.x);
    const double top = std::min(y, other.y);
    return {left, top, std::max(x + width, other.x + other.width) - left,
            std::max(y + height, other.y + other.height) - top};
}

void decode(const json::Value& value, UnitRect& rect) {
    rect.x = value.required("x").number();
    rect.y = value.required("y").number();
    rect.width = value.required("width").number();
    rect.height = value.required("height").number();
}

json::Node encode(const UnitRect& rect) {
    json::Node node = json::Node::object();
    node.set("x", rect.x);
    node.set("y", rect.y);
    node.set("width", rect.width);
    node.set("height", rect.height);
    return node;
}

}  // namespace veltrix
