#pragma once
// One more settle screenshot taken: the stable count so far and a preview.

#include "VeltrixKit/Png/PixelBuffer.h"

namespace veltrix {

struct SettleProgress {
    int stable = 0;  // capped at target
    int target = 0;
    PixelBuffer preview{};  // quarter-size thumbnail of the latest screenshot
    bool operator==(const SettleProgress&) const = default;
};

}  // namespace veltrix
