#include "VeltrixUI/Editors/DateText.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace veltrix::ui::DateText {

std::string abbreviated(const QDateTime& moment, const std::string& locale, const QTimeZone& zone) {
    if (!moment.isValid()) return {};
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, where));
    if (!format) return moment.toString(Qt::ISODate).toStdString();
    const QByteArray zoneID = zone.isValid() ? zone.id() : QByteArray("UTC");
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID.toStdString())));
    icu::UnicodeString text;
    format->format(static_cast<UDate>(moment.toMSecsSinceEpoch()), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace veltrix::ui::DateText
