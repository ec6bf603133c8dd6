// Problems, reports and ignore entries.

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Preflight/PreflightReport.h"
#include "VeltrixKit/Project/PreflightCheck.h"

#include <gtest/gtest.h>

using namespace veltrix;

namespace {

// Label, value and the default tree index are fixed, so a test varies only the identifier and the
// type; the index 4 comes back as the last part of the expected id.
PreflightProblem::Element element(std::optional<std::string> identifier, std::optional<std::string> type,
                                  int treeIndex = 4) {
    return {.type = std::move(type),
            .label = "Save",
            .value = "3",
            .identifier = std::move(identifier),
            .treeIndex = treeIndex};
}

// Without arguments this gives a problem with both a text and an element. Passing std::nullopt for
// either takes that part away, which is how the tests reach the fallbacks.
PreflightProblem problem(std::optional<std::string> text = "Lorem",
                         std::optional<PreflightProblem::Element> on = element("save", "Button")) {
    return {.check = PreflightCheck::placeholder,
            .capture = "store/en-US/phone/light/home",
            .frame = "home",
            .locale = "en-US",
            .device = "phone",
            .appearance = Appearance::light,
            .text = std::move(text),
            .element = std::move(on),
            .sentence = "“Lorem”: Looks like placeholder text."};
}

// Goes through JSON text instead of handing the node over directly, so a round trip covers the
// writer and the parser too.
json::Value parsed(const json::Node& node) { return json::Value::parse(json::write(node)); }

}  // namespace

TEST(PreflightProblem, IdJoinsCheckCaptureTextAndTreeIndex) {
    // The literal breaks off before "4" because a hex escape takes in as many hex digits as
    // follow: "\x1f4" would be one escape, not a separator and a digit.
    EXPECT_EQ(problem().id(),
              "placeholder\x1fstore/en-US/phone/light/home\x1fLorem\x1f"
              "4");
    // A missing text and a missing element leave their places empty but keep the separators, so
    // the parts before them don't shift.
    EXPECT_EQ(problem(std::nullopt, std::nullopt).id(), "placeholder\x1fstore/en-US/phone/light/home\x1f\x1f");

    PreflightProblem other = problem();
    other.sentence = "another sentence";
    other.element->label = "Other";
    // Sentence and label stay out of the id, so rewording them keeps a problem's identity, while
    // comparing whole problems still tells the two apart.
    EXPECT_EQ(other.id(), problem().id());
    EXPECT_NE(other, problem());
}

// The text stands alone only when there is also an element to show it belongs to; if either is
// missing, the full sentence takes its place.
TEST(PreflightProblem, ShortTextIsTheTextOnlyWithElementAndText) {
    EXPECT_EQ(problem().shortText(), "Lorem");
    EXPECT_EQ(problem("Lorem", std::nullopt).shortText(), problem().sentence);
    EXPECT_EQ(problem(std::nullopt).shortText(), problem().sentence);
}

// The identifier is preferred and the type is the fallback, but emptiness counts differently: an
// empty identifier is passed over, while an empty type still makes a selector. With neither, the
// entry has no element condition.
TEST(PreflightProblem, IgnoreEntryChoosesTheSelector) {
    struct Case {
        const char* name;
        std::optional<PreflightProblem::Element> on;
        std::optional<PreflightElement> selector;
    };
    const Case cases[] = {
        {"identifier", element("save", "Button"), PreflightElement{.identifier = "save"}},
        {"empty identifier uses type", element("", "Button"), PreflightElement{.type = "Button"}},
        {"empty type still counts", element(std::nullopt, ""), PreflightElement{.type = ""}},
        {"neither", element(std::nullopt, std::nullopt), std::nullopt},
    };
    for (const Case& c : cases) {
        const PreflightIgnore entry = problem("Lorem", c.on).ignoreEntry();
        EXPECT_EQ(entry,
                  (PreflightIgnore{
                      .check = PreflightCheck::placeholder, .frame = "home", .text = "Lorem", .element = c.selector}))
            << c.name;
        // An entry made from a problem must match that same problem, even when its selector is an
        // empty type or is absent.
        EXPECT_TRUE(matches(entry, problem("Lorem", c.on))) << c.name;
    }
}

// With no text or element to narrow the entry, locale and device do so instead. The appearance is
// left out, so an entry made from the light capture also covers the dark one.
TEST(PreflightProblem, IgnoreEntryOfAScreenProblemNamesLocaleAndDevice) {
    const PreflightIgnore entry = problem(std::nullopt, std::nullopt).ignoreEntry();
    EXPECT_EQ(entry, (PreflightIgnore{
                         .check = PreflightCheck::placeholder, .frame = "home", .locale = "en-US", .device = "phone"}));
    const std::string written(json::write(encode(entry), {.pretty = false}));
    // Comparing the exact string fixes the sorted order of the keys and shows that unset
    // conditions are not written.
    EXPECT_EQ(written, R"({"check":"placeholder","device":"phone","frame":"home","locale":"en-US"})");
    PreflightProblem dark = problem(std::nullopt, std::nullopt);
    dark.appearance = Appearance::dark;
    EXPECT_TRUE(matches(entry, dark));
}

TEST(PreflightProblem, JsonRoundTripAndRequiredKeys) {
    for (const PreflightProblem& p : {problem(), problem(std::nullopt, std::nullopt)}) {
        PreflightProblem back;
        decode(parsed(encode(p)), back);
        EXPECT_EQ(back, p);
    }
    const std::string bare(json::write(encode(problem(std::nullopt, std::nullopt)), {.pretty = false}));
    EXPECT_EQ(bare.find("\"text\""), std::string::npos);
    EXPECT_EQ(bare.find("\"element\""), std::string::npos);

    // Each text breaks one requirement: the first lacks the sentence, the second names an unknown
    // check, and the third has an element with nothing but a type.
    for (
        const char* text : {
            R"({"check":"number","capture":"c","frame":"f","locale":"l","device":"d","appearance":"light"})",
            R"({"check":"numbers","capture":"c","frame":"f","locale":"l","device":"d","appearance":"light","sentence":"s"})",
            R"({"check":"number","capture":"c","frame":"f","locale":"l","device":"d","appearance":"light","sentence":"s","element":{"type":"Button"}})",
        }) {
        PreflightProblem p;
        EXPECT_THROW(decode(json::Value::parse(text), p), json::DecodingError) << text;
    }
}

// Conditions that are set must all hold. An element condition can't hold for a problem without an
// element, so the two expected columns differ only in rows that set one.
TEST(PreflightIgnore, MatchesTable) {
    const PreflightProblem onElement = problem();
    const PreflightProblem onScreen = problem("Lorem", std::nullopt);
    struct Case {
        const char* name;
        PreflightIgnore entry;
        bool element;
        bool screen;
    };
    // A note or a keyless element alone selects nothing, yet beside a check the keyless element
    // demands that some element be present. Texts compare whole and by case: both "Lore" and
    // "lorem" miss "Lorem".
    const Case cases[] = {
        {"only a note", {.note = "why"}, false, false},
        {"only an element without keys", {.element = PreflightElement{}}, false, false},
        {"only the check", {.check = PreflightCheck::placeholder}, true, true},
        {"another check", {.check = PreflightCheck::number}, false, false},
        {"check and any element", {.check = PreflightCheck::placeholder, .element = PreflightElement{}}, true, false},
        {"whole text", {.text = "Lorem"}, true, true},
        {"part of the text", {.text = "Lore"}, false, false},
        {"text in another case", {.text = "lorem"}, false, false},
        {"dark only", {.check = PreflightCheck::placeholder, .appearance = Appearance::dark}, false, false},
        {"frame", {.frame = "home"}, true, true},
        {"locale elsewhere", {.frame = "home", .locale = "de-DE"}, false, false},
        {"device", {.device = "phone"}, true, true},
        {"identifier prefix", {.element = PreflightElement{.identifierPrefix = "sa"}}, true, false},
        {"label contains, same case", {.element = PreflightElement{.labelContains = "av"}}, true, false},
        {"label contains, other case", {.element = PreflightElement{.labelContains = "AV"}}, false, false},
        {"identifier and type both",
         {.element = PreflightElement{.identifier = "save", .type = "StaticText"}},
         false,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matches(c.entry, onElement), c.element) << c.name;
        EXPECT_EQ(matches(c.entry, onScreen), c.screen) << c.name;
    }
    // Canonically equivalent texts are the same text.
    PreflightProblem composed = problem("Caf\u00e9");
    // The problem holds é as the single code point U+00E9 and the entry as e followed by U+0301,
    // so a plain byte comparison would miss this match.
    EXPECT_TRUE(matches(PreflightIgnore{.text = "Cafe\u0301"}, composed));
    // A text condition never matches a problem without text.
    EXPECT_FALSE(matches(PreflightIgnore{.text = "Lorem"}, problem(std::nullopt)));
}

TEST(PreflightReport, DerivedViews) {
    PreflightProblem a = problem();
    PreflightProblem b = problem();
    b.capture = "store/en-US/phone/dark/home";
    PreflightReport report{.problems = {a, b, a}, .ignored = {b}, .unchecked = {}, .checked = 2};
    EXPECT_FALSE(report.passed());
    // Captures are listed once each, in order of first appearance: a, b, a gives two entries. The
    // lookup by capture keeps duplicates, so it returns two problems for a.
    EXPECT_EQ(report.capturesWithProblems(), (std::vector<std::string>{a.capture, b.capture}));
    EXPECT_EQ(report.problemsFor(a.capture).size(), 2u);
    EXPECT_TRUE(report.problemsFor("nothing").empty());

    // Ignored problems and unchecked captures don't make a report fail, and the ignored one is not
    // returned for its capture either.
    PreflightReport quiet{.problems = {}, .ignored = {a}, .unchecked = {a.capture}, .checked = 1};
    EXPECT_TRUE(quiet.passed());
    EXPECT_TRUE(quiet.problemsFor(a.capture).empty());
}
