/*
 * Runs short texts through the date check and compares what it reports, word for word, with tables
 * of expected findings. Most tables go through run(), which builds settings and a checker for each
 * case and calls findings(), where digits become ASCII before the check sees the text. Other tests
 * call DateCheck::read() directly to look at the days and the impossible ranges it finds before
 * rules are applied. Unless a case sets its own reference day, relative words and missing years
 * are resolved against one fixed day, so results don't depend on the machine's clock. One test
 * measures how the work grows with the number of dates.
 */
#include "VeltrixKit/Preflight/DateCheck.h"
#include "VeltrixKit/Preflight/NumberCheck.h"
#include "tests/support/ThreadWork.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace veltrix {

// Readable failures for the reading's entries.
void PrintTo(const TextRange& r, std::ostream* os) { *os << "[" << r.start << "," << r.end << ")"; }
// Both printers stand outside the unnamed namespace because gtest finds them by argument-dependent
// lookup in the namespace of the printed type, which would not look inside an unnamed one.
void PrintTo(const DateCheck::Day& d, std::ostream* os) {
    PrintTo(d.range, os);
    *os << " " << d.day.year << "-" << d.day.month << "-" << d.day.day << (d.hasYear ? " written" : " inferred");
}

namespace {

using Findings = std::vector<std::pair<std::string, std::string>>;

// Findings are compared by whole sentence, so these texts must equal the check's wording to the
// letter.
const std::string noDay = "A day that doesn't exist.";
const std::string noTime = "A time that doesn't exist.";
std::string neverSet(const std::string& label) { return "A date that was never set (" + label + ")."; }

// "today" means this day in the rules and in the texts. Changing it changes the expected sentences
// that quote 2024-01-15 and the years inferred for dates written without one.
const DayStamp referenceDay{2024, 1, 15};

// The reference time is given in minutes after midnight: 9 * 60 + 41 = 581, that is 9:41.
TextChecker checkerFor(const std::string& locale, const PreflightSettings& settings = {}, DayStamp day = referenceDay) {
    return TextChecker(settings, locale, PreflightReference(day, 9 * 60 + 41));
}

// The check as the driver calls it: digits of every script made ASCII first.
Findings findings(const TextChecker& checker, const std::string& text, std::optional<std::string> identifier = "when") {
    Findings out;
    // The default identifier "when" is the one rule() selects, so rules apply unless a test passes
    // another identifier or none.
    for (const TextFinding& f :
         DateCheck::dates(checker, NumberCheck::asciiDigits(text), "StaticText", std::nullopt, identifier)) {
        EXPECT_EQ(f.check, PreflightCheck::date);
        out.emplace_back(f.fragment, f.sentence);
    }
    return out;
}

// Each bound is optional, and a rule may carry opening hours alone. Bounds stay strings here
// because some cases need ones that can't be read as a day.
DateRule rule(std::optional<std::string> notBefore, std::optional<std::string> notAfter,
              std::optional<std::string> hours = std::nullopt) {
    return DateRule{PreflightElement{.identifier = "when"}, std::move(notBefore), std::move(notAfter),
                    std::move(hours)};
}

// An empty list of expected findings is a claim too: nothing at all may be reported for that text.
struct Case {
    const char* name;
    std::string locale;
    std::vector<DateRule> rules;
    std::string text;
    Findings expected;
};

// The allow list holds for all cases of one call, while rules belong to a single case. Vectors are
// compared, so the number and order of findings count as well.
void run(const std::vector<Case>& cases, std::vector<std::string> allow = {}) {
    for (const Case& c : cases) {
        PreflightSettings settings;
        settings.dates = c.rules;
        settings.allow = allow;
        EXPECT_EQ(findings(checkerFor(c.locale, settings), c.text), c.expected) << c.name;
    }
}

TEST(DateCheck, FindsDaysAndTimesThatCannotBeRight) {
    // A time needs a sign that it is one: "25:30" alone is passed over, but a preposition, AM or
    // PM, or "Uhr" makes it count. With AM or PM the hour must lie between 1 and 12, so 12:30
    // passes while 0:30 and 13:15 fail. Otherwise 24:00 is the last valid time, and 24:01 is
    // already past it.
    run({
        {"31 April", "en-US", {}, "31 April", {{"31 April", noDay}}},
        {"April 31", "en-US", {}, "Due April 31", {{"April 31", noDay}}},
        {"30 February", "en-US", {}, "30 February", {{"30 February", noDay}}},
        {"short name with a dot", "en-US", {}, "Feb. 30", {{"Feb. 30", noDay}}},
        {"no month has 45 days", "en-US", {}, "45 March", {{"45 March", noDay}}},
        {"leap day", "en-US", {}, "29 February", {}},
        {"last of April", "en-US", {}, "30 April", {}},
        {"Spanish with de", "es-ES", {}, "31 de abril", {{"31 de abril", noDay}}},
        {"English names count in Spanish", "es-ES", {}, "31 April", {{"31 April", noDay}}},
        {"impossible calendar day, reported once", "en-US", {}, "2024-02-30", {{"2024-02-30", noDay}}},
        {"no leap day in 2023", "en-US", {}, "2023-02-29", {{"2023-02-29", noDay}}},
        {"leap day in 2024", "en-US", {}, "2024-02-29", {}},
        {"numeric date no month has", "en-US", {}, "4/31/2024", {{"4/31/2024", noDay}}},
        {"midnight in twelve hours", "en-US", {}, "12:30 AM", {}},
        {"noon in twelve hours", "en-US", {}, "12:05 pm", {}},
        {"hour zero in twelve hours", "en-US", {}, "0:30 AM", {{"0:30 AM", noTime}}},
        {"hour 13 in twelve hours", "en-US", {}, "13:15 PM", {{"13:15 PM", noTime}}},
        {"end of day", "en-US", {}, "at 24:00", {}},
        {"past the end of day, with its preposition", "en-US", {}, "Open at 24:01", {{"at 24:01", noTime}}},
        {"German hour 25", "de-DE", {}, "25:00 Uhr", {{"25:00 Uhr", noTime}}},
        {"minute 60", "en-US", {}, "until 10:60", {{"until 10:60", noTime}}},
        {"a plain clock time is not read", "en-US", {}, "25:30", {}},
    });
}

TEST(DateCheck, FindsDatesThatWereNeverSet) {
    // The day before the epoch counts as the epoch too, since midnight UTC on 1 January 1970 is
    // still 31 December 1969 further west. The number of year digits matters: "1/1/01" reads as
    // 2001, while "1/1/0001" stays year one. A year that was only inferred never leads to this
    // finding, so "January 1" passes.
    run({
        {"epoch, year first", "en-US", {}, "1970-01-01", {{"1970-01-01", neverSet("the Unix epoch")}}},
        {"epoch, month first", "en-US", {}, "12/31/1969", {{"12/31/1969", neverSet("the Unix epoch")}}},
        {"reference date written out",
         "en-US",
         {},
         "Jan 1, 2001",
         {{"Jan 1, 2001", neverSet("Apple's reference date")}}},
        {"far future", "en-US", {}, "9999-12-31", {{"9999-12-31", neverSet("a placeholder date")}}},
        {"1900", "en-US", {}, "1900-01-01", {{"1900-01-01", neverSet("a placeholder date")}}},
        {"a four-digit year one is year one",
         "en-US",
         {},
         "0001-01-01",
         {{"0001-01-01", neverSet("a placeholder date")}}},
        {"a four-digit year one, month first", "en-US", {}, "1/1/0001", {{"1/1/0001", neverSet("a placeholder date")}}},
        {"a two-digit year reads in this century",
         "en-US",
         {},
         "1/1/01",
         {{"1/1/01", neverSet("Apple's reference date")}}},
        {"a written-out year one stays year one",
         "en-US",
         {},
         "January 1, 0001",
         {{"January 1, 0001", neverSet("a placeholder date")}}},
        {"without a year nothing was never set", "en-US", {}, "January 1", {}},
        {"a version number is no date", "en-US", {}, "Version 1.1.1970", {}},
        {"a build number is no date", "en-US", {}, "build 1/1/1970", {}},
    });
}

// Bounds and opening hours include their ends: today satisfies a rule from today to today, and
// 9:00 and 17:00 both fit 09:00-17:00. A bound or window that can't be read yields no finding, as
// with "someday" or 20:00-08:00.
TEST(DateCheck, AppliesTheProjectsDateRules) {
    // In a range with a dash, the first time takes over the meridiem of the second if that keeps
    // it earlier. So 4:00–6:00 PM starts at 16:00 and only 18:00 falls outside 09:00-17:00. For
    // 11:00–1:00 PM it would give 23:00, after 13:00, so the start stays 11:00. Without the dash,
    // 4:00 is 04:00 and is reported as well.
    run({
        {"tomorrow after today",
         "en-US",
         {rule(std::nullopt, "today")},
         "Due tomorrow",
         {{"tomorrow", "In the future: the status bar says it's 2024-01-15."}}},
        {"yesterday before today",
         "en-US",
         {rule("today", std::nullopt)},
         "Watered yesterday",
         {{"yesterday", "In the past: the status bar says it's 2024-01-15."}}},
        {"today is within today", "en-US", {rule("today", "today")}, "Today", {}},
        {"French relative word",
         "fr-FR",
         {rule(std::nullopt, "today")},
         "demain",
         {{"demain", "In the future: the status bar says it's 2024-01-15."}}},
        {"English word in a French capture", "fr-FR", {rule(std::nullopt, "today")}, "tomorrow", {}},
        {"written bound",
         "en-US",
         {rule("2024-01-10", std::nullopt)},
         "January 9",
         {{"January 9", "Before 2024-01-10, the project's earliest for this element."}}},
        {"written bound, as written",
         "en-US",
         {rule(std::nullopt, "2024-1-20")},
         "1/21/2024",
         {{"1/21/2024", "After 2024-1-20, the project's latest for this element."}}},
        {"a range two steps find keeps the earlier step's sentence",
         "en-US",
         {rule("2000-01-01", std::nullopt)},
         "1970-01-01",
         {{"1970-01-01", neverSet("the Unix epoch")}}},
        {"bound that does not read", "en-US", {rule("someday", std::nullopt)}, "1/21/2020", {}},
        {"a bound too far to place", "en-US", {rule(std::nullopt, "99999999999-01-01")}, "1/21/2020", {}},
        {"before opening hours",
         "en-US",
         {rule(std::nullopt, std::nullopt, "09:00-17:00")},
         "8:59 AM",
         {{"8:59 AM", "Outside the project's hours for this element (09:00-17:00)."}}},
        {"after closing",
         "en-US",
         {rule(std::nullopt, std::nullopt, "09:00-17:00")},
         "5:01 PM",
         {{"5:01 PM", "Outside the project's hours for this element (09:00-17:00)."}}},
        {"the window's ends", "en-US", {rule(std::nullopt, std::nullopt, "09:00-17:00")}, "9:00 and 17:00", {}},
        {"a range shares its meridiem",
         "en-US",
         {rule(std::nullopt, std::nullopt, "09:00-17:00")},
         "4:00\u20136:00 PM",
         {{"6:00 PM", "Outside the project's hours for this element (09:00-17:00)."}}},
        {"without a dash the first time is morning",
         "en-US",
         {rule(std::nullopt, std::nullopt, "09:00-17:00")},
         "4:00 6:00 PM",
         {{"4:00", "Outside the project's hours for this element (09:00-17:00)."},
          {"6:00 PM", "Outside the project's hours for this element (09:00-17:00)."}}},
        {"a range across noon starts in the morning",
         "en-US",
         {rule(std::nullopt, std::nullopt, "09:00-17:00")},
         "11:00\u20131:00 PM",
         {}},
        {"evening range",
         "en-US",
         {rule(std::nullopt, std::nullopt, "08:00-22:00")},
         "9:00\u201311:00 PM",
         {{"11:00 PM", "Outside the project's hours for this element (08:00-22:00)."}}},
        {"an hour the meridiem lacks",
         "en-US",
         {rule(std::nullopt, std::nullopt, "08:00-22:00")},
         "14:00\u20131:00 PM",
         {}},
        {"hours that do not read", "en-US", {rule(std::nullopt, std::nullopt, "20:00-08:00")}, "3:00 AM", {}},
        {"hour 24 only as the day's end",
         "en-US",
         {rule(std::nullopt, std::nullopt, "08:00-24:00")},
         "Opens 24:00, closes 24:30",
         {{"24:30", noTime}}},
    });
}

// The rule forbids days after today, so "tomorrow" would be reported for the right element.
// Neither an element without an identifier nor "whenever" qualifies: the identifier must be equal,
// not merely begin with "when".
TEST(DateCheck, RulesNeedTheElementTheyName) {
    PreflightSettings settings;
    settings.dates = {rule(std::nullopt, "today")};
    const TextChecker checker = checkerFor("en-US", settings);
    EXPECT_EQ(findings(checker, "tomorrow", std::nullopt), Findings{});
    EXPECT_EQ(findings(checker, "tomorrow", "whenever"), Findings{});
}

// An allow entry has to cover the finding's whole range. "February" lies inside "30 February" but
// leaves the 30 uncovered, so that finding stays.
TEST(DateCheck, AllowEntriesSilenceEveryStepForTheirRange) {
    run({{"allowed impossible day", "en-US", {}, "31 April", {}},
         {"allowed epoch", "en-US", {}, "Since 1970-01-01", {}},
         {"allow entry inside a longer finding", "en-US", {}, "30 February", {{"30 February", noDay}}},
         {"allowed rule finding", "en-US", {rule(std::nullopt, "today")}, "Due tomorrow", {}}},
        {"31 April", "1970-01-01", "February", "tomorrow"});
}

// Ranges are half-open and count UTF-16 units, not bytes. In "12–14 March" the dash is one unit,
// so the range ends at 11, though the same text takes 13 bytes in UTF-8.
struct Read {
    const char* name;
    std::string locale;
    DayStamp reference;
    std::string text;
    std::vector<DateCheck::Day> days;
    std::vector<TextRange> impossible;
};

// A date without a year gets the year that puts it nearest the reference day. Seen from
// 2024-12-30, "January 2" is 3 days ahead in 2025 but 363 days back in 2024, so 2025 wins.
// "December 1" is 29 days back in 2024 and stays there.
TEST(DateCheck, ReadsDaysFromText) {
    // The third member of an expected day tells whether its year was written or inferred. A day
    // that can't exist goes into the impossible ranges instead of the days, as "February 30"
    // shows, and the Buddhist year 2567 becomes 2567 - 543 = 2024.
    const std::vector<Read> cases{
        {"month first", "en-US", referenceDay, "01/02/2024", {{{0, 10}, {2024, 1, 2}, true}}, {}},
        {"day first", "en-GB", referenceDay, "01/02/2024", {{{0, 10}, {2024, 2, 1}, true}}, {}},
        {"two-digit year", "en-US", referenceDay, "1/2/24", {{{0, 6}, {2024, 1, 2}, true}}, {}},
        {"German dots", "de-DE", referenceDay, "13.01.2026", {{{0, 10}, {2026, 1, 13}, true}}, {}},
        {"version context", "en-US", referenceDay, "Version 1.2.2024", {}, {}},
        {"build context", "en-US", referenceDay, "build 10/12/2024", {}, {}},
        {"next year is nearer", "en-US", {2024, 12, 30}, "January 2", {{{0, 9}, {2025, 1, 2}, false}}, {}},
        {"this year is nearer", "en-US", {2024, 12, 30}, "December 1", {{{0, 10}, {2024, 12, 1}, false}}, {}},
        {"German written date with weekday",
         "de-DE",
         referenceDay,
         "Dienstag, 13. Januar 2026",
         {{{0, 25}, {2026, 1, 13}, true}},
         {}},
        {"Spanish written date", "es-ES", referenceDay, "13 de enero de 2026", {{{0, 19}, {2026, 1, 13}, true}}, {}},
        {"range of days gives its first",
         "en-GB",
         referenceDay,
         "12\u201314 March",
         {{{0, 11}, {2024, 3, 12}, false}},
         {}},
        {"month-first range", "en-US", referenceDay, "March 12–14, 2024", {{{0, 17}, {2024, 3, 12}, true}}, {}},
        {"the detector's rolled-over day", "en-US", referenceDay, "February 30", {}, {{0, 11}}},
        {"a written date overlapping a numeric one is left to it",
         "de-DE",
         referenceDay,
         "1.1.2026 Januar 5",
         {{{0, 8}, {2026, 1, 1}, true}},
         {}},
        {"relative word", "de-DE", referenceDay, "Morgen", {{{0, 6}, {2024, 1, 16}, false}}, {}},
        {"a language without words reads English", "nl-NL", referenceDay, "today", {{{0, 5}, referenceDay, false}}, {}},
        {"Buddhist year", "th-TH", referenceDay, "15/01/2567", {{{0, 10}, {2024, 1, 15}, true}}, {}},
    };
    for (const Read& c : cases) {
        // The settings are left at their defaults, since only the reading itself is compared here.
        const DateCheck::Reading reading = DateCheck::read(checkerFor(c.locale, {}, c.reference), utf16(c.text));
        EXPECT_EQ(reading.days, c.days) << c.name;
        EXPECT_EQ(reading.impossible, c.impossible) << c.name;
    }
}

// A version word right before a numeric date makes it a version number; only
// the few characters before the date are looked at, with the same outcome as
// a search of the whole text before it.
TEST(DateCheck, VersionWordsRightBeforeANumericDate) {
    // Forty letters of padding push the start of the text well away from the date, so cases can
    // place a version word either right before the date or far back.
    const std::string filler(40, 'x');
    // Each accent takes two bytes in UTF-8, so substr(0, 14) below keeps seven whole accents and
    // cuts none in half.
    const std::string marks = "\u0301\u0301\u0301\u0301\u0301\u0301\u0301\u0301";  // eight combining accents
    // Accents belong to the character they follow, so deciding whether "version" starts a word
    // means looking back past them. After an e or the letter U+1D400, a surrogate pair in UTF-16,
    // it is the tail of a longer word and the date counts. After a bullet it is a word of its own.
    const struct {
        const char* name;
        std::string text;
        bool isDate;
    } cases[] = {
        {"version word", filler + " Version 2/30/24", false},
        {"abbreviation with a full stop and spaces", filler + " ver.  \t 2/30/24", false},
        {"line break after the word", filler + " iOS\n2/30/24", false},
        {"many spaces", filler + " build" + std::string(60, ' ') + "2/30/24", false},
        {"word inside a longer word", filler + " preversion 2/30/24", true},
        {"word further back", " version " + filler + " 2/30/24", true},
        {"two full stops", filler + " v.. 2/30/24", true},
        {"accented letter before the word", filler + " e" + marks + "version 2/30/24", true},
        {"letter beyond the basic plane before the word",
         filler + " \U0001D400" + marks.substr(0, 14) + "version 2/30/24", true},
        {"symbol before the word", filler + " \u2022" + marks.substr(0, 14) + "version 2/30/24", false},
    };
    for (const auto& c : cases) {
        const DateCheck::Reading reading = DateCheck::read(checkerFor("en-US"), utf16(c.text));
        // 2/30/24 is chosen because the day doesn't exist: read as a date it leaves exactly one
        // impossible range, and taken for a version number it leaves none.
        EXPECT_EQ(reading.impossible.size(), c.isDate ? 1u : 0u) << c.name;
    }
}

// Searching the whole text before every date made the check grow with the
// square of the text: ten times the dates took a hundred times as long.
TEST(DateCheck, ManyNumericDatesTakeTimeInProportion) {
    PreflightSettings settings;
    settings.dates = {rule("2024-02-01", std::nullopt)};  // every one of them is too early
    const TextChecker checker = checkerFor("en-US", settings);
    // The text is built before the measurement starts, so only the check's work is counted. The
    // expectations afterwards make sure that every date was really found and judged.
    const auto timed = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "1/2/24 ";
        const auto started = veltrix::testing::threadWork();
        const Findings found = findings(checker, text);
        const auto took = veltrix::testing::threadWork() - started;
        EXPECT_EQ(found.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(found.back(), (std::pair<std::string, std::string>{
                                    "1/2/24", "Before 2024-02-01, the project's earliest for this element."}));
        return std::chrono::duration<double>(took).count();
    };
    timed(100);  // the locale's names and patterns, made once
    // Time itself is under test (the cost grows with the dates, not faster):
    // this thread's own work, the fastest of three runs each, so a busy
    // machine's pauses don't count.
    const auto fastest = [&](int count) { return std::min({timed(count), timed(count), timed(count)}); };
    const double few = fastest(5000);
    const double many = fastest(50000);
    // From 5,000 to 50,000 dates, proportional work grows about 10 times and quadratic work about
    // 100 times. The limit of 30 lies between them, with room for noise.
    EXPECT_LT(many, 30 * few) << few << " s for 5,000 dates, " << many << " s for 50,000";
}

TEST(DateCheck, LocaleDayOrderAndCalendars) {
    EXPECT_EQ(DateCheck::dayOrder(icu::Locale("en_US")), DayOrder::monthFirst);
    EXPECT_EQ(DateCheck::dayOrder(icu::Locale("en_GB")), DayOrder::dayFirst);
    EXPECT_EQ(DateCheck::dayOrder(icu::Locale("de_DE")), DayOrder::dayFirst);
    // A day that doesn't exist gives no value instead of rolling over to 1 March.
    EXPECT_EQ(DateCheck::gregorian(2023, 2, 29, icu::Locale("en_US")), std::nullopt);
    EXPECT_EQ(DateCheck::gregorian(2567, 1, 15, icu::Locale("th_TH")), (DayStamp{2024, 1, 15}));
    // 2024 is a leap year, so two days after 28 February is 1 March; in a common year it would be
    // 2 March.
    EXPECT_EQ(DateCheck::day({2024, 2, 28}, 2), (DayStamp{2024, 3, 1}));
    EXPECT_EQ(DateCheck::day({2025, 1, 1}, -1), (DayStamp{2024, 12, 31}));

    const CalendarNames& german = DateCheck::calendarNames(icu::Locale("de_DE"));
    // The locale's own names come first, in lower case and without a full stop, and the English
    // ones follow. "feb" is in both languages but is listed once.
    EXPECT_EQ(german.february, (std::vector<std::string>{"februar", "feb", "february"}));
    EXPECT_TRUE(DateCheck::mentionsDay(utf16("Am DIENSTAG"), german));
    EXPECT_FALSE(DateCheck::mentionsDay(utf16("Mo 13"), german));  // names of two letters do not count
}

// Mossgate's planted date defects, and a clean schedule header, as its screens show them.
TEST(DateCheck, MossgatePlantedDefects) {
    // "at 25:30" is reported in the German capture too, because English prepositions count there.
    // The Arabic case expects ASCII digits in the fragment, since findings() converts them before
    // the check. In the headers the weekday isn't held against the inferred year: 13 January 2024
    // was a Saturday, yet "Tuesday, January 13" passes.
    run({
        {"repot time, English", "en-US", {}, "Repot Fig at 25:30", {{"at 25:30", noTime}}},
        {"repot time, German", "de-DE", {}, "Repot Fig at 25:30", {{"at 25:30", noTime}}},
        {"epoch, English", "en-US", {}, "January 1, 1970", {{"January 1, 1970", neverSet("the Unix epoch")}}},
        {"epoch, German", "de-DE", {}, "1. Januar 1970", {{"1. Januar 1970", neverSet("the Unix epoch")}}},
        {"epoch west of UTC, English",
         "en-US",
         {},
         "December 31, 1969",
         {{"December 31, 1969", neverSet("the Unix epoch")}}},
        {"epoch west of UTC, German",
         "de-DE",
         {},
         "31. Dezember 1969",
         {{"31. Dezember 1969", neverSet("the Unix epoch")}}},
        {"epoch in the Buddhist calendar",
         "th-TH",
         {},
         "1 มกราคม 2513",
         {{"1 มกราคม 2513", neverSet("the Unix epoch")}}},
        {"epoch in Arabic digits", "ar-EG", {}, "١ يناير ١٩٧٠", {{"1 يناير 1970", neverSet("the Unix epoch")}}},
        {"schedule header, English", "en-US", {}, "Tuesday, January 13", {}},
        {"schedule header, German", "de-DE", {}, "Dienstag, 13. Januar", {}},
    });
}

}  // namespace
}  // namespace veltrix
