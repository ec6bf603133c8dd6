/*
 * Pins down the text helpers with tables of input and expected output: splitting, number reading,
 * trimming, lowering, joining, listing and counting. The tables concentrate on the edges where
 * helpers differ from each other, such as which characters count as space and whether letters
 * beyond ASCII are lowered. One test checks trimming against Qt's Unicode data for each code point
 * instead of a table.
 */
#include "VeltrixKit/Core/Text.h"

#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text = veltrix::text;

TEST(Text, SplitsAndDropsEmptyPieces) {
    using Pieces = std::vector<std::string>;
    struct Case {
        std::string_view text, separators;
        Pieces pieces;
    };
    // The separators are a set of single characters, so " ,;" splits at a space, a comma or a
    // semicolon. An empty set splits nowhere and gives the whole text back.
    const std::vector<Case> cases{
        {"a,b,c", ",", {"a", "b", "c"}},
        {",,a,,b,", ",", {"a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"1,2 3;4", " ,;", {"1", "2", "3", "4"}},
        {"no-separator", ",", {"no-separator"}},
        {"a b", "", {"a b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::splitAtAny(c.text, c.separators), c.pieces) << c.text;
        // piecesOf takes one character, so it is compared where the set has exactly one; front()
        // on an empty set would be undefined.
        if (c.separators.size() == 1) {
            Pieces viewed;
            for (std::string_view piece : text::piecesOf(c.text, c.separators.front())) viewed.emplace_back(piece);
            EXPECT_EQ(viewed, c.pieces) << c.text;
        }
    }
}

TEST(Text, ReadsWholeNumbersOnly) {
    // One leading sign is allowed and the whole text must be used up, so "5x" and " 5" give
    // nothing. One past INT64_MAX gives nothing either, and is not clamped.
    const std::vector<std::pair<std::string_view, std::optional<std::int64_t>>> cases{
        {"42", 42},
        {"+7", 7},
        {"-7", -7},
        {"0", 0},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"+-5", std::nullopt},
        {" 5", std::nullopt},
        {"5 ", std::nullopt},
        {"5x", std::nullopt},
        {"1.5", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
    };
    for (const auto& [given, number] : cases) EXPECT_EQ(text::wholeNumber(given), number) << given;
    // Pieces that aren't whole numbers are left out without spoiling the rest: x, the empty piece
    // and 4.5 go, while 1, -2 and +3 stay.
    EXPECT_EQ(text::wholeNumbersOf("1,x,,-2,+3,4.5", ','), (std::vector<std::int64_t>{1, -2, 3}));
}

TEST(Text, TrimsOnlyWhatItsNameSays) {
    using Trim = std::function<std::string(std::string_view)>;
    // Declared as Trim and not auto, because Case keeps a reference: a bare lambda would be
    // converted to a temporary Trim that is gone before the loop calls it.
    const Trim blanks = [](std::string_view t) { return std::string(text::trimmedOfBlanks(t)); };
    const Trim whiteSpace = [](std::string_view t) { return std::string(text::trimmedOfWhiteSpace(t)); };
    const Trim dashesAndDots = [](std::string_view t) { return std::string(text::trimmedOf(t, "-.")); };
    const Trim typed = [](std::string_view t) { return std::string(text::trimmedOfTypedSpaces(t)); };
    struct Case {
        const char* name;
        const Trim& trim;
        std::string_view given, trimmed;
    };
    // The four trims differ in what they take: blanks are spaces and tabs, white space adds the
    // ASCII line breaks, and typed spaces add Unicode's space separators but leave line breaks
    // alone. So U+00A0 survives the white space trim and goes in the typed one.
    const std::vector<Case> cases{
        {"blanks", blanks, " \t a b \t ", "a b"},
        {"blanks", blanks, "\na\n", "\na\n"},
        {"blanks", blanks, " \t ", ""},
        {"blanks", blanks, "", ""},
        {"white space", whiteSpace, " \r\n\t\v\fa b\n", "a b"},
        {"white space", whiteSpace, "\u00A0a\u00A0", "\u00A0a\u00A0"},
        {"dashes and dots", dashesAndDots, "-.pose-name.-", "pose-name"},
        {"dashes and dots", dashesAndDots, "--..", ""},
        {"typed", typed, "\u00A0\t a \u2003", "a"},
        {"typed", typed, "\na\r", "\na\r"},
        {"typed", typed, "\u2028a\u0085", "\u2028a\u0085"},
        {"typed", typed, "\t\u00A0\u3000 name \u2009", "name"},
        {"typed", typed, "\nname\r", "\nname\r"},
        {"typed", typed, "\vname\f", "\vname\f"},
        {"typed", typed, "\u2028name", "\u2028name"},
        // Bytes that are not UTF-8 stop the trim, also half a space.
        {"typed", typed, "\xFF name \xFF", "\xFF name \xFF"},
        {"typed", typed, " \xE2\x80 name\xE3\x80 ", "\xE2\x80 name\xE3\x80"},
        {"typed", typed, "\xF0\u2003name", "\xF0\u2003name"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.trim(c.given), c.trimmed) << c.name << ": " << c.given;
}

TEST(Text, TrimsEveryTabAndSpaceSeparatorOfUnicode) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates are halves of UTF-16 pairs, not characters, and have no valid UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::string one = QString::fromUcs4(&c, 1).toStdString();
        const bool space = c == U'\t' || QChar::category(c) == QChar::Separator_Space;
        // The character stands at both ends, so one comparison covers leading and trailing trims:
        // U+2003 must leave "a", while U+2028, a line separator, must leave the text as it was.
        const std::string given = one + "a" + one;
        EXPECT_EQ(text::trimmedOfTypedSpaces(given), space ? "a" : given) << std::hex << std::uint32_t(c);
    }
}

TEST(Text, LowersAsciiOrAllOfUnicode) {
    const std::vector<std::array<std::string_view, 3>> cases{
        // given, lowered, ASCII only lowered
        {"Home-Screen_2", "home-screen_2", "home-screen_2"},
        {"\u00C9T\u00C9", "\u00E9t\u00E9", "\u00C9t\u00C9"},
        {"\u0391\u0392\u0393", "\u03B1\u03B2\u03B3", "\u0391\u0392\u0393"},
        {"", "", ""},
        {"already lower", "already lower", "already lower"},
    };
    // The ASCII version must leave the bytes of other letters untouched, so in the second case the
    // T is lowered and both accented capitals stay.
    for (const auto& [given, lowered, ascii] : cases) {
        EXPECT_EQ(text::lowered(given), lowered) << given;
        EXPECT_EQ(text::asciiLowered(given), ascii) << given;
    }
}

TEST(Text, LowersOnlyTheFirstLetterOfAMessage) {
    const std::vector<std::array<std::string_view, 2>> cases{
        {"No such file or directory", "no such file or directory"},
        {"already lower", "already lower"},
        {"\u00C9t\u00E9", "\u00C9t\u00E9"},
        {"1 Item", "1 Item"},
        {"", ""},
    };
    for (const auto& [given, lowered] : cases) EXPECT_EQ(text::firstLetterLowered(given), lowered) << given;
}

TEST(Text, JoinsWithTheSeparatorBetweenParts) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"a", "b", "c"}, "a, b, c"},
        {{"only"}, "only"},
        {{}, ""},
        {{"a", "", "b"}, "a, , b"},
        // Nothing written yet: a leading empty part brings no separator.
        {{"", "a"}, "a"},
    };
    for (const auto& [parts, joined] : cases) EXPECT_EQ(text::joined(parts, ", "), joined);
    const std::array<std::string_view, 3> views{"x", "y", "z"};
    EXPECT_EQ(text::joined(views, "/"), "x/y/z");
    EXPECT_EQ(text::joined({std::string("3 captured"), std::string("2s")}, " \u00B7 "), "3 captured \u00B7 2s");
    const auto numbered = [](int n) { return n == 0 ? std::string() : "#" + std::to_string(n); };
    EXPECT_EQ(text::joined(std::vector<int>{1, 2, 3}, " ", numbered), "#1 #2 #3");
    // A separator is written once the output is non-empty, even for an empty part: the first 0
    // adds nothing, 1 gives "#1", the next 0 adds "," and 2 adds ",#2".
    EXPECT_EQ(text::joined(std::vector<int>{0, 1, 0, 2}, ",", numbered), "#1,,#2");
}

TEST(Text, ListsForAnEnglishSentence) {
    struct Case {
        std::vector<std::string> items;
        // The most items to name before the rest are counted. With 3, four items end in "and 1
        // more", while three are all named; SIZE_MAX sets no practical limit.
        std::size_t named;
        std::string listed;
    };
    const std::vector<Case> cases{
        {{}, SIZE_MAX, ""},
        {{"a"}, SIZE_MAX, "a"},
        {{"a", "b"}, SIZE_MAX, "a and b"},
        {{"a", "b", "c", "d"}, SIZE_MAX, "a, b, c and d"},
        {{"a", "b", "c"}, 3, "a, b and c"},
        {{"a", "b", "c", "d"}, 3, "a, b, c and 1 more"},
        {{"a", "b", "c", "d", "e", "f"}, 4, "a, b, c, d and 2 more"},
    };
    for (const Case& c : cases) EXPECT_EQ(text::listed(c.items, c.named), c.listed) << c.listed;
}

TEST(Text, CountsWithTheRightWord) {
    struct Case {
        long long count;
        std::string withS, withOwnPlural;
    };
    const std::vector<Case> cases{
        {0, "0 locales", "0 captures have"},
        {1, "1 locale", "1 capture has"},
        {2, "2 locales", "2 captures have"},
        {1000000, "1000000 locales", "1000000 captures have"},
    };
    // Only 1 takes the singular, so 0 is plural. The count is written without grouping, as 1000000
    // shows.
    for (const Case& c : cases) {
        EXPECT_EQ(text::counted(c.count, "locale"), c.withS);
        EXPECT_EQ(text::counted(c.count, "capture has", "captures have"), c.withOwnPlural);
    }
    EXPECT_EQ(text::counted(std::size_t{1}, "problem"), "1 problem");
}
