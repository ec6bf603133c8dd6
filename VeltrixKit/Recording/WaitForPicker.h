#pragma once
// Proposes what to wait for on a screen: elements new since the screen before,
// each with a query that matches exactly it, best kind first, then top to
// bottom and left to right.

#include "VeltrixKit/Project/AccessibilityElement.h"
#include "VeltrixKit/Project/ElementQuery.h"

#include <optional>
#include <utility>
#include <vector>

namespace veltrix {

struct WaitForSuggestion {
    enum class Kind { identifiedContent = 0, identifiedContainer = 1, heading = 2, label = 3 };
    static std::optional<Kind> kindFromRawValue(int rawValue);

    ElementQuery query{};
    AccessibilityElement element{};
    Kind kind = Kind::label;

    bool operator==(const WaitForSuggestion&) const = default;
};

namespace WaitForPicker {

std::vector<WaitForSuggestion> suggestions(const std::optional<std::vector<AccessibilityElement>>& previous,
                                           const std::vector<AccessibilityElement>& current, int limit);
std::optional<std::pair<ElementQuery, WaitForSuggestion::Kind>> candidate(
    const AccessibilityElement& element, const std::vector<AccessibilityElement>& current);

}  // namespace WaitForPicker

}  // namespace veltrix
