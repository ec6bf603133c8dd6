// A launch step's arguments and environment as field text: the reading
// table, the writing cases, and writing then reading over generated values.

#include "VeltrixUI/Editors/LaunchFieldText.h"

#include <gtest/gtest.h>

#include <random>

namespace veltrix::ui {
namespace {

using Arguments = std::vector<std::string>;
using Environment = std::map<std::string, std::string>;

// Checks the conversion between one line of field text and words, in both directions. The first
// table reads each text twice, as an argument list and as an environment map, so both readings of
// the same quoting stand side by side. The second table fixes the exact written form. A seeded
// generator then writes random values and reads them back, reaching combinations of blanks, quotes
// and escapes that the tables do not list.
TEST(LaunchFieldText, ReadsEachFieldAsArgumentsAndAsEnvironment) {
    struct Case {
        std::string text;
        Arguments arguments;
        Environment environment;
    };
    // The environment splits a word at its first equals sign outside quotes: X=a=b gives X the
    // value a=b, while "A=B"=c gives the name A=B the value c. A word with an empty name is left
    // out of the map but stays an argument.
    const Case cases[] = {
        {"", {}, {}},
        {"  \t ", {}, {}},
        {"a   b", {"a", "b"}, {{"a", ""}, {"b", ""}}},
        {"\"a b\"", {"a b"}, {{"a b", ""}}},
        {"\"\"", {""}, {}},
        {"NAME=value", {"NAME=value"}, {{"NAME", "value"}}},
        {"NAME=", {"NAME="}, {{"NAME", ""}}},
        {"NAME", {"NAME"}, {{"NAME", ""}}},
        {"=value", {"=value"}, {}},
        {"NAME=\"a b\"", {"NAME=a b"}, {{"NAME", "a b"}}},
        {"\"A=B\"=c", {"A=B=c"}, {{"A=B", "c"}}},
        {"X=a=b", {"X=a=b"}, {{"X", "a=b"}}},
        {"a \"b c", {"a", "b c"}, {{"a", ""}, {"b c", ""}}},
        {"a\\b", {"a\\b"}, {{"a\\b", ""}}},
        {"\"a\\nb\"", {"a\nb"}, {{"a\nb", ""}}},
        {"\"a\\qb\"", {"a\\qb"}, {{"a\\qb", ""}}},
        {"\"a\\", {"a\\"}, {{"a\\", ""}}},
        {"A=1 A=2", {"A=1", "A=2"}, {{"A", "2"}}},
        // Any White_Space character parts words, a no-break space among them.
        {"a\u00A0b", {"a", "b"}, {{"a", ""}, {"b", ""}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaunchFieldText::arguments(c.text), c.arguments) << c.text;
        EXPECT_EQ(LaunchFieldText::environment(c.text), c.environment) << c.text;
    }
}

TEST(LaunchFieldText, WritesEachWordQuotedAsItNeeds) {
    struct Case {
        Arguments arguments;
        std::string text;
    };
    const Case cases[] = {
        {{"-a", "b c"}, "-a \"b c\""},          {{"x", "", "y"}, "x \"\" y"},
        {{"say \"hi\""}, "\"say \\\"hi\\\"\""}, {{"-key=value"}, "\"-key=value\""},
        {{"a\nb\tc\\"}, "\"a\\nb\\tc\\\\\""},   {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LaunchFieldText::text(c.arguments), c.text);
    // The map iterates in key order, so A is written before B whatever the initializer's order.
    EXPECT_EQ(LaunchFieldText::text(Environment{{"B", ""}, {"A", "1 2"}}), "A=\"1 2\" B=");
    EXPECT_EQ(LaunchFieldText::text(Environment{}), "");
}

TEST(LaunchFieldText, ReadingWhatWasWrittenGivesItBack) {
    // Words from characters that quoting must carry: blanks, quotes, escapes, equals signs.
    const std::vector<std::string> pieces{"a", "Z", "=", "\"", "\\", " ", "\t", "\n", "\r", "n", "é", "\u00A0", "-"};
    // The fixed seed makes a failing round repeat on the next run.
    std::mt19937 random(7);
    const auto word = [&](bool allowEmpty) {
        std::string text;
        // Gives 0 to 5 pieces, or 1 to 6 for a name, because reading drops a word whose name is
        // empty.
        const int length = int(random() % 6) + (allowEmpty ? 0 : 1);
        for (int i = 0; i < length; ++i) text += pieces[random() % pieces.size()];
        return text;
    };
    for (int round = 0; round < 500; ++round) {
        Arguments arguments;
        Environment environment;
        const int count = int(random() % 5);
        for (int i = 0; i < count; ++i) {
            arguments.push_back(word(true));
            // A repeated name overwrites the earlier value, so the map may hold fewer than count
            // entries.
            environment[word(false)] = word(true);
        }
        EXPECT_EQ(LaunchFieldText::arguments(LaunchFieldText::text(arguments)), arguments)
            << LaunchFieldText::text(arguments);
        EXPECT_EQ(LaunchFieldText::environment(LaunchFieldText::text(environment)), environment)
            << LaunchFieldText::text(environment);
    }
}

}  // namespace
}  // namespace veltrix::ui
