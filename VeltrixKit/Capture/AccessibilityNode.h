#pragma once
// A node of a saved screen's accessibility tree, numbered in walk order; node
// n is the same element as entry n of the screen's snapshot.

#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct AccessibilityNode {
    int id = 0;
    std::optional<std::string> type = std::nullopt;
    std::optional<std::string> label = std::nullopt;
    std::optional<std::string> value = std::nullopt;
    std::optional<std::string> identifier = std::nullopt;
    std::optional<std::string> subrole = std::nullopt;
    std::vector<AccessibilityNode> children{};

    bool isLabelled() const;
    std::string line() const;
    // Case-insensitive by the user's locale, in type, label, value or identifier; "" is in nothing.
    bool contains(const std::string& text) const;
    bool operator==(const AccessibilityNode&) const = default;
};

}  // namespace veltrix
