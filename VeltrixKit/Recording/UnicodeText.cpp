/*
 * Splits UTF-8 text into graphemes, classifies them, and lower-cases or folds text, converting to
 * ICU's UTF-16 strings and back for the work. graphemes() is the base of length(), and the
 * predicates expect one of its pieces, since they look at nothing beyond the first scalar.
 * Lower-casing uses the root locale, so results don't vary with the user's language.
 */
#include "VeltrixKit/Recording/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace veltrix::UnicodeText {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Answers -1 for an empty grapheme; U8_NEXT likewise gives a negative value for ill-formed UTF-8.
// The predicates test c >= 0 to cover both before they ask ICU for a property.
UChar32 firstScalar(std::string_view grapheme) {
    if (grapheme.empty()) return -1;
    std::int32_t offset = 0;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(grapheme.data()), offset, std::int32_t(grapheme.size()), c);
    return c;
}

}  // namespace

std::vector<std::string> graphemes(std::string_view text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    const icu::UnicodeString string = unicode(text);
    UErrorCode status = U_ZERO_ERROR;
    // One iterator per thread: ICU's iterators are not shared safely.
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without an iterator the text is split by code point, so e followed by U+0301 gives two
    // pieces where the iterator gives one.
    if (!iterator) {
        for (std::int32_t i = 0; i < string.length();) {
            std::int32_t next = string.moveIndex32(i, 1);
            out.push_back(utf8(icu::UnicodeString(string, i, next - i)));
            i = next;
        }
        return out;
    }
    // The iterator refers to string without copying it, so string must stay alive and unchanged
    // during the loop.
    iterator->setText(string);
    std::int32_t start = iterator->first();
    for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        out.push_back(utf8(icu::UnicodeString(string, start, end - start)));
    return out;
}

std::size_t length(std::string_view text) { return graphemes(text).size(); }

bool isNumber(std::string_view grapheme) {
    const UChar32 c = firstScalar(grapheme);
    return c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetter(std::string_view grapheme) {
    const UChar32 c = firstScalar(grapheme);
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool isLetterOrNumber(std::string_view grapheme) { return isLetter(grapheme) || isNumber(grapheme); }

std::string lowercased(std::string_view text) { return utf8(unicode(text).toLower(icu::Locale::getRoot())); }

// For example "É" folds to "é", decomposes to e and U+0301, and loses the mark to give "e".
std::string folded(std::string_view text) {
    icu::UnicodeString string = unicode(text).foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // If normalizing fails, string stays as it was and precomposed accents are kept.
    if (U_SUCCESS(status) && nfd) {
        icu::UnicodeString decomposed = nfd->normalize(string, status);
        if (U_SUCCESS(status)) string = decomposed;
    }
    icu::UnicodeString kept;
    for (std::int32_t i = 0; i < string.length();) {
        const UChar32 c = string.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) kept.append(c);
        i = string.moveIndex32(i, 1);
    }
    return utf8(kept.toLower(icu::Locale::getRoot()));
}

}  // namespace veltrix::UnicodeText
