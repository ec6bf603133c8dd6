#include "VeltrixKit/Capture/SettleTracker.h"

namespace veltrix {

SettleTracker::Decision SettleTracker::add(std::optional<double> changedFraction, double elapsed) {
    ++frames;
    if (changedFraction) consecutiveStable = *changedFraction <= options.threshold ? consecutiveStable + 1 : 0;
    // Settling wins over a time-out reached by the same screenshot.
    if (consecutiveStable >= options.stableFrames && elapsed >= options.minimumWait) return Decision::settled;
    if (elapsed >= options.timeout) return Decision::timedOut;
    return Decision::keepWaiting;
}

}  // namespace veltrix
