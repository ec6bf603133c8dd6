/*
 * Checks the preflight settings from their JSON form to the rules they contain: which checks run,
 * what is ignored, which elements a selector matches, and how date and hour limits are parsed.
 * Decoding rejects wrong shapes and unknown names by throwing an error with a path. Values that
 * decode but make no sense, such as a minimum above its maximum, are left to problems, which
 * returns readable messages with their locations. The last tests cover the parsers and the
 * calendar arithmetic on their own.
 */
#include "VeltrixKit/Project/PreflightSettings.h"

#include "RecordTestSupport.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/PreflightCheck.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrix {
namespace {

using json::CodingKey;
using testing::decoded;
using testing::decodingError;
using testing::encoded;
using Kind = json::DecodingError::Kind;
using Messages = std::vector<std::string>;

TEST(PreflightCheck, CasesInOrderWithValuesAndTitles) {
    const std::tuple<PreflightCheck, const char*, const char*> table[] = {
        {PreflightCheck::placeholder, "placeholder", "Placeholder Text"},
        {PreflightCheck::number, "number", "Numbers"},
        {PreflightCheck::date, "date", "Dates and Times"},
        {PreflightCheck::untranslated, "untranslated", "Translation"},
        {PreflightCheck::statusBar, "statusBar", "Status Bar"},
    };
    // Must hold before the loop, which uses the same index for both arrays.
    ASSERT_EQ(allPreflightChecks.size(), std::size(table));
    for (std::size_t i = 0; i < allPreflightChecks.size(); ++i) {
        const auto& [check, raw, name] = table[i];
        EXPECT_EQ(allPreflightChecks[i], check);
        EXPECT_EQ(rawValue(check), raw);
        EXPECT_EQ(title(check), name);
        EXPECT_EQ(decoded<PreflightCheck>(std::string("\"") + raw + "\""), check);
        EXPECT_EQ(encoded(check), std::string("\"") + raw + "\"");
        if (i > 0) {
            // The checks also compare with "less than" in the listed order, so moving one in the
            // enumeration changes how they sort.
            EXPECT_LT(allPreflightChecks[i - 1], check);
        }
    }
    // Near misses in case or spelling are refused, as is a number in place of a string.
    for (const char* wrong : {R"("statusbar")", R"("status-bar")", R"("Number")", R"(1)"}) {
        EXPECT_THROW(decoded<PreflightCheck>(wrong), json::DecodingError) << wrong;
    }
}

TEST(PreflightSettings, AnEmptyBlockWritesNothing) {
    // A missing key, an empty array and null all read as the same empty block, and none of them is
    // written back.
    for (const char* input : {R"({})", R"({"off":[],"deny":[],"allow":[],"numbers":[],"dates":[],"ignore":[]})",
                              R"({"off":null,"deny":null,"allow":null,"numbers":null,"dates":null,"ignore":null})"}) {
        const auto block = decoded<PreflightSettings>(input);
        EXPECT_TRUE(block.isEmpty()) << input;
        EXPECT_EQ(block, PreflightSettings{}) << input;
        EXPECT_EQ(encoded(block), "{}") << input;
    }
}

TEST(PreflightSettings, RoundTripLeavesOutAbsentFields) {
    // Three things here must be gone after writing: the unknown key extra, the null notAfter and
    // the null note. The keys are already in sorted order, so the rest should come back unchanged.
    const std::string input =
        R"({"allow":["Lorem Ipsum Plant Co"],"dates":[{"element":{"identifierPrefix":"due-"},"hours":"08:00-20:00",)"
        R"("notAfter":null,"notBefore":"today"}],"deny":["TODO"],"extra":1,"ignore":[{"appearance":"dark",)"
        R"("check":"number","device":"phone","element":{"type":"Cell"},"frame":"home","locale":"de-DE","note":null,)"
        R"("text":"99"}],"numbers":[{"element":{},"max":100,"min":0.5}],"off":["statusBar","statusBar"]})";
    const auto block = decoded<PreflightSettings>(input);
    // The repeated entry is kept as it is: off is a list, not a set, and runs just needs to find
    // the check in it.
    EXPECT_EQ(block.off, (std::vector<PreflightCheck>{PreflightCheck::statusBar, PreflightCheck::statusBar}));
    EXPECT_FALSE(block.runs(PreflightCheck::statusBar));
    EXPECT_TRUE(block.runs(PreflightCheck::number));
    // Stops the test if the entry is missing, because the next lines read element 0.
    ASSERT_EQ(block.ignore.size(), 1u);
    EXPECT_EQ(block.ignore[0].appearance, Appearance::dark);
    EXPECT_EQ(block.ignore[0].note, std::nullopt);
    EXPECT_EQ(
        encoded(block),
        R"({"allow":["Lorem Ipsum Plant Co"],"dates":[{"element":{"identifierPrefix":"due-"},"hours":"08:00-20:00",)"
        R"("notBefore":"today"}],"deny":["TODO"],"ignore":[{"appearance":"dark","check":"number","device":"phone",)"
        R"("element":{"type":"Cell"},"frame":"home","locale":"de-DE","text":"99"}],)"
        R"("numbers":[{"element":{},"max":100,"min":0.5}],"off":["statusBar","statusBar"]})");
    EXPECT_EQ(decoded<PreflightSettings>(encoded(block)), block);
}

TEST(PreflightSettings, DecodingFailures) {
    struct Case {
        std::string input;
        Kind kind;
        json::CodingPath path;
    };
    // The second and third rows differ on purpose. A missing element is reported at the entry that
    // lacks it, numbers then index 0, while a null one is reported at the element key itself.
    // Unknown check or appearance names are corrupted data, since a string was expected and given;
    // a number in place of a string is a type mismatch.
    const Case cases[] = {
        {R"({"off":["statusbar"]})", Kind::DataCorrupted, {CodingKey::member("off"), CodingKey::index(0)}},
        {R"({"numbers":[{"min":1}]})", Kind::KeyNotFound, {CodingKey::member("numbers"), CodingKey::index(0)}},
        {R"({"dates":[{"element":null,"hours":"08:00-20:00"}]})",
         Kind::ValueNotFound,
         {CodingKey::member("dates"), CodingKey::index(0), CodingKey::member("element")}},
        {R"({"numbers":[{"element":{},"min":"1"}]})",
         Kind::TypeMismatch,
         {CodingKey::member("numbers"), CodingKey::index(0), CodingKey::member("min")}},
        {R"({"deny":[1]})", Kind::TypeMismatch, {CodingKey::member("deny"), CodingKey::index(0)}},
        {R"({"ignore":[{"check":"numbers"}]})",
         Kind::DataCorrupted,
         {CodingKey::member("ignore"), CodingKey::index(0), CodingKey::member("check")}},
        {R"({"ignore":[{"appearance":"Dark"}]})",
         Kind::DataCorrupted,
         {CodingKey::member("ignore"), CodingKey::index(0), CodingKey::member("appearance")}},
        {R"({"ignore":[{"element":{"label":7}}]})",
         Kind::TypeMismatch,
         {CodingKey::member("ignore"), CodingKey::index(0), CodingKey::member("element"), CodingKey::member("label")}},
    };
    for (const Case& c : cases) {
        const auto error = decodingError<PreflightSettings>(c.input);
        EXPECT_EQ(error.kind(), c.kind) << c.input;
        EXPECT_EQ(error.codingPath(), c.path) << c.input;
    }
}

TEST(PreflightIgnore, EmptyCountsNeitherNoteNorAnEmptySelector) {
    // A note explains an ignore entry but selects nothing, so an entry with nothing else would
    // silence nothing in particular and counts as empty.
    EXPECT_TRUE(decoded<PreflightIgnore>(R"({"note":"why"})").isEmpty());
    EXPECT_TRUE(decoded<PreflightIgnore>(R"({"element":{}})").isEmpty());
    // The selector has a field, and its presence is enough to make the entry count as filled in.
    EXPECT_FALSE(decoded<PreflightIgnore>(R"({"element":{"identifier":""}})").isEmpty());
    EXPECT_FALSE(decoded<PreflightIgnore>(R"({"text":""})").isEmpty());
    EXPECT_EQ(decoded<PreflightIgnore>(R"({"check":"number","note":null})"),
              PreflightIgnore{.check = PreflightCheck::number});
    // Though isEmpty passes over the note, equality does not.
    EXPECT_NE(decoded<PreflightIgnore>(R"({"check":"number","note":"a"})"),
              decoded<PreflightIgnore>(R"({"check":"number","note":"b"})"));
}

TEST(PreflightElement, MatchesWhenEveryGivenFieldHolds) {
    using Text = std::optional<std::string>;
    struct Case {
        std::string selector;
        Text type, label, identifier;
        bool matches;
    };
    // A field the selector leaves out is not looked at, so the empty selector matches even an
    // element without texts. A field it does give fails when the element lacks that text, as
    // "due-" does without an identifier. Exact fields need the whole text, so "price" does not
    // match "price-2", while "due-" as a prefix matches "due-3". Case counts throughout, and two
    // given fields must both hold.
    const Case cases[] = {
        {R"({})", std::nullopt, std::nullopt, std::nullopt, true},
        {R"({"identifier":"price"})", "Cell", "9", "price", true},
        {R"({"identifier":"price"})", "Cell", "9", "price-2", false},
        {R"({"identifier":""})", "Cell", "9", std::nullopt, false},
        {R"({"identifier":""})", "Cell", "9", "", true},
        {R"({"identifierPrefix":"due-"})", "Cell", "x", "due-3", true},
        {R"({"identifierPrefix":"due-"})", "Cell", "x", std::nullopt, false},
        {R"({"identifierPrefix":""})", "Cell", "x", "a", true},
        {R"({"label":"Save"})", "Button", "save", "s", false},
        {R"({"labelContains":"ave"})", "Button", "Save", "s", true},
        {R"({"labelContains":"ave"})", "Button", "SAVE", "s", false},
        {R"({"identifier":"s","type":"Button"})", "Button", "Save", "s", true},
        {R"({"identifier":"s","type":"Button"})", "Cell", "Save", "s", false},
        {R"({"type":"Cell"})", std::nullopt, "Save", "s", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decoded<PreflightElement>(c.selector).matches(c.type, c.label, c.identifier), c.matches)
            << c.selector << " " << c.identifier.value_or("-");
    }
}

TEST(PreflightSettings, ProblemsInOrderWithTheirLocations) {
    // Valid entries are mixed in to show that they add no message and still count towards the
    // index: numbers[0] has min and max both 5, which is allowed, dates[2] gives just one limit,
    // and ignore[0] names a check.
    const std::string block = R"({
        "deny":["TODO","   ","\t"],
        "allow":["\n"],
        "numbers":[{"element":{"identifier":"a"},"min":5,"max":5},{"element":{"identifier":"a"},"min":6,"max":5},
                   {"element":{},"max":1},{"element":{}}],
        "dates":[{"element":{}},{"element":{"type":"Cell"},"notBefore":" today","notAfter":"13.01.2026","hours":"20:00-08:00"},
                 {"element":{"type":"Cell"},"notAfter":"today"}],
        "ignore":[{"check":"date"},{"note":"only a note"},{"element":{}}]
    })";
    // Messages follow the order deny, numbers, dates, ignore, and then the order of the entries.
    // One entry can give several: numbers[3] lacks both a selector and a limit, and dates[1] has
    // three faulty fields. For the hours, "20:00-08:00" is refused because a range may not run
    // past midnight.
    const Messages expected{
        "preflight.deny[1]: empty",
        "preflight.deny[2]: empty",
        "preflight.numbers[1]: min is more than max",
        "preflight.numbers[2].element: give at least one of identifier, identifierPrefix, label, labelContains, type",
        "preflight.numbers[3].element: give at least one of identifier, identifierPrefix, label, labelContains, type",
        "preflight.numbers[3]: give min, max or both",
        "preflight.dates[0].element: give at least one of identifier, identifierPrefix, label, labelContains, type",
        "preflight.dates[0]: give notBefore, notAfter or hours",
        "preflight.dates[1].notBefore: \" today\" is not \"today\" or a date like 2026-01-13",
        "preflight.dates[1].notAfter: \"13.01.2026\" is not \"today\" or a date like 2026-01-13",
        "preflight.dates[1].hours: \"20:00-08:00\" is not a range like 08:00-20:00",
        "preflight.ignore[1]: name what it silences: a check, a frame, a text or an element",
        "preflight.ignore[2]: name what it silences: a check, a frame, a text or an element",
    };
    // A line break is not trimmed away, so the allow entry holding one is not empty.
    EXPECT_EQ(decoded<PreflightSettings>(block).problems("preflight"), expected);
    // The argument is just the prefix of each location, so a block without faults gives an empty
    // list.
    EXPECT_EQ(PreflightSettings{}.problems("preflight"), Messages{});
    // A no-break space is trimmed like a space or a tab, so an entry made of one is empty.
    EXPECT_EQ(PreflightSettings{.deny = {"\u00a0"}}.problems("x"), Messages{"x.deny[0]: empty"});
}

TEST(DateRule, Bounds) {
    using Bound = DateRule::Bound;
    // Text other than "today" is split at hyphens, and pieces that are empty or not whole numbers
    // drop out; three numbers must remain. So "2026-x-01-13" still gives 13 January, while
    // "2026-01-13T09:41" keeps just 2026 and 1 and fails. Month and day are held to 1-12 and 1-31
    // without regard to the month's length, which lets 31 February through.
    const std::pair<const char*, std::optional<Bound>> cases[] = {
        {"today", Bound{DateRule::Today{}}},
        {"2026-01-13", Bound{DayStamp{2026, 1, 13}}},
        {"2026-1-3", Bound{DayStamp{2026, 1, 3}}},
        {"2026-02-31", Bound{DayStamp{2026, 2, 31}}},
        {"+2026-01-13", Bound{DayStamp{2026, 1, 13}}},
        {"2026--01-13", Bound{DayStamp{2026, 1, 13}}},
        {"2026-x-01-13", Bound{DayStamp{2026, 1, 13}}},
        {" today", std::nullopt},
        {"Today", std::nullopt},
        {"13.01.2026", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-00-01", std::nullopt},
        {"2026-01-32", std::nullopt},
        {"2026-01-13T09:41", std::nullopt},
        {"2026-01", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, bound] : cases) EXPECT_EQ(DateRule::parseBound(text), bound) << text;
}

TEST(DateRule, Hours) {
    using Hours = DateRule::Hours;
    // Hours are minutes since midnight: 08:00 is 8 * 60 = 480 and 20:00 is 1200. The end may be
    // 24:00, or 1440, and must be later than the start, so equal times are refused. An en dash
    // works like a hyphen, and spaces, tabs and no-break spaces around a time are trimmed, but a
    // line break is not. Each time needs exactly one colon, and there must be exactly two times.
    const std::pair<const char*, std::optional<Hours>> cases[] = {
        {"08:00-20:00", Hours{480, 1200}}, {"8:00 - 20:00", Hours{480, 1200}}, {"08:00\u201320:00", Hours{480, 1200}},
        {"00:00-24:00", Hours{0, 1440}},   {"08:00-24:30", std::nullopt},      {"\t8:30-9:15\u00a0", Hours{510, 555}},
        {"20:00-08:00", std::nullopt},     {"08:00-08:00", std::nullopt},      {"8-20", std::nullopt},
        {"08:00", std::nullopt},           {"08:00:00-20:00", std::nullopt},   {"08:00-12:00-20:00", std::nullopt},
        {"08:00-20:60", std::nullopt},     {"08:00-\n20:00", std::nullopt},
    };
    for (const auto& [text, hours] : cases) EXPECT_EQ(Hours::parse(text), hours) << text;
    EXPECT_EQ(Hours::minutes("8:05"), 485);
    // 24:00 is the last time accepted, as the end of the day; 24:01 and 25:00 lie beyond it.
    EXPECT_EQ(Hours::minutes("25:00"), std::nullopt);
    EXPECT_EQ(Hours::minutes("24:00"), 1440);
    EXPECT_EQ(Hours::minutes("24:01"), std::nullopt);
}

TEST(DayStamp, OrdinalsAndValidity) {
    // Ordinals count days from 1 January 2001, which is 0, so earlier days are negative. 2001 has
    // 365 days, which puts its last day at 364.
    EXPECT_EQ((DayStamp{2001, 1, 1}.ordinal()), 0);
    EXPECT_EQ((DayStamp{2000, 12, 31}.ordinal()), -1);
    EXPECT_EQ((DayStamp{2001, 12, 31}.ordinal()), 364);
    // A day past the end of its month runs on into the next: February 2026 has 28 days, so the
    // 31st is 3 March. This gives an ordinal to the dates that parseBound lets through.
    EXPECT_EQ((DayStamp{2026, 2, 31}.ordinal()), (DayStamp{2026, 3, 3}.ordinal()));
    // The 25 years from 2001 to 2025 have 25 * 365 = 9125 days plus 6 leap days, and 13 January is
    // 12 days on: 9143.
    EXPECT_EQ((DayStamp{2026, 1, 13}.ordinal()), 9143);
    // Months overflow in the same way: month 13 is January of the next year, and month 0 is
    // December of the year before.
    EXPECT_EQ((DayStamp{2026, 13, 1}.ordinal()), (DayStamp{2027, 1, 1}.ordinal()));
    EXPECT_EQ((DayStamp{2026, 0, 1}.ordinal()), (DayStamp{2025, 12, 1}.ordinal()));
    // A year this large has no ordinal, so callers must allow for nullopt.
    EXPECT_EQ((DayStamp{99999999999, 1, 1}.ordinal()), std::nullopt);
    // The month is compared before the day, so 31 January comes before 1 February although 31 is
    // more than 1.
    EXPECT_LT((DayStamp{2026, 1, 31}), (DayStamp{2026, 2, 1}));

    // Unlike ordinal and parseBound, isValid follows the real calendar. A year divisible by 4 has
    // a 29 February, except for full centuries not divisible by 400: 2000 has one, 1900 does not.
    EXPECT_TRUE(DayStamp::isValid(2024, 2, 29));
    EXPECT_TRUE(DayStamp::isValid(2000, 2, 29));
    EXPECT_FALSE(DayStamp::isValid(1900, 2, 29));
    EXPECT_FALSE(DayStamp::isValid(2026, 2, 29));
    EXPECT_FALSE(DayStamp::isValid(2026, 0, 1));
    EXPECT_FALSE(DayStamp::isValid(2026, 13, 1));
    EXPECT_FALSE(DayStamp::isValid(2026, 1, 0));
    EXPECT_TRUE(DayStamp::isValid(2026, 12, 31));
}

}  // namespace
}  // namespace veltrix
