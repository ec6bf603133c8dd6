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
#include <string>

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
    // The start a launch at `now` gets, or nothing when the plan gives none.
    std::optional<QDateTime> start(const QDateTime& now, const QTimeZone& timeZone) const;
    // Why the plan gives no start, in a sentence: a capture fails with it
    // rather than pass off the real clock as the one set.
    std::string noStartSentence() const;

    bool operator==(const ClockPlan&) const = default;
};

}  // namespace veltrix
