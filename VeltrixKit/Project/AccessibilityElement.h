#pragma once
// One element of a screen's accessibility tree, as the accessibility reader's
// describe-ui document gives it. A screen is the flat list of its elements.

#include "VeltrixKit/Core/JsonFwd.h"

#include <QByteArray>
#include <QRectF>

#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct AccessibilityElement {
    std::optional<std::string> identifier = std::nullopt;  // "AXUniqueId"
    std::optional<std::string> label = std::nullopt;       // "AXLabel"
    std::optional<std::string> value = std::nullopt;       // "AXValue", turned into text
    std::optional<std::string> type = std::nullopt;        // "type", such as "Button"
    std::optional<QRectF> frame = std::nullopt;            // "frame", in screen points, origin top left
    std::optional<std::string> subrole = std::nullopt;     // "subrole"; "AXSecureTextField" marks a password field

    bool operator==(const AccessibilityElement&) const = default;
};

// Reads one node of the document; its children are not looked at.
void decode(const json::Value& value, AccessibilityElement& element);
// Writes the node's own keys (no "children").
json::Node encode(const AccessibilityElement& element);

// Every node of a describe-ui array, parents before their children, children
// in order. Throws json::DecodingError when the document is not such an array.
std::vector<AccessibilityElement> decodeAccessibilityElements(const json::Value& document);
std::vector<AccessibilityElement> parseAccessibilityElements(const QByteArray& bytes);

}  // namespace veltrix
