#pragma once
// One entry of the project's device map: which simulator to capture on, by
// name and runtime or by identifier, and the screen size its captures must have.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/PixelSize.h"

#include <optional>
#include <string>

namespace veltrix {

struct DeviceSlot {
    std::optional<std::string> simulator = std::nullopt;  // as the simulator tool lists it; case counts
    std::optional<std::string> udid = std::nullopt;       // when present, alone decides the simulator
    std::optional<std::string> runtime = std::nullopt;    // narrows `simulator`, e.g. "iOS 18.2"
    std::optional<PixelSize> expectedSize = std::nullopt;

    bool operator==(const DeviceSlot&) const = default;
};

// A slot without any field decodes; validation asks for simulator or udid.
void decode(const json::Value& value, DeviceSlot& slot);
json::Node encode(const DeviceSlot& slot);

}  // namespace veltrix
