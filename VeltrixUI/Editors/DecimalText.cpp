#include "VeltrixUI/Editors/DecimalText.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace veltrix::ui::DecimalText {

namespace {

// Making a format reads the locale's data; a tree's rows and a report's
// sentences ask for one many times over.
struct MadeNumberFormat {
    std::string locale;
    int digits = -1;
    std::unique_ptr<icu::NumberFormat> format;
};

icu::NumberFormat* numberFormatFor(const std::string& asked, int digits) {
    thread_local MadeNumberFormat made;
    // The default by its name: a test, or the process, may change it.
    const std::string locale = asked.empty() ? std::string(icu::Locale::getDefault().getName()) : asked;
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

std::string number(double value, int maxFractionDigits, const std::string& locale) {
    if (!std::isfinite(value)) return "?";
    // Whatever rounds to zero reads "0", never "-0".
    const double scale = std::pow(10.0, maxFractionDigits);
    if (std::abs(value) * scale < 0.5) value = 0;
    icu::NumberFormat* format = numberFormatFor(locale, maxFractionDigits);
    if (!format) return std::to_string(value);
    icu::UnicodeString text;
    format->format(value, text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace veltrix::ui::DecimalText
