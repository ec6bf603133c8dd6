#pragma once
// The numbers behind an inspector slider with its typed field: where the
// slider snaps, how a typed value is kept in range, and the integer scale a
// QSlider moves over.

#include <optional>

namespace veltrix::ui {

struct ValueRange {
    double lower = 0;
    double upper = 1;
    bool operator==(const ValueRange&) const = default;
};

namespace SliderSteps {

// The nearest multiple of `step`, counted from zero (not from the range's
// lower bound, and not clamped again), kept to six decimals; halves go away
// from zero.
double snapped(double position, double step);
// A typed value raised to the lower bound, then lowered to the upper; none
// when it is not finite.
std::optional<double> clamped(double typed, ValueRange range);

}  // namespace SliderSteps

// Integer slider positions over a range, ten to a step at least, so that
// positions between two steps exist and snap.
class SliderScale {
public:
    SliderScale(ValueRange range, double step);

    int ticks() const { return ticks_; }
    int position(double value) const;
    double value(int position) const;

private:
    ValueRange range_;
    int ticks_;
};

}  // namespace veltrix::ui
