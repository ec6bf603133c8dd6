/*
 * Computes where one step lands from the rule's fields and the given value, storing nothing.
 */
#include "VeltrixUI/Support/StepRule.h"

#include <algorithm>

namespace veltrix::ui {

std::optional<double> StepRule::up(std::optional<double> value) const {
    if (!value) return minimum;
    if (absent) return std::min(maximum, *value + step);
    if (*value >= maximum) return value;
    return std::clamp(*value + step, minimum, maximum);
}

std::optional<double> StepRule::down(std::optional<double> value) const {
    if (absent) {
        if (!value || *value <= minimum) return std::nullopt;
        return std::max(minimum, *value - step);
    }
    if (!value) return minimum;
    if (*value <= minimum) return value;
    // With range 0 to 10 and step 3, 14 goes to 11 and is clamped to 10.
    return std::clamp(*value - step, minimum, maximum);
}

}  // namespace veltrix::ui
