#include "VeltrixKit/Core/ManifestDates.h"

#include "VeltrixKit/Core/Json.h"

#include <QDate>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace veltrix::ManifestDates {

std::string format(const QDateTime& date) {
    const QDateTime utc = date.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    if (!day.isValid() || day.year() < 0 || day.year() > 9999)
        return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")).toStdString();
    // Written for every record of a manifest; plain digits are much quicker than a date format.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", day.year(), day.month(), day.day(),
                  time.hour(), time.minute(), time.second(), time.msec());
    return text;
}

namespace {

// The number in `count` ASCII digits at `at`, or -1.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<QDateTime> parse(std::string_view text) {
    // Strict on purpose: the system writes one form, and a date alone or a
    // local time must not slip in: yyyy-MM-ddTHH:mm:ss, then .zzz or not, then Z.
    if (text.size() != 20 && text.size() != 24) return std::nullopt;
    for (const auto& [at, mark] : {std::pair{4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'}})
        if (text[static_cast<std::size_t>(at)] != mark) return std::nullopt;
    if (text.back() != 'Z' || (text.size() == 24 && text[19] != '.')) return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), dayOfMonth = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    const int msec = text.size() == 24 ? digits(text, 20, 3) : 0;
    if (std::min({year, month, dayOfMonth, hour, minute, second, msec}) < 0) return std::nullopt;
    const QDate day(year, month, dayOfMonth);
    const QTime time(hour, minute, second, msec);
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    // One zone for every date: each QTimeZone::utc() call builds its zone anew.
    static const QTimeZone utc = QTimeZone::utc();
    return QDateTime(day, time, utc);
}

QDateTime decodeDate(const json::Value& value) {
    const std::string text = value.string();
    if (std::optional<QDateTime> date = parse(text)) return *date;
    value.fail(json::DecodingError::Kind::DataCorrupted,
               "\"" + text + "\" is not a date of the form 2026-01-13T09:41:00.000Z.");
}

json::Node encodeDate(const QDateTime& date) { return json::Node(format(date)); }

QDateTime now() { return QDateTime::currentDateTimeUtc(); }

}  // namespace veltrix::ManifestDates
