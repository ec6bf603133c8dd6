#pragma once
// Where one click of a stepper's arrows lands. The plain rule keeps a value
// outside the range until the user steps (and then lands inside it); the
// rule with an absent value ("as is") steps up from absent to the minimum
// and down from the minimum, or from below it, to absent.

#include <optional>

namespace veltrix::ui {

struct StepRule {
    double minimum = 0;
    double maximum = 0;
    double step = 1;
    // Whether the value may be absent.
    bool absent = false;

    // Where an up or down click lands; none: absent. A plain rule's click
    // that cannot move (at or above the maximum going up, at or below the
    // minimum going down) stays where it is.
    std::optional<double> up(std::optional<double> value) const;
    std::optional<double> down(std::optional<double> value) const;
};

}  // namespace veltrix::ui
