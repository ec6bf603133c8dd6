#pragma once
// Rectangles stored as an object of the four numbers "x", "y", "width", "height".

#include "VeltrixKit/Core/Json.h"

namespace veltrix {

template <class Rect>
void decodeRectMembers(const json::Value& value, Rect& rect) {
    rect.x = value.required("x").number();
    rect.y = value.required("y").number();
    rect.width = value.required("width").number();
    rect.height = value.required("height").number();
}

template <class Rect>
json::Node encodeRectMembers(const Rect& rect) {
    json::Node node = json::Node::object();
    node.set("x", rect.x);
    node.set("y", rect.y);
    node.set("width", rect.width);
    node.set("height", rect.height);
    return node;
}

}  // namespace veltrix
