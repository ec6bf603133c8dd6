#pragma once
// The settle decision on its own: enough stable comparisons after the minimum
// wait settle the screen, the time-out ends it unsettled.

#include "VeltrixKit/Project/Project.h"

#include <optional>

namespace veltrix {

struct SettleTracker {
    enum class Decision { keepWaiting, settled, timedOut };

    SettleOptions options{};
    int consecutiveStable = 0;
    int frames = 0;

    explicit SettleTracker(SettleOptions options) : options(options) {}
    // `changedFraction` is none for the first screenshot; `elapsed` in seconds.
    Decision add(std::optional<double> changedFraction, double elapsed);
};

}  // namespace veltrix
