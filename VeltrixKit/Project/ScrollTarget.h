#pragma once
// The payload of a scroll-to step. Its query is not nested: the query's keys
// sit beside "direction" and "swipes" in one object.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/ElementQuery.h"
#include "VeltrixKit/Project/ScrollDirection.h"

#include <cstdint>

namespace veltrix {

struct ScrollTarget {
    static constexpr std::int64_t defaultSwipes = 10;

    ElementQuery query{};
    ScrollDirection direction = ScrollDirection::down;
    // Any whole number decodes; validation keeps it within 1 to 50.
    std::int64_t swipes = defaultSwipes;

    bool operator==(const ScrollTarget&) const = default;
};

void decode(const json::Value& value, ScrollTarget& target);
// "direction" is always written; "swipes" only when it is not the default.
json::Node encode(const ScrollTarget& target);

}  // namespace veltrix
