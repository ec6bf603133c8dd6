#include "Mossgate/MossgateApp/Formats.h"

#include <unicode/ucurr.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace mossgate {

namespace {

QString fromUChars(const UChar* chars, int32_t length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(chars), length);
}

}  // namespace

std::string icuLocale(const QLocale& locale) { return locale.name().toStdString(); }

namespace {

// The locale's best pattern for a skeleton. Opening a pattern generator loads
// the locale's whole calendar data, and the screens format dozens of dates at
// start-up, so each pattern is worked out once.
std::optional<std::u16string> bestDatePattern(const char* skeleton, const std::string& locale) {
    static std::mutex lock;
    static std::map<std::pair<std::string, std::string>, std::u16string> patterns;
    const std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_pair(locale, std::string(skeleton));
    if (const auto found = patterns.find(key); found != patterns.end()) return found->second;

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateTimePatternGenerator, decltype(&udatpg_close)> generator(udatpg_open(locale.c_str(), &status),
                                                                                  &udatpg_close);
    if (U_FAILURE(status)) return std::nullopt;
    UChar skeletonChars[32];
    u_uastrncpy(skeletonChars, skeleton, 31);
    skeletonChars[31] = 0;
    UChar pattern[128];
    const int32_t patternLength = udatpg_getBestPattern(generator.get(), skeletonChars, -1, pattern, 128, &status);
    if (U_FAILURE(status)) return std::nullopt;
    std::u16string text(reinterpret_cast<const char16_t*>(pattern), static_cast<size_t>(patternLength));
    patterns.emplace(key, text);
    return text;
}

}  // namespace

QString formatDate(const QDateTime& moment, const char* skeleton, const std::string& locale, const QTimeZone& zone) {
    const std::optional<std::u16string> pattern = bestDatePattern(skeleton, locale);
    if (!pattern) return {};
    UErrorCode status = U_ZERO_ERROR;

    const std::u16string zoneId = QString::fromUtf8(zone.id()).toStdU16String();
    std::unique_ptr<UDateFormat, decltype(&udat_close)> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.c_str(), reinterpret_cast<const UChar*>(zoneId.data()),
                  static_cast<int32_t>(zoneId.size()), reinterpret_cast<const UChar*>(pattern->data()),
                  static_cast<int32_t>(pattern->size()), &status),
        &udat_close);
    if (U_FAILURE(status)) return {};

    UChar out[256];
    int32_t length =
        udat_format(format.get(), static_cast<UDate>(moment.toMSecsSinceEpoch()), out, 256, nullptr, &status);
    if (U_FAILURE(status)) return {};
    return fromUChars(out, length);
}

QString currencyCode(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UChar code[8] = {};
    int32_t length = ucurr_forLocale(locale.c_str(), code, 8, &status);
    if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length != 3) return QStringLiteral("USD");
    return fromUChars(code, length);
}

QString formatPrice(double amount, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
        unum_open(UNUM_CURRENCY, nullptr, 0, locale.c_str(), nullptr, &status), &unum_close);
    if (U_FAILURE(status)) return {};
    const std::u16string code = currencyCode(locale).toStdU16String();
    unum_setTextAttribute(format.get(), UNUM_CURRENCY_CODE, reinterpret_cast<const UChar*>(code.data()),
                          static_cast<int32_t>(code.size()), &status);
    UChar out[128];
    int32_t length = unum_formatDouble(format.get(), amount, out, 128, nullptr, &status);
    if (U_FAILURE(status)) return {};
    return fromUChars(out, length);
}

}  // namespace mossgate
