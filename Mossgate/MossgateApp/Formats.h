#pragma once
// Dates through the locale's own patterns for a set of fields (ICU skeletons),
// prices in the locale's currency.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace mossgate {

namespace Skeleton {
inline constexpr const char* weekdayDayMonth = "EEEEdMMMM";
inline constexpr const char* dayMonth = "dMMMM";
inline constexpr const char* dayMonthYear = "dMMMMy";
inline constexpr const char* weekday = "EEEE";
inline constexpr const char* narrowWeekday = "EEEEE";
inline constexpr const char* day = "d";
}  // namespace Skeleton

// The ICU locale for a Qt locale ("de_DE").
std::string icuLocale(const QLocale& locale);

// The moment with the fields of the skeleton, in the locale's order and
// punctuation, in the given time zone.
QString formatDate(const QDateTime& moment, const char* skeleton, const std::string& locale, const QTimeZone& zone);

// The currency of the locale's region, or "USD" when it has none.
QString currencyCode(const std::string& locale);
// The amount in the locale's currency and number layout; never converted.
QString formatPrice(double amount, const std::string& locale);

}  // namespace mossgate
