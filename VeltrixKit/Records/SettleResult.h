#pragma once
// How a capture's screen settled, stored in its record under "settle".

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/UnitRect.h"

#include <optional>

namespace veltrix {

struct SettleResult {
    bool settled = false;
    double seconds = 0;  // hundredths
    int screenshots = 0;
    std::optional<UnitRect> changedRegion = std::nullopt;  // only when it timed out
    bool operator==(const SettleResult&) const = default;
};

void decode(const json::Value& value, SettleResult& result);
json::Node encode(const SettleResult& result);

}  // namespace veltrix
