/*
 * Pins down which numbers in a text the number check reports, with which sentence and in which
 * order. Most cases are table rows: a row's rules go into a fresh PreflightSettings, findings()
 * builds a TextChecker for the row's locale, and the fragments and sentences that come back are
 * compared as an ordered list. UserLocale swaps the LC_ALL variable of the whole process for the
 * length of a scope, so tests that use it must not run beside threads that read the environment.
 * The remaining tests call the formatting, digit and capture-group helpers directly.
 */
#include "VeltrixKit/Preflight/NumberCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace veltrix {
// Named: the date checks' tests, compiled in the same batch, have helpers of
// the same names.
namespace number_checks {

using Findings = std::vector<std::pair<std::string, std::string>>;

const std::string failed = "A number that failed to compute.";
const std::string unformatted = "A number shown without formatting.";

std::string below(const std::string& bound) { return "Below the project's lowest for this element (" + bound + ")."; }
std::string above(const std::string& bound) { return "Above the project's highest for this element (" + bound + ")."; }

// Sentences format bounds in the user's locale; keep it fixed while a test runs.
class UserLocale {
public:
    // LC_ALL outranks the other locale variables, so setting it alone is enough. The old value is
    // copied into a string because setenv may invalidate the pointer getenv returned.
    explicit UserLocale(const char* name) {
        if (const char* old = std::getenv("LC_ALL")) saved_ = old;
        setenv("LC_ALL", name, 1);
    }
    ~UserLocale() {
        // A variable that was unset is removed again rather than set to an empty string, which is
        // a different state for a later getenv.
        if (saved_)
            setenv("LC_ALL", saved_->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> saved_;
};

// An empty optional leaves that side of the range open. The default identifier matches the one
// findings() passes, so a rule applies unless a test names another element.
NumberRule rule(std::optional<double> min, std::optional<double> max, std::string identifier = "total") {
    return NumberRule{PreflightElement{.identifier = std::move(identifier)}, min, max};
}

// Runs the check as if `text` stood in a StaticText element without a label, which leaves the
// identifier as what ties a rule to it.
Findings findings(const std::string& locale, const PreflightSettings& settings, const std::string& text,
                  std::optional<std::string> identifier = "total") {
    const TextChecker checker(settings, locale, PreflightReference(DayStamp{2026, 1, 13}, 9 * 60 + 41));
    Findings out;
    for (const TextFinding& f : NumberCheck::numbers(checker, text, "StaticText", std::nullopt, identifier)) {
        EXPECT_EQ(f.check, PreflightCheck::number);
        out.emplace_back(f.fragment, f.sentence);
    }
    return out;
}

struct Case {
    const char* name;
    std::string locale;
    std::vector<NumberRule> rules;
    std::string text;
    Findings expected;
};

TEST(NumberCheck, FindsNumbersThatCannotBeRight) {
    const UserLocale english("en_US.UTF-8");
    // "1.5" is 15 in German, where the full stop groups, and so above 10, but one and a half in
    // English and within it. "1.234,5" and "1,234.5" both read as 1234.5. The Arabic text reads as
    // 3.5, above 3 and below 4. Failed numbers come before unformatted ones even where they stand
    // later in the text, and with a min of 10 above a max of 5, the number 7 gives just the
    // finding for the min.
    const std::vector<Case> cases{
        {"not a number", "en-US", {}, "NaN", {{"NaN", failed}}},
        {"infinity", "en-US", {}, "Infinity", {{"Infinity", failed}}},
        {"minus infinity keeps its sign", "en-US", {}, "-Infinity", {{"-Infinity", failed}}},
        {"lower-case nan", "en-US", {}, "nan", {}},
        {"NaN inside a word", "en-US", {}, "NaNs", {}},
        {"Infinity after a letter", "en-US", {}, "xInfinity", {}},
        {"binary residue", "en-US", {}, "0.30000000000000004", {{"0.30000000000000004", unformatted}}},
        {"residue of nines", "en-US", {}, "2.9999999999999996", {{"2.9999999999999996", unformatted}}},
        {"fourteen fraction digits", "en-US", {}, "3.14159265358979", {{"3.14159265358979", unformatted}}},
        {"thirteen fraction digits", "en-US", {}, "3.1415926535897", {}},
        {"both kinds, in that order",
         "en-US",
         {},
         "0.30000000000000004 or NaN",
         {{"NaN", failed}, {"0.30000000000000004", unformatted}}},
        {"English grouping above max", "en-US", {rule(std::nullopt, 1000)}, "1,234.5", {{"1,234.5", above("1000")}}},
        {"German grouping above max", "de-DE", {rule(std::nullopt, 1000)}, "1.234,5", {{"1.234,5", above("1000")}}},
        {"German full stop groups", "de-DE", {rule(std::nullopt, 10)}, "1.5", {{"1.5", above("10")}}},
        {"English full stop is decimal", "en-US", {rule(std::nullopt, 10)}, "1.5", {}},
        {"two decimal marks are skipped", "en-US", {rule(std::nullopt, 10)}, "1.234.567", {}},
        {"hyphen-minus", "en-US", {rule(0, std::nullopt)}, "-5", {{"-5", below("0")}}},
        {"minus sign", "en-US", {rule(0, std::nullopt)}, "\u22125", {{"\u22125", below("0")}}},
        {"minus and a space", "en-US", {rule(0, std::nullopt)}, "- 5", {{"5", below("0")}}},
        {"currency then minus", "en-US", {rule(0, std::nullopt)}, "$-5", {{"-5", below("0")}}},
        {"minus then currency", "en-US", {rule(0, std::nullopt)}, "-$5", {{"5", below("0")}}},
        {"accounting brackets", "en-US", {rule(0, std::nullopt)}, "($5)", {{"5", below("0")}}},
        {"plain five", "en-US", {rule(0, std::nullopt)}, "5", {}},
        {"currency five", "en-US", {rule(0, std::nullopt)}, "$5", {}},
        {"a dash after a number joins a range", "en-US", {rule(0, std::nullopt)}, "Range 5-10 plants", {}},
        {"a dash between spaces joins two numbers", "en-US", {rule(0, std::nullopt)}, "10 - 5", {}},
        {"a dash between prices", "en-US", {rule(0, std::nullopt)}, "$5-$10", {}},
        {"a range's end is read without the dash", "en-US", {rule(std::nullopt, 8)}, "5-10", {{"10", above("8")}}},
        {"a minus after a word is a sign", "en-US", {rule(0, std::nullopt)}, "Balance -5", {{"-5", below("0")}}},
        {"a range of negatives keeps the first sign", "en-US", {rule(0, std::nullopt)}, "-5-10", {{"-5", below("0")}}},
        {"bounds are inclusive", "en-US", {rule(0, 5)}, "0 and 5", {}},
        {"Arabic digits and decimal mark",
         "ar-EG",
         {rule(std::nullopt, 3)},
         "\u0663\u066B\u0665",
         {{"\u0663\u066B\u0665", above("3")}}},
        {"Arabic digits within bounds", "ar-EG", {rule(std::nullopt, 4)}, "\u0663\u066B\u0665", {}},
        {"each rule on its own, in rule order",
         "en-US",
         {rule(std::nullopt, 10), rule(std::nullopt, 20)},
         "50",
         {{"50", above("10")}, {"50", above("20")}}},
        {"a rule for another element", "en-US", {rule(std::nullopt, 10, "other")}, "50", {}},
        {"a min above max rejects everything", "en-US", {rule(10, 5)}, "7", {{"7", below("10")}}},
    };
    for (const Case& c : cases) {
        PreflightSettings settings;
        settings.numbers = c.rules;
        EXPECT_EQ(findings(c.locale, settings, c.text), c.expected) << c.name;
    }
}

// An element without an identifier isn't matched by a rule that names one, and "totals" shows that
// the whole identifier counts, not its beginning.
TEST(NumberCheck, RulesNeedTheElementTheyName) {
    PreflightSettings settings;
    settings.numbers = {rule(std::nullopt, 10)};
    EXPECT_EQ(findings("en-US", settings, "50", std::nullopt), Findings{});
    EXPECT_EQ(findings("en-US", settings, "50", "totals"), Findings{});
}

TEST(NumberCheck, AllowEntriesExcuseFailuresButNotRuleFindings) {
    const UserLocale english("en_US.UTF-8");
    PreflightSettings settings;
    // "50" stands in the allow list too, yet its finding is still expected: the list silences the
    // two failures and leaves the project's own bound in force.
    settings.allow = {"NaN", "0.30000000000000004", "50"};
    settings.numbers = {rule(std::nullopt, 10)};
    EXPECT_EQ(findings("en-US", settings, "NaN 0.30000000000000004 50"), (Findings{{"50", above("10")}}));
}

// The finding is an English sentence, and it is kept in the check's cache:
// its bound reads the same whoever ran the check.
TEST(NumberCheck, BoundsAreWrittenInEnglishOnEveryMachine) {
    // German would write 2.5 with a comma and group the digits of 1000000; the expected strings
    // stay the same under each of these locales.
    for (const char* locale : {"de_DE.UTF-8", "ar_SA.UTF-8", "en_US.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        const UserLocale user(locale);
        EXPECT_EQ(NumberCheck::format(2.5), "2.5");
        EXPECT_EQ(NumberCheck::format(1000000), "1000000");
        EXPECT_EQ(NumberCheck::format(5), "5");
        EXPECT_EQ(NumberCheck::format(-0.25), "-0.25");
    }
}

TEST(NumberCheck, DigitsOfEveryScriptBecomeAscii) {
    // The Arabic decimal mark U+066B isn't a digit and stays as it is.
    EXPECT_EQ(NumberCheck::asciiDigits("\u0663\u066B\u0665"), "3\u066B5");
    // A superscript two counts as a digit here, as does the Devanagari four.
    EXPECT_EQ(NumberCheck::asciiDigits("x\u00B2 = \u096A"), "x2 = 4");
    EXPECT_EQ(NumberCheck::asciiDigits("12:30 \u00BD"), "12:30 \u00BD");  // a half is no whole number
}

TEST(NumberCheck, WholeNumbersOfCaptureGroups) {
    const icu::UnicodeString text = utf16("at 09:41 or -3 +4 x");
    // The four matches are "09:41", "-3", "+4" and "x". Each alternative fills its own groups, so
    // a group of another alternative, or the optional y that isn't there, must give no value
    // rather than 0.
    const TextPattern pattern = TextPattern::fixed(R"((\d+):(\d+)|([-+]\d)|(y)?x)");
    const std::vector<TextMatch> matches = pattern.matches(text);
    // The lines below index up to matches[3], so a wrong count has to end the test here.
    ASSERT_EQ(matches.size(), 4u);
    EXPECT_EQ(NumberCheck::integer(matches[0], 1, text), 9);
    EXPECT_EQ(NumberCheck::integer(matches[0], 2, text), 41);
    EXPECT_EQ(NumberCheck::integer(matches[1], 3, text), -3);
    EXPECT_EQ(NumberCheck::integer(matches[2], 3, text), 4);
    EXPECT_EQ(NumberCheck::integer(matches[3], 4, text), std::nullopt);  // took no part
    EXPECT_EQ(NumberCheck::integer(matches[0], 3, text), std::nullopt);
}

// Mossgate's planted number defects as its screens show them.
TEST(NumberCheck, MossgatePlantedDefects) {
    const UserLocale english("en_US.UTF-8");
    PreflightSettings shop;
    // The identifier must equal the one passed in the loop below, or the bound of 100 wouldn't
    // apply.
    shop.numbers = {rule(std::nullopt, 100, "price-moss")};
    // "9.999,00" in German is 9999 and breaks the limit of 100, while "12,50" is 12.5. Had its
    // comma been taken for grouping, it would be 1250 and be reported.
    const std::vector<Case> cases{
        {"humidity that failed, English", "en-US", {}, "NaN %", {{"NaN", failed}}},
        {"humidity that failed, German", "de-DE", {}, "NaN %", {{"NaN", failed}}},
        {"unformatted sum, English",
         "en-US",
         {},
         "Drinks 0.30000000000000004 l a week.",
         {{"0.30000000000000004", unformatted}}},
        {"unformatted sum, German",
         "de-DE",
         {},
         "Drinks 0.30000000000000004 l a week.",
         {{"0.30000000000000004", unformatted}}},
        {"healthy humidity", "de-DE", {}, "62 %", {}},
        {"moss price, English", "en-US", shop.numbers, "$9,999.00", {{"9,999.00", above("100")}}},
        {"moss price, German", "de-DE", shop.numbers, "9.999,00\u00A0\u20AC", {{"9.999,00", above("100")}}},
        {"ordinary price, German", "de-DE", shop.numbers, "12,50\u00A0\u20AC", {}},
    };
    for (const Case& c : cases) {
        PreflightSettings settings;
        settings.numbers = c.rules;
        EXPECT_EQ(findings(c.locale, settings, c.text, "price-moss"), c.expected) << c.name;
    }
}

}  // namespace number_checks
}  // namespace veltrix
