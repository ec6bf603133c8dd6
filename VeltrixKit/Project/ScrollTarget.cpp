/*
 * Reads and writes a scroll-to step as one flat JSON object, leaving the query's keys to shared
 * helpers and handling its own two.
 */
#include "VeltrixKit/Project/ScrollTarget.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/OptionalFields.h"

namespace veltrix {

void decode(const json::Value& value, ScrollTarget& target) {
    decodeQueryKeys(value, target.query);
    target.direction = optionalRecord<ScrollDirection>(value, "direction").value_or(ScrollDirection::down);
    auto swipes = value.optional("swipes");
    // An absent count reads as 10, so encode can leave out a 10 and lose nothing.
    target.swipes = swipes ? swipes->integer() : ScrollTarget::defaultSwipes;
}

json::Node encode(const ScrollTarget& target) {
    json::Node node = json::Node::object();
    encodeQueryKeys(target.query, node);
    node.set("direction", encode(target.direction));
    if (target.swipes != ScrollTarget::defaultSwipes) node.set("swipes", target.swipes);
    return node;
}

}  // namespace veltrix
