/*
 * Formats a moment through ICU in a given locale and time zone, keeping the last format made so
 * that calls with the same pair reuse it.
 */
#include "VeltrixUI/Editors/DateText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace veltrix::ui::DateText {

namespace {

// Making a format reads the locale's data: a list of 200 states makes one.
struct MadeDateFormat {
    std::string locale;
    QByteArray zone;
    std::unique_ptr<icu::DateFormat> format;
};

// One format per thread: another locale or zone replaces it, so the returned pointer holds only
// until such a call. Null when ICU makes none.
icu::DateFormat* dateFormatFor(const std::string& locale, const QByteArray& zone) {
    thread_local MadeDateFormat made;
    if (made.format && made.locale == locale && made.zone == zone) return made.format.get();
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    made.format.reset(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, where));
    made.locale = locale;
    made.zone = zone;
    // The format takes ownership of the zone.
    if (made.format)
        made.format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.toStdString())));
    return made.format.get();
}

}  // namespace

std::string abbreviated(const QDateTime& moment, const std::string& locale, const QTimeZone& zone) {
    if (!moment.isValid()) return {};
    // An invalid zone reads as UTC.
    icu::DateFormat* format = dateFormatFor(locale, zone.isValid() ? zone.id() : QByteArray("UTC"));
    if (!format) return moment.toString(Qt::ISODate).toStdString();
    icu::UnicodeString text;
    // ICU counts milliseconds since 1970 in UTC, as toMSecsSinceEpoch does, so the value passes
    // unscaled and the format's zone sets the clock time.
    format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace veltrix::ui::DateText
