/*
 * Looks scroll directions up in one table for both plain text and JSON, so the two forms can't
 * disagree.
 */
#include "VeltrixKit/Project/ScrollDirection.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/RawValueTable.h"

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(scrollDirectionRawValues), "every scroll direction has its raw value, in order");
static_assert(listsEveryValueInOrder(allScrollDirections));

std::string_view rawValue(ScrollDirection direction) { return rawValueIn(scrollDirectionRawValues, direction); }

std::optional<ScrollDirection> scrollDirectionFromRawValue(std::string_view raw) {
    return caseIn(scrollDirectionRawValues, raw);
}

// The match is exact: "down" decodes, while "Down" fails with a message that lists the allowed
// texts.
void decode(const json::Value& value, ScrollDirection& direction) {
    direction = decodeRawValue(value, scrollDirectionRawValues, "scroll direction");
}

// Goes through rawValue, so what is written here is what decode accepts.
json::Node encode(ScrollDirection direction) { return json::Node(std::string(rawValue(direction))); }

}  // namespace veltrix
