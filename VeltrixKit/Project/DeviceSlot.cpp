#include "VeltrixKit/Project/DeviceSlot.h"
#include "VeltrixKit/Core/JsonCoding.h"

namespace veltrix {

namespace {

constexpr std::tuple members{
    json::OptionalMember{"simulator", &DeviceSlot::simulator},
    json::OptionalMember{"udid", &DeviceSlot::udid},
    json::OptionalMember{"runtime", &DeviceSlot::runtime},
    json::OptionalMember{"expectedSize", &DeviceSlot::expectedSize},
};

}  // namespace

void decode(const json::Value& value, DeviceSlot& slot) { json::decodeMembers(value, slot, members); }

json::Node encode(const DeviceSlot& slot) { return json::encodeMembers(slot, members); }

}  // namespace veltrix
