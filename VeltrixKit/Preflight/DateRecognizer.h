#pragma once
// Month and weekday names of a locale (with the English ones), and a
// recogniser of dates written with a month name, built from those names.

#include "VeltrixKit/Preflight/TextPattern.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

// Every name lowercased, trimmed of "." at both ends and longer than 2 characters.
struct CalendarNames {
    std::vector<std::string> days{};  // month and weekday names: those that make a text mention a day
    std::vector<std::string> february{};
    std::vector<std::string> thirtyDayMonths{};  // April, June, September, November
    std::vector<std::string> months{};           // all twelve, month after month
    // The same month names by month (index 0 is the first month); the recogniser reads months from them.
    std::array<std::vector<std::string>, 12> byMonth{};
    std::vector<std::string> weekdays{};
    // The names of `months`, `february` and `thirtyDayMonths` case-folded, as
    // `holdsMonthName` looks for them in every text; empty until `fold`.
    std::vector<icu::UnicodeString> folded{};

    void fold();
    // The names; `folded` only follows from them.
    bool operator==(const CalendarNames& other) const {
        return days == other.days && february == other.february && thirtyDayMonths == other.thirtyDayMonths &&
               months == other.months && byMonth == other.byMonth && weekdays == other.weekdays;
    }
};

enum class DayOrder { dayFirst, monthFirst };

// What the date check needs of one locale, computed once per locale
// identifier and process and never dropped.
struct DateLocale {
    CalendarNames names{};
    std::optional<TextPattern> writtenDates{};  // the recogniser below; nothing if it did not compile
    std::optional<TextPattern> impossibleDays{};
    DayOrder dayOrder = DayOrder::dayFirst;
    bool gregorian = true;  // the locale's calendar is the Gregorian one
};
const DateLocale& dateLocaleOf(const icu::Locale& locale);

// The names as one pattern alternation, longest first (equal lengths keep
// their order), each matching literally.
std::string alternationOf(const std::vector<std::string>& names);
// Days 30 and 31 next to February, 31 next to a month of thirty days, 32 to
// 99 next to any month; nothing if it does not compile.
std::optional<TextPattern> impossibleDayPattern(const CalendarNames& names);
// The cached pattern when the names are a cached locale's, else nothing.
const TextPattern* cachedImpossibleDayPattern(const CalendarNames& names);
// Whether the text may hold one of the month names as the month patterns
// read them (ignoring case by full case folding). Both patterns match only
// where a month name stands, so a text without one need not be searched.
bool holdsMonthName(const icu::UnicodeString& text, const CalendarNames& names);
// The order of the locale's best numeric pattern for year, month and day.
DayOrder dayOrderOf(const icu::Locale& locale);

// A date written with a month name: day and month first, month first, or year
// first, optionally after a weekday, optionally as a range of days ("5–7 May"),
// whose first day it gives. The numbers are as written (the day may be one the
// month lacks); the month counts from 1.
struct WrittenDate {
    TextRange range{};
    std::optional<std::int64_t> year = std::nullopt;
    int month = 1;
    int day = 1;

    bool operator==(const WrittenDate&) const = default;
};

std::vector<WrittenDate> writtenDates(const icu::UnicodeString& text, const DateLocale& locale);

}  // namespace veltrix
