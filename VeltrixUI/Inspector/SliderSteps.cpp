/*
 * Converts between a setting's real values and whole slider positions, and tidies values that were
 * dragged or typed. A scale fixes its tick count at construction, and both of its conversions rely
 * on that same count.
 */
#include "VeltrixUI/Inspector/SliderSteps.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

double SliderSteps::snapped(double position, double step) {
    const double multiple = step * std::round(position / step);
    // Removes binary residue: three steps of 0.1 give 0.30000000000000004, which becomes 0.3.
    return std::round(multiple * 1'000'000) / 1'000'000;
}

std::optional<double> SliderSteps::clamped(double typed, ValueRange range) {
    if (!std::isfinite(typed)) return std::nullopt;
    double value = typed <= range.lower ? range.lower : typed;
    if (value > range.upper) value = range.upper;
    return value;
}

namespace slider_scale_detail {

constexpr int fewestTicks = 1000;
constexpr int mostTicks = 1'000'000;

int ticksFor(ValueRange range, double step) {
    const double span = range.upper - range.lower;
    // An empty, reversed or unbounded range gets a single tick.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    // A range of 0 to 100 with step 0.5 gives 2000 ticks; 0 to 5 with step 1 gives 50, raised to
    // 1000 below.
    const double perStep = step > 0 && std::isfinite(step) ? std::ceil(span / step * 10) : fewestTicks;
    // Clamping comes before the cast, as a tiny step could exceed what an int holds.
    return static_cast<int>(std::clamp(perStep, double(fewestTicks), double(mostTicks)));
}

}  // namespace slider_scale_detail

SliderScale::SliderScale(ValueRange range, double step)
    : range_(range), ticks_(slider_scale_detail::ticksFor(range, step)) {}

int SliderScale::position(double value) const {
    const double span = range_.upper - range_.lower;
    if (!(span > 0) || !std::isfinite(value)) return 0;
    const double fraction = std::clamp((value - range_.lower) / span, 0.0, 1.0);
    return static_cast<int>(std::lround(fraction * ticks_));
}

double SliderScale::value(int position) const {
    // The ends return the bounds themselves, free of rounding.
    if (position <= 0) return range_.lower;
    if (position >= ticks_) return range_.upper;
    return range_.lower + (range_.upper - range_.lower) * position / ticks_;
}

}  // namespace veltrix::ui
