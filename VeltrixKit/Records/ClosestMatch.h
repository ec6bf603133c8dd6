#pragma once
// The elements of a screen that nearly matched a query that gave up, and how
// each differs, for failure records and messages.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/AccessibilityElement.h"
#include "VeltrixKit/Project/ElementQuery.h"
#include "VeltrixKit/Project/EnumRows.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

struct ClosestMatch {
    struct Difference {
        enum class Field { identifier, label, labelContains, value, type };

        Field field = Field::identifier;
        std::string expected{};
        std::optional<std::string> actual = std::nullopt;  // the element's text; its label for labelContains

        // "Label is "Settings", not "Profile"", "Has no identifier", ...
        std::string explanation() const;
        bool operator==(const Difference&) const = default;
    };

    std::optional<std::string> type = std::nullopt;
    std::optional<std::string> label = std::nullopt;
    std::optional<std::string> value = std::nullopt;
    std::optional<std::string> identifier = std::nullopt;
    int matchedFields = 0;
    std::vector<Difference> differences{};
    int treeIndex = 0;  // position in the searched elements, which is the saved tree's node number

    std::string title() const;
    // "Still on screen" without differences, else their explanations joined by ". ".
    std::string explanation() const;
    bool operator==(const ClosestMatch&) const = default;
};

inline constexpr std::array<std::pair<ClosestMatch::Difference::Field, std::string_view>, 5> differenceFieldRawValues{{
    {ClosestMatch::Difference::Field::identifier, "identifier"},
    {ClosestMatch::Difference::Field::label, "label"},
    {ClosestMatch::Difference::Field::labelContains, "labelContains"},
    {ClosestMatch::Difference::Field::value, "value"},
    {ClosestMatch::Difference::Field::type, "type"},
}};

std::string_view rawValue(ClosestMatch::Difference::Field field);

void decode(const json::Value& value, ClosestMatch::Difference& difference);
json::Node encode(const ClosestMatch::Difference& difference);
void decode(const json::Value& value, ClosestMatch& match);
json::Node encode(const ClosestMatch& match);

// At most `limit` elements that nearly match the query, best first; for an
// absence query, the matching elements still on screen in tree order.
std::vector<ClosestMatch> closestMatches(const ElementQuery& query, const std::vector<AccessibilityElement>& elements,
                                         int limit);

}  // namespace veltrix
