#pragma once
// Dates and times on a screen that cannot be right: days no month has, times
// that do not exist, dates that were never set, and days or hours outside a
// project's date rules. Relative words and days without a year are placed by
// the capture's reference day.

#include "VeltrixKit/Preflight/DateRecognizer.h"
#include "VeltrixKit/Preflight/TextChecker.h"
#include "VeltrixKit/Preflight/TextPattern.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct DateCheck {
    struct Day {
        TextRange range{};
        DayStamp day{};
        bool hasYear = false;  // written in the text rather than inferred

        bool operator==(const Day&) const = default;
    };
    struct Reading {
        std::vector<Day> days{};
        std::vector<TextRange> impossible{};  // written days no calendar has

        bool operator==(const Reading&) const = default;
    };

    // Driver passes: the capture's checker (settings, locale, reference day) and one item (ASCII-digit text, element).
    static std::vector<TextFinding> dates(const TextChecker& checker, std::string_view text,
                                          const std::optional<std::string>& type,
                                          const std::optional<std::string>& label,
                                          const std::optional<std::string>& identifier);

    static Reading read(const TextChecker& checker, const icu::UnicodeString& text);
    static const CalendarNames& calendarNames(const icu::Locale& locale) { return dateLocaleOf(locale).names; }
    // Days 30 and 31 next to February, 31 next to a month of thirty days, 32 to 99 next to any month.
    static std::vector<TextRange> impossibleDays(const icu::UnicodeString& text, const CalendarNames& names);
    static DayOrder dayOrder(const icu::Locale& locale) { return dayOrderOf(locale); }
    // A day numbered in the locale's calendar, as a Gregorian day; nothing when the calendar has no such day.
    static std::optional<DayStamp> gregorian(std::int64_t year, std::int64_t month, std::int64_t day,
                                             const icu::Locale& locale);
    static DayStamp day(const DayStamp& stamp, std::int64_t adding);
    static bool mentionsDay(const icu::UnicodeString& text, const CalendarNames& names);
};

}  // namespace veltrix
