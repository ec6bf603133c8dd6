#include "VeltrixKit/Capture/ClockPlan.h"

#include "VeltrixKit/Simulator/AppClock.h"

namespace veltrix {

Environment ClockPlan::environment(Environment merging) const {
    return environment(std::move(merging), QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}

Environment ClockPlan::environment(Environment merging, const QDateTime& now, const QTimeZone& timeZone) const {
    const std::optional<QDateTime> start = AppClock::start(setting, statusBar, now, timeZone);
    if (!start) return merging;
    return AppClock::environment(*start, library, std::move(merging));
}

}  // namespace veltrix
