#pragma once
// How a profile's appClock text is read. The profile keeps the text; the
// setting is worked out from it wherever it is needed.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace veltrix::AppClock {

struct Setting {
    // A time of day: hour 0 to 23, minute 0 to 59.
    struct Time {
        int hour = 0;
        int minute = 0;
        bool operator==(const Time&) const = default;
    };
    // A full date and time; only hour and minute are bounded when read.
    struct DateTime {
        std::int64_t year = 0;
        std::int64_t month = 0;
        std::int64_t day = 0;
        int hour = 0;
        int minute = 0;
        bool operator==(const DateTime&) const = default;
    };
    // The time of day of the profile's status-bar override.
    struct StatusBar {
        bool operator==(const StatusBar&) const = default;
    };

    std::variant<Time, DateTime, StatusBar> value;

    // "status-bar", "9:41" or "2026-01-13T09:41"; nothing for any other text.
    static std::optional<Setting> parse(std::string_view text);

    bool operator==(const Setting&) const = default;
};

}  // namespace veltrix::AppClock
