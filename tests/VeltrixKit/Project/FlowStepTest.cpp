/*
 * Pins the JSON form, the decoding errors and the one-line summaries of flow steps. In JSON a step
 * is an object with exactly one step key, such as tap or wait, whose value is the payload; in C++
 * the function of the same name builds it. Decoding settles shape and types and leaves the sense
 * of the values alone, so failures are checked by their kind and by the path to the faulty place.
 * Writing drops most defaults, which is why the main table gives the input and the written text
 * separately.
 */
#include "VeltrixKit/Project/FlowStep.h"

#include "RecordTestSupport.h"
#include "VeltrixKit/Core/JsonCoding.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using testing::decoded;
using testing::decodingError;
using testing::encoded;
using Kind = json::DecodingError::Kind;

// The other fields keep their defaults, so the query is written as its identifier alone.
ElementQuery withIdentifier(std::string identifier) {
    ElementQuery q;
    q.identifier = std::move(identifier);
    return q;
}

ElementQuery labelled(std::string label) {
    ElementQuery q;
    q.label = std::move(label);
    return q;
}

TEST(FlowStep, DecodesEachKindAndWritesItBackWithoutDefaults) {
    // The fields run query, direction, swipes. Both of the last two differ from their defaults
    // here, so both have to come back in the written text.
    ScrollTarget up{withIdentifier("more"), ScrollDirection::up, 4};
    // absent and timeout are set away from their defaults, so they must survive under waitFor and
    // scrollTo alike.
    ElementQuery gone = withIdentifier("spinner");
    gone.absent = true;
    gone.timeout = 5;
    struct Case {
        std::string input;
        FlowStep step;
        std::string written;
    };
    // Defaults are not written back: empty or null launch fields, a timeout of 30, absent false
    // and 10 swipes all vanish. direction is the exception and is written even where the input
    // left it out. Environment names come out sorted, so B before A in the input becomes A before
    // B.
    const Case cases[] = {
        {R"({"launch":{}})", FlowStep::launch(), R"({"launch":{}})"},
        {R"({"launch":{"arguments":[],"environment":{}}})", FlowStep::launch(), R"({"launch":{}})"},
        {R"({"launch":{"arguments":null}})", FlowStep::launch(), R"({"launch":{}})"},
        {R"({"launch":{"arguments":["-link","x://a"],"environment":{"B":"2","A":"1"}}})",
         FlowStep::launch({{"-link", "x://a"}, {{"A", "1"}, {"B", "2"}}}),
         R"({"launch":{"arguments":["-link","x://a"],"environment":{"A":"1","B":"2"}}})"},
        {R"({"openURL":"garden://today"})", FlowStep::openURL("garden://today"), R"({"openURL":"garden://today"})"},
        {R"({"waitFor":{"identifier":"today","timeout":30}})", FlowStep::waitFor(withIdentifier("today")),
         R"({"waitFor":{"identifier":"today"}})"},
        {R"({"waitFor":{"identifier":"spinner","absent":true,"timeout":5}})", FlowStep::waitFor(gone),
         R"({"waitFor":{"absent":true,"identifier":"spinner","timeout":5}})"},
        {R"({"tap":{"identifier":"save","absent":false}})", FlowStep::tap(withIdentifier("save")),
         R"({"tap":{"identifier":"save"}})"},
        {R"({"wait":1.5})", FlowStep::wait(1.5), R"({"wait":1.5})"},
        {R"({"scrollTo":{"identifier":"more"}})", FlowStep::scrollTo({withIdentifier("more")}),
         R"({"scrollTo":{"direction":"down","identifier":"more"}})"},
        {R"({"scrollTo":{"identifier":"more","swipes":10,"direction":"down"}})",
         FlowStep::scrollTo({withIdentifier("more")}), R"({"scrollTo":{"direction":"down","identifier":"more"}})"},
        {R"({"scrollTo":{"identifier":"more","direction":"up","swipes":4}})", FlowStep::scrollTo(up),
         R"({"scrollTo":{"direction":"up","identifier":"more","swipes":4}})"},
        {R"({"scrollTo":{"identifier":"spinner","absent":true,"timeout":5}})", FlowStep::scrollTo({gone}),
         R"({"scrollTo":{"absent":true,"direction":"down","identifier":"spinner","timeout":5}})"},
        // A key that is not a step key is passed over and not written back.
        {R"({"tap":{"label":"Save"},"comment":"first"})", FlowStep::tap(labelled("Save")),
         R"({"tap":{"label":"Save"}})"},
    };
    for (const Case& c : cases) {
        const FlowStep step = decoded<FlowStep>(c.input);
        EXPECT_EQ(step, c.step) << c.input;
        EXPECT_EQ(encoded(step), c.written) << c.input;
        // Reading the written text must fill in again whatever was left out; a default that
        // differed between reader and writer would show up here.
        EXPECT_EQ(decoded<FlowStep>(c.written), step) << c.written;
    }
}

TEST(FlowStep, NeedsExactlyOneStepKey) {
    // No key, two step keys, and a lone key that is no step key all fail alike, because step keys
    // are what is counted. That is also why an extra comment beside tap does no harm in the table
    // above.
    for (const char* input : {R"({})", R"({"tap":{},"wait":1})", R"({"note":"x"})"}) {
        const auto error = decodingError<FlowStep>(input);
        EXPECT_EQ(error.kind(), Kind::DataCorrupted) << input;
        EXPECT_EQ(error.description(), FlowStep::needsOneKeyMessage) << input;
    }
    // The error sits at the step's own place in the flow.
    try {
        // The first step is valid and the second has two step keys, so the path must be index 1
        // with nothing below it.
        json::decodeArray<FlowStep>(json::Value::parse(R"([{"launch":{}},{"tap":{},"openURL":"x"}])"));
        ADD_FAILURE() << "decoded";
    } catch (const json::DecodingError& error) {
        EXPECT_EQ(error.codingPath(), json::CodingPath{json::CodingKey::index(1)});
    }
}

TEST(FlowStep, BadPayloadsFailWithTheReadersError) {
    struct Case {
        std::string input;
        Kind kind;
        json::CodingPath path;
    };
    using json::CodingKey;
    // Paths run from the outside in: a bad timeout in waitFor gives waitFor, then timeout, and a
    // map entry adds its own name, as A does under environment. The path is empty when the step
    // itself is not an object. A null payload counts as a missing value. "left" is a string, as a
    // direction should be, but names no direction, so it is corrupted data and not a type
    // mismatch.
    const Case cases[] = {
        {R"("tap")", Kind::TypeMismatch, {}},
        {R"({"wait":"2"})", Kind::TypeMismatch, {CodingKey::member("wait")}},
        {R"({"tap":null})", Kind::ValueNotFound, {CodingKey::member("tap")}},
        {R"({"openURL":null})", Kind::ValueNotFound, {CodingKey::member("openURL")}},
        {R"({"waitFor":{"timeout":"soon"}})",
         Kind::TypeMismatch,
         {CodingKey::member("waitFor"), CodingKey::member("timeout")}},
        {R"({"scrollTo":{"direction":"left"}})",
         Kind::DataCorrupted,
         {CodingKey::member("scrollTo"), CodingKey::member("direction")}},
        {R"({"scrollTo":{"swipes":2.5}})",
         Kind::TypeMismatch,
         {CodingKey::member("scrollTo"), CodingKey::member("swipes")}},
        {R"({"launch":{"environment":{"A":1}}})",
         Kind::TypeMismatch,
         {CodingKey::member("launch"), CodingKey::member("environment"), CodingKey::member("A")}},
    };
    for (const Case& c : cases) {
        const auto error = decodingError<FlowStep>(c.input);
        EXPECT_EQ(error.kind(), c.kind) << c.input;
        EXPECT_EQ(error.codingPath(), c.path) << c.input;
    }
}

TEST(FlowStep, DecodingChecksNothingElse) {
    // Validation reports these, not decoding.
    EXPECT_EQ(decoded<FlowStep>(R"({"wait":-1})"), FlowStep::wait(-1));
    EXPECT_EQ(decoded<FlowStep>(R"({"tap":{}})"), FlowStep::tap({}));
    // 5000000000 does not fit in 32 bits, so swipes needs a wider type. std::get throws if the
    // payload holds another kind of step, which also fails the test.
    EXPECT_EQ(std::get<ScrollTarget>(decoded<FlowStep>(R"({"scrollTo":{"swipes":5000000000}})").payload).swipes,
              5000000000);
}

TEST(FlowStep, SummaryNamesTheStep) {
    // The fields run identifier, label, labelContains, value, type, so the two nullopt entries are
    // labelContains and value.
    ElementQuery button{"save", "Save", std::nullopt, std::nullopt, "Button"};
    // The locales are named outright, so the expected numbers do not depend on the settings of the
    // machine that runs the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        FlowStep step;
        QLocale locale;
        std::string summary;
    };
    // Seconds are rounded to one decimal at most, and a zero decimal is dropped: 1.04 becomes 1
    // and 2.96 becomes 3. The locale supplies the separators, so 1.5 is 1,5 in German and 1234.5
    // is 1,234.5 in English. A launch does not mention its arguments or environment, and a tap
    // without conditions keeps the space after the word.
    const Case cases[] = {
        {FlowStep::launch({{"-a"}, {{"A", "1"}}}), english, "Launch"},
        {FlowStep::openURL("garden://today"), english, "Open URL garden://today"},
        {FlowStep::waitFor(button), english, "Wait For Button \"Save\" #save"},
        {FlowStep::tap(button), english, "Tap Button \"Save\" #save"},
        {FlowStep::tap({}), english, "Tap "},
        {FlowStep::wait(2), english, "Wait 2 s"},
        {FlowStep::wait(0), english, "Wait 0 s"},
        {FlowStep::wait(1.5), english, "Wait 1.5 s"},
        {FlowStep::wait(1.04), english, "Wait 1 s"},
        {FlowStep::wait(2.96), english, "Wait 3 s"},
        {FlowStep::wait(1.5), german, "Wait 1,5 s"},
        {FlowStep::wait(1234.5), english, "Wait 1,234.5 s"},
        {FlowStep::scrollTo({withIdentifier("more"), ScrollDirection::up}), english, "Scroll up to #more"},
        {FlowStep::scrollTo({withIdentifier("more")}), english, "Scroll down to #more"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.step.summary(c.locale), c.summary);
}

TEST(FlowStep, OnlyWaitsForTapsAndScrollsReadTheScreen) {
    EXPECT_FALSE(FlowStep::launch().readsTheScreen());
    EXPECT_FALSE(FlowStep::openURL("x://").readsTheScreen());
    EXPECT_FALSE(FlowStep::wait(1).readsTheScreen());
    // The kind of step decides, not its content: even a query without conditions counts as reading
    // the screen.
    EXPECT_TRUE(FlowStep::waitFor({}).readsTheScreen());
    EXPECT_TRUE(FlowStep::tap({}).readsTheScreen());
    EXPECT_TRUE(FlowStep::scrollTo({}).readsTheScreen());
}

}  // namespace
}  // namespace veltrix
