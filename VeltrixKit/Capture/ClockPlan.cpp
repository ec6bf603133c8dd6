#include "VeltrixKit/Capture/ClockPlan.h"

#include "VeltrixKit/Simulator/AppClock.h"

#include <cstdint>
#include <variant>

namespace veltrix {

Environment ClockPlan::environment(Environment merging) const {
    return environment(std::move(merging), QDateTime::currentDateTime(), QTimeZone::systemTimeZone());
}

Environment ClockPlan::environment(Environment merging, const QDateTime& now, const QTimeZone& timeZone) const {
    const std::optional<QDateTime> begin = start(now, timeZone);
    if (!begin) return merging;
    return AppClock::environment(*begin, library, std::move(merging));
}

std::optional<QDateTime> ClockPlan::start(const QDateTime& now, const QTimeZone& timeZone) const {
    return AppClock::start(setting, statusBar, now, timeZone);
}

namespace {

std::string twoDigits(std::int64_t n) { return (n >= 0 && n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string ClockPlan::noStartSentence() const {
    const std::string opening = "The app clock couldn't be set: ";
    if (const auto* at = std::get_if<AppClock::Setting::DateTime>(&setting.value))
        return opening + "the calendar has no day " + std::to_string(at->year) + "-" + twoDigits(at->month) + "-" +
               twoDigits(at->day) + ".";
    if (std::holds_alternative<AppClock::Setting::StatusBar>(setting.value)) {
        if (!statusBar || !statusBar->time) return opening + "it takes its time from the status bar, which sets none.";
        return opening + "it takes its time from the status bar, and \"" + *statusBar->time +
               "\" is not a time of day like 9:41.";
    }
    return opening + "the calendar has no such time today.";
}

}  // namespace veltrix
