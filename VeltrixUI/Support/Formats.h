#pragma once
// Every number, moment and time the application shows, in one place: ICU's
// styles of the user's format locale (English in the user's region, the
// Gregorian calendar, Western digits), unless a test names another.

#include <QDateTime>
#include <QTimeZone>

#include <string>

namespace veltrix::ui::Formats {

// The ICU locale name the formats below use when none is given.
std::string localeName();

// A number with the locale's separator and grouping, at most so many
// fraction digits and none when they are zero ("2", "2.5", "2,5" in en_DE).
std::string number(double value, int maxFractionDigits, const std::string& locale = {});

// A moment in ICU's medium date and short time styles ("Jan 13, 2026, 9:41 AM"
// in en_US), in the process's time zone unless a test names another.
std::string dateTime(const QDateTime& moment, const std::string& locale = {},
                     const QTimeZone& zone = QTimeZone::systemTimeZone());

// Its time of day alone, in the short style ("9:41 AM", "09:41" in en_DE).
std::string time(const QDateTime& moment, const std::string& locale = {},
                 const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace veltrix::ui::Formats
