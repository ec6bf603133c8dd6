#pragma once
// A status-bar override: every field is optional and an absent one is left to
// the simulator. Decoding accepts any values; problems() reports wrong ones.

#include "VeltrixKit/Core/JsonFwd.h"

#include <QTimeZone>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct Problem;

struct StatusBar {
    std::optional<std::string> time = std::nullopt;  // any text; "H:MM" when combined with date
    std::optional<std::string> date = std::nullopt;  // "YYYY-MM-DD"; only used together with time
    std::optional<std::string> dataNetwork = std::nullopt;
    std::optional<std::string> wifiMode = std::nullopt;
    std::optional<int> wifiBars = std::nullopt;  // 0...3
    std::optional<std::string> cellularMode = std::nullopt;
    std::optional<int> cellularBars = std::nullopt;          // 0...4
    std::optional<std::string> operatorName = std::nullopt;  // the empty text shows no name
    std::optional<std::string> batteryState = std::nullopt;
    std::optional<int> batteryLevel = std::nullopt;  // 0...100

    static constexpr std::array<std::string_view, 11> dataNetworks{"hide", "wifi", "3g",  "4g",     "lte",  "lte-a",
                                                                   "lte+", "5g",   "5g+", "5g-uwb", "5g-uc"};
    static constexpr std::array<std::string_view, 3> wifiModes{"searching", "failed", "active"};
    static constexpr std::array<std::string_view, 4> cellularModes{"notSupported", "searching", "failed", "active"};
    static constexpr std::array<std::string_view, 3> batteryStates{"charging", "charged", "discharging"};

    // Flags and values for the simulator tool's status-bar override, without
    // the tool's own words in front. Values are passed on unchecked.
    std::vector<std::string> overrideArguments(const QTimeZone& timeZone = QTimeZone::systemTimeZone()) const;

    // The date and time combined into one ISO 8601 instant in UTC with
    // milliseconds ("2026-01-13T08:41:00.000Z"), or nothing when they don't combine.
    static std::optional<std::string> timeValue(std::string_view time, const std::optional<std::string>& date,
                                                const QTimeZone& timeZone);

    // Messages that each begin with `location`; empty when the status bar is acceptable.
    std::vector<std::string> problems(std::string_view location,
                                      const QTimeZone& timeZone = QTimeZone::systemTimeZone()) const;
    // The same problems of the named profile's status bar.
    std::vector<Problem> check(const std::string& profile,
                               const QTimeZone& timeZone = QTimeZone::systemTimeZone()) const;

    bool operator==(const StatusBar&) const = default;
};

void decode(const json::Value& value, StatusBar& statusBar);
json::Node encode(const StatusBar& statusBar);

}  // namespace veltrix
