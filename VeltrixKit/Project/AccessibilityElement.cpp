#include "VeltrixKit/Project/AccessibilityElement.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/OptionalFields.h"

#include <cmath>

namespace veltrix {

namespace {

// The reader gives values as strings, numbers or Booleans; all become text.
std::string valueText(const json::Value& v) {
    if (v.isString()) return v.string();
    if (v.isBool()) return v.boolean() ? "true" : "false";
    if (v.isNumber()) {
        const double d = v.number();
        if (std::trunc(d) == d && std::fabs(d) < 9.2e18) return std::to_string(v.integer());
        return json::formatNumber(d);
    }
    v.fail(json::DecodingError::Kind::TypeMismatch, "Expected a string, a number or a Boolean for the value.");
}

void collect(const json::Value& node, std::vector<AccessibilityElement>& out) {
    AccessibilityElement element;
    decode(node, element);
    out.push_back(std::move(element));
    if (auto children = node.optional("children")) {
        for (const json::Value& child : children->array()) collect(child, out);
    }
}

}  // namespace

void decode(const json::Value& value, AccessibilityElement& element) {
    element.type = optionalString(value, "type");
    element.label = optionalString(value, "AXLabel");
    element.identifier = optionalString(value, "AXUniqueId");
    element.subrole = optionalString(value, "subrole");
    if (auto v = value.optional("AXValue")) {
        element.value = valueText(*v);
    } else {
        element.value.reset();
    }
    if (auto f = value.optional("frame")) {
        element.frame = QRectF(f->required("x").number(), f->required("y").number(), f->required("width").number(),
                               f->required("height").number());
    } else {
        element.frame.reset();
    }
}

json::Node encode(const AccessibilityElement& element) {
    json::Node node = json::Node::object();
    setIfPresent(node, "type", element.type);
    setIfPresent(node, "AXLabel", element.label);
    setIfPresent(node, "AXValue", element.value);
    setIfPresent(node, "AXUniqueId", element.identifier);
    setIfPresent(node, "subrole", element.subrole);
    if (element.frame) {
        json::Node frame = json::Node::object();
        frame.set("x", element.frame->x());
        frame.set("y", element.frame->y());
        frame.set("width", element.frame->width());
        frame.set("height", element.frame->height());
        node.set("frame", std::move(frame));
    }
    return node;
}

std::vector<AccessibilityElement> decodeAccessibilityElements(const json::Value& document) {
    std::vector<AccessibilityElement> elements;
    for (const json::Value& node : document.array()) collect(node, elements);
    return elements;
}

std::vector<AccessibilityElement> parseAccessibilityElements(const QByteArray& bytes) {
    return decodeAccessibilityElements(json::Value::parse(bytes));
}

}  // namespace veltrix
