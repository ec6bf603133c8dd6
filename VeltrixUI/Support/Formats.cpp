/*
 * Formats numbers and moments through ICU, keeping in each thread the last date format and the
 * last number format made. A call settles the locale name first, then compares its request with
 * the kept one and builds a new format only when they differ. Because the kept formats are
 * thread_local, threads share none of them and need no lock.
 */
#include "VeltrixUI/Support/Formats.h"

#include "VeltrixKit/Core/UserLocale.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace veltrix::ui::Formats {

namespace {

// Making a format reads the locale's data: a list of 200 states, a tree's
// rows and a report's sentences ask for one many times over.
struct MadeDateFormat {
    // The request the format was made for; all three fields must match before it is used again.
    std::string locale;
    QByteArray zone;
    bool withDate = true;
    std::unique_ptr<icu::DateFormat> format;
};

// The locale by its name: a test, or the process, may change the default.
std::string named(const std::string& asked) { return asked.empty() ? localeName() : asked; }

// The pointer stays owned by the thread's cache and dies when a call with another locale, zone or
// style replaces the format, so callers use it at once and do not keep it.
icu::DateFormat* dateFormatFor(const std::string& locale, const QByteArray& zone, bool withDate) {
    thread_local MadeDateFormat made;
    if (made.format && made.locale == locale && made.zone == zone && made.withDate == withDate)
        return made.format.get();
    const icu::Locale where(locale.c_str());
    made.format.reset(
        withDate ? icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, where)
                 : icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
    made.locale = locale;
    made.zone = zone;
    made.withDate = withDate;
    // adoptTimeZone takes ownership of the new zone, so it is not deleted here.
    if (made.format)
        made.format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.toStdString())));
    return made.format.get();
}

std::string formatted(const QDateTime& moment, const std::string& locale, const QTimeZone& zone, bool withDate) {
    if (!moment.isValid()) return {};
    // An invalid zone counts as UTC. The locale is settled before the lookup, so a changed default
    // misses the kept format instead of reusing it.
    icu::DateFormat* format = dateFormatFor(named(locale), zone.isValid() ? zone.id() : QByteArray("UTC"), withDate);
    if (!format) return moment.toString(Qt::ISODate).toStdString();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

struct MadeNumberFormat {
    std::string locale;
    int digits = -1;
    std::unique_ptr<icu::NumberFormat> format;
};

icu::NumberFormat* numberFormatFor(const std::string& locale, int digits) {
    thread_local MadeNumberFormat made;
    // A failed creation leaves the format null, so the next call tries again even for the same
    // locale and digits.
    if (made.format && made.locale == locale && made.digits == digits) return made.format.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale.c_str());
    made.format.reset(icu::NumberFormat::createInstance(where, status));
    if (U_FAILURE(status)) made.format.reset();
    if (made.format) {
        made.format->setMinimumFractionDigits(0);
        made.format->setMaximumFractionDigits(digits);
    }
    made.locale = locale;
    made.digits = digits;
    return made.format.get();
}

}  // namespace

std::string localeName() { return userFormatLocale(); }

std::string number(double value, int maxFractionDigits, const std::string& locale) {
    // Infinities and NaN have no digits to show and must not reach the scaling below.
    if (!std::isfinite(value)) return "?";
    // Whatever rounds to zero reads "0", never "-0".
    const double scale = std::pow(10.0, maxFractionDigits);
    // With 2 digits, -0.004 scales to 0.4, below the half, and becomes plain 0; -0.006 scales to
    // 0.6 and goes on to round to -0.01.
    if (std::abs(value) * scale < 0.5) value = 0;
    icu::NumberFormat* format = numberFormatFor(named(locale), maxFractionDigits);
    if (!format) return std::to_string(value);
    icu::UnicodeString text;
    format->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string dateTime(const QDateTime& moment, const std::string& locale, const QTimeZone& zone) {
    return formatted(moment, locale, zone, true);
}

std::string time(const QDateTime& moment, const std::string& locale, const QTimeZone& zone) {
    return formatted(moment, locale, zone, false);
}

}  // namespace veltrix::ui::Formats
