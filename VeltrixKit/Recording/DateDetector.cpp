/*
 * Decides whether free text holds a date or time phrase by matching its words against a fixed
 * table; no date value is worked out. The text is cut into runs of letters, each word is kept both
 * as written and lowercased, and each phrase is slid along the words until one fits. A slot in a
 * phrase is either a literal or a word class backed by a set, and one word is tested against one
 * slot at a time. The sets and the table are built on first use.
 */
#include "VeltrixKit/Recording/DateDetector.h"

#include "VeltrixKit/Recording/UnicodeText.h"

#include <array>
#include <set>
#include <string>
#include <vector>

namespace veltrix::DateDetector {

namespace {

using Words = std::set<std::string, std::less<>>;

// One word of a phrase: a literal, or one of the word classes below.
enum class Slot { literal, unit, periodUnit, count, ordinal, month };

struct Token {
    Slot slot;
    // Views a string literal of the phrase table, so it stays valid; empty for the other slots,
    // where fits() does not read it.
    std::string_view word = {};
};

const Words& units() {
    static const Words words{"minute", "minutes", "hour",  "hours",  "day",  "days",
                             "week",   "weeks",   "month", "months", "year", "years"};
    return words;
}

// What "next", "this" and "last" name.
const Words& periodUnits() {
    static const Words words{"week",   "weekend", "month",  "year", "night",
                             "spring", "summer",  "autumn", "fall", "winter"};
    return words;
}

const Words& counts() {
    static const Words words{"a",     "an",    "one",  "two", "three",  "four",   "five", "six",
                             "seven", "eight", "nine", "ten", "eleven", "twelve", "few",  "couple"};
    return words;
}

const Words& ordinals() {
    static const Words words{"first",      "second",     "third",     "fourth",    "fifth",       "sixth",
                             "seventh",    "eighth",     "ninth",     "tenth",     "eleventh",    "twelfth",
                             "thirteenth", "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth",
                             "nineteenth", "twentieth",  "thirtieth"};
    return words;
}

// Month names as written, capitalised, so "you may first" is no date.
const Words& months() {
    // Looked up with the word as written: "May" is found, "may" and "MAY" are not.
    static const Words words{"January", "February", "March",     "April",   "May",      "June",
                             "July",    "August",   "September", "October", "November", "December"};
    return words;
}

// The phrases, each a run of words that must follow one another.
const std::vector<std::vector<Token>>& phrases() {
    static const std::vector<std::vector<Token>> table{
        {{Slot::literal, "next"}, {Slot::periodUnit}},
        {{Slot::literal, "this"}, {Slot::periodUnit}},
        {{Slot::literal, "last"}, {Slot::periodUnit}},
        {{Slot::literal, "in"}, {Slot::count}, {Slot::unit}},
        {{Slot::literal, "in"}, {Slot::count}, {Slot::count}, {Slot::unit}},  // in a few days
        {{Slot::count}, {Slot::unit}, {Slot::literal, "from"}, {Slot::literal, "now"}},
        {{Slot::literal, "noon"}},
        {{Slot::literal, "midday"}},
        {{Slot::literal, "midnight"}},
        {{Slot::literal, "weekend"}},
        {{Slot::literal, "end"}, {Slot::literal, "of"}, {Slot::literal, "the"}, {Slot::periodUnit}},
        {{Slot::month}, {Slot::ordinal}},
        {{Slot::ordinal}, {Slot::literal, "of"}, {Slot::month}},
    };
    return table;
}

// Takes both forms of the word because only a month depends on its capital; the other slots
// compare the lowercased form with lowercase entries.
bool fits(const Token& token, const std::string& word, const std::string& lower) {
    switch (token.slot) {
    case Slot::literal: return lower == token.word;
    case Slot::unit: return units().contains(lower);
    case Slot::periodUnit: return periodUnits().contains(lower);
    case Slot::count: return counts().contains(lower);
    case Slot::ordinal: return ordinals().contains(lower);
    case Slot::month: return months().contains(word);
    }
    return false;
}

}  // namespace

bool findsDate(std::string_view text) {
    const std::vector<std::string> words = UnicodeText::runs(text, UnicodeText::isLetter);
    // Lowercased word by word so that lower[i] and words[i] stay the same word, as the shared
    // index below needs.
    std::vector<std::string> lower;
    for (const auto& word : words) lower.push_back(UnicodeText::lowercased(word));
    for (const auto& phrase : phrases()) {
        // Adding to start, rather than subtracting from the unsigned words.size(), avoids wrapping
        // when the phrase is longer than the text: two words against a three-word phrase give 0 +
        // 3 <= 2, so the loop is skipped.
        for (std::size_t start = 0; start + phrase.size() <= words.size(); ++start) {
            bool all = true;
            for (std::size_t i = 0; i < phrase.size() && all; ++i)
                all = fits(phrase[i], words[start + i], lower[start + i]);
            if (all) return true;
        }
    }
    return false;
}

}  // namespace veltrix::DateDetector
