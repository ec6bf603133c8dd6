/*
 * Turns a settle result into a JSON object and back; both directions must use the same key names,
 * or a written record no longer reads.
 */
#include "VeltrixKit/Records/SettleResult.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/OptionalFields.h"

namespace veltrix {

void decode(const json::Value& value, SettleResult& result) {
    result.settled = value.required("settled").boolean();
    result.seconds = value.required("seconds").number();
    result.screenshots = value.required("screenshots").intValue();
    result.changedRegion = optionalRecord<UnitRect>(value, "changedRegion");
}

json::Node encode(const SettleResult& result) {
    json::Node node = json::Node::object();
    node.set("settled", result.settled);
    node.set("seconds", result.seconds);
    node.set("screenshots", result.screenshots);
    // The key is left out when there is no region, so an absent region stays distinct from an
    // empty rectangle.
    if (result.changedRegion) node.set("changedRegion", encode(*result.changedRegion));
    return node;
}

}  // namespace veltrix
