#pragma once
// Numbers on a screen that cannot be right: values that failed to compute,
// floating-point residue shown unformatted, and numbers outside the range a
// project rule sets for an element.

#include "VeltrixKit/Preflight/TextChecker.h"
#include "VeltrixKit/Preflight/TextPattern.h"

#include <unicode/unistr.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct NumberCheck {
    // Driver passes: the capture's checker (settings, locale, allow list) and one item (text as shown, element).
    static std::vector<TextFinding> numbers(const TextChecker& checker, std::string_view text,
                                            const std::optional<std::string>& type,
                                            const std::optional<std::string>& label,
                                            const std::optional<std::string>& identifier);

    // Every non-ASCII character whose whole-number value is 0 to 9 becomes that
    // ASCII digit; the text keeps its length in characters.
    static std::string asciiDigits(std::string_view text);
    // Whether the number at the range is meant as negative: its own sign, a
    // minus before it (over spaces and currency signs) or accounting brackets.
    // A hyphen-minus after a digit (and spaces) is a dash between two
    // numbers, never a sign.
    static bool isNegative(const TextRange& range, const icu::UnicodeString& text);
    // A bound for a sentence, in English as the sentence is on every machine
    // (not the capture's locale), without grouping.
    static std::string format(double value);
    // The whole number written in a capture group: an optional sign, then
    // ASCII digits; nothing for a group that took no part or is empty.
    static std::optional<std::int64_t> integer(const TextMatch& match, int group, const icu::UnicodeString& text);

    static const TextChecker::Rule& notANumber();
    static const TextPattern& floatArtefact();
    static const TextPattern& number();
};

}  // namespace veltrix
