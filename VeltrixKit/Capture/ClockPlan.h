#pragma once
// A run's app-clock plan: every launch turns it into launch environment with
// a start time worked out afresh at that moment.

#include "VeltrixKit/Project/AppClockSetting.h"
#include "VeltrixKit/Project/StatusBar.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"

#include <QDateTime>
#include <QTimeZone>

#include <filesystem>
#include <optional>

namespace veltrix {

struct ClockPlan {
    AppClock::Setting setting{AppClock::Setting::Time{0, 0}};
    std::optional<StatusBar> statusBar = std::nullopt;  // only its time, only for the status-bar setting
    std::filesystem::path library{};

    // The environment with the app-clock variables added, or unchanged when
    // the plan gives no start now.
    Environment environment(Environment merging) const;
    // The same with the moment and zone given, for tests and the recorder.
    Environment environment(Environment merging, const QDateTime& now, const QTimeZone& timeZone) const;

    bool operator==(const ClockPlan&) const = default;
};

}  // namespace veltrix
