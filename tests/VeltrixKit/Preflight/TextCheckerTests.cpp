// The text checker: placeholder rules, localization keys, deny and allow lists.

#include "VeltrixKit/Preflight/TextChecker.h"
#include "tests/support/ThreadWork.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace veltrix;

namespace {

using Findings = std::vector<std::pair<std::string, std::string>>;  // fragment, sentence

// Runs one text through a fresh checker and flattens its findings to fragment and sentence pairs
// in the order reported, so a comparison with a Findings list also pins that order. The defaults
// describe a StaticText without label or identifier, which keeps the symbol name exception for
// buttons and images out of tests that don't ask for it.
Findings placeholders(const std::string& text, const std::string& locale = "en-US", PreflightSettings settings = {},
                      std::optional<std::string> type = "StaticText", std::optional<std::string> label = std::nullopt,
                      std::optional<std::string> identifier = std::nullopt) {
    const TextChecker checker(std::move(settings), locale, PreflightReference{});
    Findings out;
    for (const TextFinding& f : checker.placeholders(text, type, label, identifier)) {
        // The pairs drop the kind of check, so it is verified here, once for each finding of every
        // caller.
        EXPECT_EQ(f.check, PreflightCheck::placeholder);
        out.emplace_back(f.fragment, f.sentence);
    }
    return out;
}

// Same run as placeholders() with the sentences dropped, for tests where only the matched piece of
// text matters.
std::vector<std::string> fragments(const std::string& text, const std::string& locale = "en-US",
                                   PreflightSettings settings = {}) {
    std::vector<std::string> out;
    for (auto& [fragment, sentence] : placeholders(text, locale, std::move(settings))) out.push_back(fragment);
    return out;
}

const std::string missing = "A missing value shown as code.";
const std::string testData = "Looks like test data.";
const std::string keySentence = "A localization key, shown because its string is missing.";

}  // namespace

// Findings don't come sorted by position, and overlapping ones are all kept: in "(null) <nil>
// Optional(3)" the bare "null" at offset 1 is listed before "(null)" at offset 0. A change to the
// order in which rules run therefore breaks these rows.
TEST(TextChecker, FixedRules) {
    struct Case {
        const char* text;
        Findings findings;
    };
    const Case cases[] = {
        {"Lorem Ipsum", {{"Lorem", "Looks like placeholder text."}, {"Ipsum", "Looks like placeholder text."}}},
        {"value: null", {{"null", missing}}},
        {"NULL and Null", {}},
        {"asdfgh", {{"asdfgh", "Looks like typing to fill a field."}}},
        {"Jane Doe", {{"Jane Doe", "A placeholder name."}}},
        {"Test Patient", {{"Test Patient", testData}}},
        {"tester42", {{"tester42", testData}}},
        {"Testy", {{"Testy", testData}}},
        {"Customer #12", {{"Customer #12", "A name made of a role and a number: test data."}}},
        {"Call Customer #12 now", {}},
        {"abc1 abc1", {{"abc1 abc1", "A name typed twice with a number: test data."}}},
        {"abc1 abc2", {}},
        {"Hi {{name}}", {{"{{name}}", "A template placeholder that was never filled in."}}},
        {"${name} {0}",
         {{"${name}", "A template placeholder that was never filled in."},
          {"{0}", "A template placeholder that was never filled in."}}},
        {"{name}", {}},
        {"%@ %1$@ %lld %d",
         {{"%@", "A format specifier that was never filled in."},
          {"%1$@", "A format specifier that was never filled in."},
          {"%lld", "A format specifier that was never filled in."},
          {"%d", "A format specifier that was never filled in."}}},
        {"%dB", {}},
        {"(null) <nil> Optional(3)",
         {{"null", missing}, {"(null)", missing}, {"<nil>", missing}, {"Optional(", missing}}},
        {"undefined", {{"undefined", missing}}},
        {"http://LocalHost:8080 127.0.0.1 a@example.com",
         {{"LocalHost", "A development address."},
          {"127.0.0.1", "A development address."},
          {"@example.com", "A development address."}}},
        {"TODO: ship", {{"TODO:", "A note left for a developer."}}},
        {"TODO(later)", {{"TODO(", "A note left for a developer."}}},
        {"todo list", {}},
        {"TODO list", {}},
        {"FIXME", {{"FIXME", "A note left for a developer."}}},
        {"Water the fern", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(placeholders(c.text), c.findings) << c.text;
}

// "null" is the German word for zero, so a German capture drops the bare rule and keeps the
// others.
TEST(TextChecker, GermanCapturesMayShowNull) {
    EXPECT_TRUE(fragments("null Pflanzen", "de-DE").empty());
    // The same "(null)" gives two findings under en-US, "null" and "(null)", but one here, because
    // only the bare rule is off.
    EXPECT_EQ(fragments("(null) <nil> undefined", "de-DE"), (std::vector<std::string>{"(null)", "<nil>", "undefined"}));
    EXPECT_EQ(fragments("null", "pt-BR"), (std::vector<std::string>{"null"}));
    // Without a locale there is no language to make the exception for, so the bare rule still
    // applies.
    EXPECT_EQ(fragments("null", ""), (std::vector<std::string>{"null"}));
    EXPECT_EQ(TextChecker({}, "de-DE", {}).language, "de");
    EXPECT_EQ(TextChecker({}, "pt-BR", {}).language, "pt");
    // An empty locale leaves the optional unset; it does not hold an empty string.
    EXPECT_FALSE(TextChecker({}, "", {}).language);
}

// A dot alone doesn't make a key: "file.txt" and "mossgate.health" are refused while
// "garden.plants" passes. Without a dot, the two underscores of "screen_title_text" are enough and
// the single one of "button_ok" is not.
TEST(TextChecker, LocalizationKeys) {
    const std::pair<const char*, bool> cases[] = {
        {"onboarding.title", true},  {"settings.titleLabel", true}, {"home.screen_title", true},
        {"screen_title_text", true}, {"file.txt", false},           {"www.mossgate.example", false},
        {"mossgate.health", false},  {"button_ok", false},          {"Title", false},
        {"garden.plants", true},     {"Add Plant", false},
    };
    for (auto [text, isKey] : cases) EXPECT_EQ(TextChecker::isLocalizationKey(text), isKey) << text;
    // A text that is a key gives one finding whose fragment is the whole text.
    EXPECT_EQ(placeholders("onboarding.title"), (Findings{{"onboarding.title", keySentence}}));
}

// The exception needs all of its conditions together: a Button or Image, with label and identifier
// both equal to the text. The later lines break one condition at a time and get the finding back.
TEST(TextChecker, SymbolNamesOnButtonsAndImagesAreNotKeys) {
    EXPECT_TRUE(placeholders("chevron.forward", "en-US", {}, "Button", "chevron.forward", "chevron.forward").empty());
    EXPECT_TRUE(placeholders("leaf.fill", "en-US", {}, "Image", "leaf.fill", "leaf.fill").empty());
    EXPECT_EQ(placeholders("chevron.forward", "en-US", {}, "StaticText", "chevron.forward", "chevron.forward").size(),
              1u);
    EXPECT_EQ(placeholders("chevron.forward", "en-US", {}, "Button", "Next", "chevron.forward").size(), 1u);
    // Type, label and identifier all agree here, yet the finding stays, so the wording of the text
    // itself also decides.
    EXPECT_EQ(placeholders("garden.title", "en-US", {}, "Button", "garden.title", "garden.title").size(), 1u);
}

TEST(TextChecker, AllowListCoversWholeFindings) {
    EXPECT_TRUE(fragments("Jane Doe", "en-US", {.allow = {"Jane Doe"}}).empty());
    // The entry covers [0,4) of the finding's [0,8), and a partial cover leaves the finding whole;
    // it is not trimmed to "Doe".
    EXPECT_EQ(fragments("Jane Doe", "en-US", {.allow = {"Jane"}}), (std::vector<std::string>{"Jane Doe"}));
    // One match can silence several findings: the entry matches [0,15) regardless of case, which
    // contains "Lorem" at [4,9) and "ipsum" at [10,15).
    EXPECT_TRUE(fragments("Say Lorem ipsum now", "en-US", {.allow = {"say lorem ipsum"}}).empty());
    EXPECT_TRUE(fragments("onboarding.title", "en-US", {.allow = {"onboarding.title"}}).empty());

    const TextChecker none({}, "en-US", {});
    EXPECT_FALSE(none.isAllowed({0, 1}, utf16("a")));
    // An entry of spaces is dropped when the checker is built, in line with wordPattern(), which
    // returns nothing for blank input.
    const TextChecker blank({.allow = {"   "}}, "en-US", {});
    EXPECT_TRUE(blank.allowed.empty());
}

TEST(TextChecker, DenyListMatchesWholeWordsIgnoringCase) {
    // Entries are trimmed for matching, yet the sentence quotes them as written, spaces included.
    // The empty entry yields no pattern, so three of these four remain in denied.
    const PreflightSettings settings{.deny = {" beta ", "a.b (c)", "", "Lorem"}};
    EXPECT_EQ(placeholders("Beta build", "en-US", settings),
              (Findings{{"Beta", "On the project's deny list (\" beta \")."}}));
    EXPECT_TRUE(placeholders("alphabeta beta2", "en-US", settings).empty());
    // Entries are literal text. Read as a regular expression, "(c)" would be a group matching a
    // bare "c", and the parentheses on screen would not match.
    EXPECT_EQ(fragments("see A.B (C)!", "en-US", settings), (std::vector<std::string>{"A.B (C)"}));
    // The fixed rule first, then the deny entry, on the same fragment.
    EXPECT_EQ(
        placeholders("Lorem", "en-US", settings),
        (Findings{{"Lorem", "Looks like placeholder text."}, {"Lorem", "On the project's deny list (\"Lorem\")."}}));
    EXPECT_EQ(TextChecker(settings, "en-US", {}).denied.size(), 3u);
}

TEST(TextChecker, WordPatternsDoNotTouchLettersOrNumbers) {
    // The result is an optional, empty for a blank entry, so callers have to test it before
    // dereferencing. The tab and the space around the word are trimmed away.
    const TextPattern pattern = *TextChecker::wordPattern("\tbeta ");
    EXPECT_TRUE(pattern.hasMatch(utf16("Beta build")));
    EXPECT_TRUE(pattern.hasMatch(utf16("(BETA)")));
    EXPECT_FALSE(pattern.hasMatch(utf16("alphabeta")));
    EXPECT_FALSE(pattern.hasMatch(utf16("beta2")));
    // The edge test knows letters beyond ASCII: an "é" directly before the word blocks the match
    // just as "a" does.
    EXPECT_FALSE(pattern.hasMatch(utf16("\u00e9beta")));
    EXPECT_FALSE(TextChecker::wordPattern(" \t "));
}

TEST(TextPattern, TimeLimitKeepsEarlierMatchesAndIsNoted) {
    // Nested repeats backtrack exponentially when the final "b" is missing: 40 letters "a" can be
    // split into runs in 2^39 ways, all to be tried from the first position alone. That makes the
    // time limit certain to strike.
    const TextPattern slow = TextPattern::fixed("(a+)+b");
    const struct {
        std::string text;
        std::size_t matches;
        bool timedOut;
    } cases[] = {
        {std::string(40, 'a') + "c", 0, true},
        {"aab " + std::string(40, 'a') + "c", 1, true},  // the match before the give-up stands
        {"aab", 1, false},
    };
    for (const auto& c : cases) {
        // A new watch per row keeps one row's give-up out of the next; the last row expects false
        // right after two that timed out.
        const TextPattern::TimeOutWatch watch;
        EXPECT_EQ(slow.matches(utf16(c.text)).size(), c.matches) << c.text;
        EXPECT_EQ(watch.timedOut(), c.timedOut) << c.text;
    }
    // A give-up reaches every watch of its own thread, never another thread's.
    const TextPattern::TimeOutWatch outer;
    {
        const TextPattern::TimeOutWatch inner;
        slow.matches(utf16(std::string(40, 'a') + "c"));
        EXPECT_TRUE(inner.timedOut());
    }
    // The inner watch is gone by now and has not used up the notice: the outer one still reports
    // it.
    EXPECT_TRUE(outer.timedOut());
    // The outer watch is already set, so the thread test needs one that starts clear.
    const TextPattern::TimeOutWatch here;
    // Joining first means the other thread's give-up has happened before the watch is read;
    // otherwise the check could pass merely by being early.
    std::thread([&] { slow.matches(utf16(std::string(40, 'a') + "c")); }).join();
    EXPECT_FALSE(here.timedOut());
}

// Long texts with many findings: the allow list is searched once per text.
TEST(TextChecker, ManyFindingsInALongTextAreQuick) {
    std::string text;
    // Each round adds 28 characters, about 112,000 in all, with two reportable words per round.
    for (int i = 0; i < 4000; ++i) text += "lorem ipsum dolor sit amet, ";
    // Only "dolor sit amet" occurs in the text. The other four entries add search work without
    // covering anything.
    const PreflightSettings settings{.allow = {"dolor sit amet", "garden", "fern", "basil", "monty"}};
    // The measured span includes building the checker and the helper's own check and copy of each
    // finding.
    const auto started = veltrix::testing::threadWork();
    const Findings found = placeholders(text, "en-US", settings);
    const auto took = veltrix::testing::threadWork() - started;
    // Every "lorem" and "ipsum" is found; every "dolor sit amet" is allowed.
    ASSERT_EQ(found.size(), 8000u);
    EXPECT_EQ(found.front().first, "lorem");
    EXPECT_EQ(found[1].first, "ipsum");
    // A search of the allow list per finding took seconds.
    EXPECT_LT(took, std::chrono::seconds(1));
}

TEST(TextChecker, AllowedRangesCoverAsIsAllowedDoes) {
    // Matches of several entries, overlapping and nested: [0,11) [3,5) [9,20) [15,17).
    const TextChecker checker({.allow = {"ab cd ef gh", "cd", "gh ij kl mn", "kl"}}, "en-US", {});
    const icu::UnicodeString text = utf16("ab cd ef gh ij kl mn");
    // Built once for the text and then asked about every range, where isAllowed() receives the
    // text again with each call.
    TextChecker::AllowedRanges allowed(checker, text);
    const struct {
        TextRange range;
        bool covered;
    } cases[] = {
        {{0, 11}, true},  {{3, 5}, true},   {{4, 10}, true},  {{9, 11}, true},  {{9, 12}, true},
        {{8, 20}, false}, {{12, 20}, true}, {{15, 17}, true}, {{0, 20}, false}, {{19, 21}, false},
    };
    // A range is covered only when a single match contains it. [8,20) lies within the union of
    // [0,11) and [9,20) but in neither alone, so it fails, while [9,12) fits the second. [19,21)
    // runs past the text's end at 20.
    for (const auto& c : cases) {
        EXPECT_EQ(allowed.covers(c.range), c.covered) << c.range.start << "," << c.range.end;
        EXPECT_EQ(checker.isAllowed(c.range, text), c.covered) << c.range.start << "," << c.range.end;
    }
}

TEST(PreflightReference, OverrideDayElseCaptureTime) {
    CellRecord record;
    record.capturedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 41), Qt::LocalTime);
    EXPECT_EQ(PreflightReference(record), PreflightReference(DayStamp{2026, 3, 4}, 9 * 60 + 41));

    // Both parts of the status bar override the capture: its date replaces the day, and "8:05"
    // becomes 8 * 60 + 5 = 485 minutes.
    record.statusBar = StatusBar{.time = "8:05", .date = "2026-01-13"};
    EXPECT_EQ(PreflightReference(record), PreflightReference(DayStamp{2026, 1, 13}, 485));
    // A date override without a time means minute 0 of that day; the capture's own 9:41 is not
    // carried over to another day.
    record.statusBar = StatusBar{.date = "2026-01-13"};
    EXPECT_EQ(PreflightReference(record), PreflightReference(DayStamp{2026, 1, 13}, 0));
    // Day and time fall back separately: "today" is no readable date, so the capture's day stands
    // while the time override still counts.
    record.statusBar = StatusBar{.time = "8:05", .date = "today"};
    EXPECT_EQ(PreflightReference(record), PreflightReference(DayStamp{2026, 3, 4}, 485));
    record.statusBar = StatusBar{.time = "9:41 AM"};
    EXPECT_EQ(PreflightReference(record), PreflightReference(DayStamp{2026, 3, 4}, 9 * 60 + 41));
}
