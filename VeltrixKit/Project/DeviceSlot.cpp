#include "VeltrixKit/Project/DeviceSlot.h"

namespace veltrix {

void decode(const json::Value& value, DeviceSlot& slot) {
    json::decodeOptional(value, "simulator", slot.simulator);
    json::decodeOptional(value, "udid", slot.udid);
    json::decodeOptional(value, "runtime", slot.runtime);
    json::decodeOptional(value, "expectedSize", slot.expectedSize);
}

json::Node encode(const DeviceSlot& slot) {
    json::Node node = json::Node::object();
    json::encodeOptional(node, "simulator", slot.simulator);
    json::encodeOptional(node, "udid", slot.udid);
    json::encodeOptional(node, "runtime", slot.runtime);
    json::encodeOptional(node, "expectedSize", slot.expectedSize);
    return node;
}

}  // namespace veltrix
