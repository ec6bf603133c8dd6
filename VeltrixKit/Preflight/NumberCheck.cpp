/*
 * Reports numbers in one item's text in two stages: fixed patterns find failed computations and
 * floating-point residue, then the project's number rules that match the element compare the
 * numbers they read with their bounds. For a rule, a number goes from the pattern's match through
 * dash trimming, digit conversion and parsing to a decision on its sign, and only then to the
 * comparison. Positions refer to the text as shown, because digits are converted on the matched
 * piece alone. The patterns are built once and shared, while the break iterator belongs to its
 * thread.
 */
#include "VeltrixKit/Preflight/NumberCheck.h"

#include <unicode/brkiter.h>
#include <unicode/dcfmtsym.h>
#include <unicode/numfmt.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace veltrix {

namespace {

constexpr UChar32 minusSign = 0x2212;

// Grouping and decimal marks a number can carry, in the order they are tried.
constexpr UChar32 separators[] = {0x00A0, 0x202F, u'\'', u',', u'.', 0x066B, 0x066C};

icu::UnicodeString asciiDigitsOf(const icu::UnicodeString& text);

bool isCurrency(UChar32 c) { return u_charType(c) == U_CURRENCY_SYMBOL; }
bool isMinus(UChar32 c) { return c == u'-' || c == minusSign; }

// A hyphen-minus after a digit, or a digit and spaces, joins two numbers
// (5-10, 10 - 5, $5-$10): it is a dash, not the second number's sign.
bool isDash(const icu::UnicodeString& text, std::int32_t at) {
    // Only the ASCII hyphen can be a dash here, so in "5−3" with U+2212 the second number still
    // reads as -3.
    if (text.char32At(at) != u'-') return false;
    while (at > 0) {
        // In "10 - 5" the walk steps over the space and stops at 0, a digit, so the hyphen is a
        // dash; in "USD -5" it stops at D, so it is a sign.
        at = text.moveIndex32(at, -1);
        const UChar32 c = text.char32At(at);
        if (!u_isUWhiteSpace(c)) return u_isdigit(c);
    }
    return false;
}

bool isSign(const icu::UnicodeString& text, std::int32_t at) { return isMinus(text.char32At(at)) && !isDash(text, at); }

// The locale's decimal mark, or a full stop when it has none.
icu::UnicodeString decimalSeparator(const icu::Locale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(locale, status);
    if (U_FAILURE(status)) return u".";
    icu::UnicodeString mark = symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
    return mark.isEmpty() ? icu::UnicodeString(u".") : mark;
}

// The number's text read with the capture locale's decimal mark; nothing when
// it is ambiguous (the mark twice) or does not read.
std::optional<double> readNumber(icu::UnicodeString digits, const icu::UnicodeString& decimal) {
    digits.findAndReplace(icu::UnicodeString(minusSign), u"-");
    // Every mark but the decimal one is dropped as grouping: with a decimal comma, "1.234,5"
    // becomes "1234,5" here and "1234.5" below.
    for (UChar32 separator : separators) {
        const icu::UnicodeString mark(separator);
        if (mark != decimal) digits.findAndReplace(mark, u"");
    }
    const std::int32_t first = digits.indexOf(decimal);
    // With a decimal point, "1.2.3" is no single number and gives nothing.
    if (first >= 0 && digits.indexOf(decimal, first + decimal.length()) >= 0) return std::nullopt;
    digits.findAndReplace(decimal, u".");
    const std::string plain = utf8(digits);
    double value = 0;
    const auto [end, error] =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
    // The whole text must be consumed; a leftover character or a value out of double's range gives
    // nothing instead of a partial number.
    if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    return value;
}

void appendMatches(std::vector<TextFinding>& out, TextChecker::AllowedRanges& allowed, const TextPattern& pattern,
                   const icu::UnicodeString& text, const std::string& sentence) {
    for (const TextMatch& match : pattern.matches(text)) {
        if (allowed.covers(match.range)) continue;
        out.push_back({PreflightCheck::number, utf8(text, match.range), sentence});
    }
}

}  // namespace

const TextChecker::Rule& NumberCheck::notANumber() {
    // A word boundary could not stand before a leading minus at the start of the text, so a
    // lookbehind for letters guards "Infinity" instead.
    static const TextChecker::Rule rule{TextPattern::fixed(R"(\bNaN\b|(?<![\p{L}])-?Infinity\b)"),
                                        "A number that failed to compute."};
    return rule;
}

const TextPattern& NumberCheck::floatArtefact() {
    // The first form needs at least 12 decimals with a run of six zeros or nines near the end: in
    // 0.30000000000000004 the run is 15 zeros, followed by the 4. The second takes 14 or more
    // decimals after a full stop, whatever they are.
    static const TextPattern pattern =
        TextPattern::fixed(R"(\d+[.,](?=\d{12,})\d*?(0{6,}|9{6,})\d{1,3}\b|\d+\.\d{14,})");
    return pattern;
}

const TextPattern& NumberCheck::number() {
    // A mark counts only between digits, so the full stop that ends "Costs 5." stays out of the
    // match.
    static const TextPattern pattern = TextPattern::fixed(R"([-−]?\d+(?:[.,'\x{00A0}\x{202F}\x{066B}\x{066C}]\d+)*)");
    return pattern;
}

std::vector<TextFinding> NumberCheck::numbers(const TextChecker& checker, std::string_view textIn,
                                              const std::optional<std::string>& type,
                                              const std::optional<std::string>& label,
                                              const std::optional<std::string>& identifier) {
    const icu::UnicodeString text = utf16(textIn);
    std::vector<TextFinding> out;
    TextChecker::AllowedRanges allowed(checker, text);
    appendMatches(out, allowed, notANumber().pattern, text, notANumber().sentence);
    appendMatches(out, allowed, floatArtefact(), text, "A number shown without formatting.");

    // Looked up at the first rule that matches the element and reused for the others, as the
    // locale is the same for all of them.
    std::optional<icu::UnicodeString> decimal;
    for (const NumberRule& rule : checker.settings.numbers) {
        if (!rule.element.matches(type, label, identifier)) continue;
        if (!decimal) decimal = decimalSeparator(checker.locale);
        // Allow entries never excuse a number a rule rejects.
        for (const TextMatch& match : number().matches(text)) {
            // A dash the pattern took as a sign belongs to neither number.
            TextRange range = match.range;
            // In "5-10" the pattern matches "5" and "-10"; moving the start makes the second read
            // as 10, and a finding quotes it without the hyphen.
            if (isDash(text, range.start)) range.start = text.moveIndex32(range.start, 1);
            const icu::UnicodeString matched = text.tempSubStringBetween(range.start, range.end);
            std::optional<double> value = readNumber(asciiDigitsOf(matched), *decimal);
            if (!value) continue;
            // A sign inside the match is already in the value, so only a positive one is flipped:
            // "-5" stays -5, while "(5)" and "-$5" read as 5 and become -5 here.
            if (*value > 0 && isNegative(range, text)) *value = -*value;
            // Both bounds are inclusive. Each matching rule judges the number by itself, so two
            // rules can report the same one.
            if (rule.min && *value < *rule.min) {
                out.push_back({PreflightCheck::number, utf8(matched),
                               "Below the project's lowest for this element (" + format(*rule.min) + ")."});
            } else if (rule.max && *value > *rule.max) {
                out.push_back({PreflightCheck::number, utf8(matched),
                               "Above the project's highest for this element (" + format(*rule.max) + ")."});
            }
        }
    }
    return out;
}

std::string NumberCheck::asciiDigits(std::string_view text) { return utf8(asciiDigitsOf(utf16(text))); }

namespace {

icu::UnicodeString asciiDigitsOf(const icu::UnicodeString& text) {
    // Only a character past ASCII can be another script's digit.
    const char16_t* units = text.getBuffer();
    if (units && std::all_of(units, units + text.length(), [](char16_t unit) { return unit <= 0x7F; })) return text;
    // One iterator a thread: making one reads its rules anew.
    thread_local std::unique_ptr<icu::BreakIterator> iterator;
    // If creation fails the pointer stays empty: this call returns the text unchanged, and the
    // next one on the thread tries again.
    if (!iterator) {
        UErrorCode status = U_ZERO_ERROR;
        iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) iterator.reset();
    }
    icu::BreakIterator* characters = iterator.get();
    if (!characters) return text;
    // The iterator outlives the call but the text need not, so it must be given the new text
    // before first() is called.
    characters->setText(text);
    icu::UnicodeString out;
    std::int32_t start = characters->first();
    for (std::int32_t end = characters->next(); end != icu::BreakIterator::DONE;
         start = end, end = characters->next()) {
        // Only a character of one scalar has a whole-number value.
        const UChar32 c = text.char32At(start);
        if (U16_LENGTH(c) == end - start && c > 0x7F) {
            const double value = u_getNumericValue(c);
            // An Arabic-Indic five (U+0665) becomes "5", while ½ fails the whole-number test and a
            // single character worth 10 fails the upper limit. A digit outside the BMP shrinks
            // from two UTF-16 units to one, so offsets into the input don't hold for the result.
            if (value != U_NO_NUMERIC_VALUE && value >= 0 && value <= 9 && value == std::floor(value)) {
                out.append(static_cast<UChar>(u'0' + static_cast<int>(value)));
                continue;
            }
        }
        out.append(text, start, end - start);
    }
    return out;
}

}  // namespace

bool NumberCheck::isNegative(const TextRange& range, const icu::UnicodeString& text) {
    if (range.start < range.end && isSign(text, range.start)) return true;
    bool leadHasMinus = false;
    bool leadHasOpening = false;
    // Walks left from the number over spaces, currency signs, minuses and opening brackets, noting
    // what it passes, until something else ends the lead.
    for (std::int32_t at = range.start; at > 0;) {
        const std::int32_t before = text.moveIndex32(at, -1);
        const UChar32 c = text.char32At(before);
        // In "3 - $5" the walk stops at the hyphen and 5 stays positive; in "10-(5)" the bracket
        // was noted before the stop, so 5 is still negative.
        if (isDash(text, before)) break;  // what comes before it is another number's
        if (isMinus(c)) {
            leadHasMinus = true;
        } else if (c == u'(') {
            leadHasOpening = true;
        } else if (!u_isUWhiteSpace(c) && !isCurrency(c)) {
            break;
        }
        at = before;
    }
    if (leadHasMinus) return true;
    if (!leadHasOpening) return false;
    // An opening bracket counts only if its partner follows with nothing but spaces or currency
    // signs between: "(5 )" is negative, "(5 items)" is not.
    for (std::int32_t at = range.end; at < text.length(); at = text.moveIndex32(at, 1)) {
        const UChar32 c = text.char32At(at);
        if (c == u')') return true;
        if (!u_isUWhiteSpace(c) && !isCurrency(c)) break;
    }
    return false;
}

std::string NumberCheck::format(double value) {
    UErrorCode status = U_ZERO_ERROR;
    // English as the finding's sentence is, whatever the machine's locale.
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(icu::Locale::getUS(), status));
    if (U_FAILURE(status) || !formatter) {
        char buffer[64];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return error == std::errc() ? std::string(buffer, end) : std::string();
    }
    formatter->setGroupingUsed(false);
    // ICU's default of three decimals would round a bound such as 0.0005 and misstate it in the
    // sentence.
    formatter->setMaximumFractionDigits(6);
    icu::UnicodeString out;
    formatter->format(value, out);
    return utf8(out);
}

std::optional<std::int64_t> NumberCheck::integer(const TextMatch& match, int group, const icu::UnicodeString& text) {
    const std::optional<TextRange> range = match.group(group);
    // The emptiness test also lets the code below read the first character without a further
    // check.
    if (!range || range->start >= range->end || range->end > text.length()) return std::nullopt;
    const std::string digits = utf8(text, *range);
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    bool negative = false;
    if (*first == '+' || *first == '-') {
        negative = *first == '-';
        ++first;
    }
    // from_chars accepts a minus of its own, so without this digit test "+-5" would pass with two
    // signs.
    if (first == last || *first < '0' || *first > '9') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    // The value is never negative here, so negating it can't overflow; a magnitude beyond the
    // largest int64 has already given nothing.
    return negative ? -value : value;
}

}  // namespace veltrix
