// What lists say about a step, and copied steps pasting back as steps.

#include "VeltrixUI/Editors/StepTexts.h"

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

// Checks the texts made from a flow step and the way back from text to steps. Steps built from
// element queries go through StepTexts for their short and detailed list arguments, then through
// copying to JSON and pasting that JSON again. Text that holds no valid step must give nothing.
// This helper makes a query with only its label set, so no other field reaches the expected texts.
ElementQuery labelled(std::string label) {
    ElementQuery query;
    query.label = std::move(label);
    return query;
}

TEST(StepTexts, ShortAndDetailedArgumentsByKind) {
    ElementQuery absent = labelled("Spinner");
    absent.absent = true;
    absent.timeout = 2.5;
    ScrollTarget up;
    up.query.identifier = "more";
    up.direction = ScrollDirection::up;
    up.swipes = 3;
    // Direction and swipes stay at their defaults here, and the expected texts mention neither,
    // even in the detailed form.
    ScrollTarget down;
    down.query.identifier = "more";
    const std::string dot = " \u00B7 ";
    struct Case {
        FlowStep step;
        std::string argument;
        std::string detailed;
        std::string locale = "en_US";
    };
    // The locale changes only the timeout's decimal sign: 2.5 becomes "2,5 s" in German, while a
    // plain wait stays "2.5 s". For a launch the short form joins arguments unquoted and names the
    // variables; the detailed form quotes an argument with a space and adds the values. A line
    // break is written as \n in both forms, so the text stays on one line.
    const Case cases[] = {
        {FlowStep::tap(labelled("Continue")), "\"Continue\"", "\"Continue\"" + dot + "30 s"},
        {FlowStep::tap({}), "", dot + "30 s"},
        {FlowStep::waitFor(absent), "\"Spinner\" to disappear", "\"Spinner\" to disappear" + dot + "2.5 s"},
        {FlowStep::waitFor(absent), "\"Spinner\" to disappear", "\"Spinner\" to disappear" + dot + "2,5 s", "de_DE"},
        {FlowStep::wait(1), "1.0 s", "1.0 s"},
        {FlowStep::wait(2.5), "2.5 s", "2.5 s", "de_DE"},
        {FlowStep::scrollTo(up), "#more" + dot + "up", "#more" + dot + "up" + dot + "3 swipes"},
        {FlowStep::scrollTo(down), "#more", "#more"},
        {FlowStep::launch({{"-a", "b c"}, {{"X", "1"}}}), "-a b c X", "-a \"b c\"" + dot + "env: X=1"},
        {FlowStep::launch({{}, {{"X", ""}}}), "X", "env: X="},
        {FlowStep::launch(), "", ""},
        {FlowStep::launch({{"-note", "two\nlines"}, {}}), "-note two\\nlines", "-note \"two\\nlines\""},
        {FlowStep::openURL("mossgate://garden/1"), "mossgate://garden/1", "mossgate://garden/1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepTexts::argument(c.step), c.argument);
        EXPECT_EQ(StepTexts::detailedArgument(c.step, c.locale), c.detailed) << c.locale;
    }
}

TEST(StepTexts, ACopiedStepPastesBackAsThatStep) {
    ElementQuery grid;
    grid.identifier = "garden-grid";
    ElementQuery button = labelled("Garden");
    button.type = "Button";
    const FlowStep tap = FlowStep::tap(grid);
    const FlowStep wait = FlowStep::waitFor(button);
    // The JSON is compact and holds only the fields that were set, and the texts are compared
    // character by character.
    EXPECT_EQ(StepTexts::copiedText(tap), R"({"tap":{"identifier":"garden-grid"}})");
    EXPECT_EQ(StepTexts::copiedText(wait), R"({"waitFor":{"label":"Garden","type":"Button"}})");
    EXPECT_EQ(StepTexts::copiedText(FlowStep::openURL("a://b/c")), R"({"openURL":"a://b/c"})");
    for (const FlowStep& step : {tap, wait, FlowStep::wait(1.5), FlowStep::launch({{"-x"}, {{"A", "b"}}})})
        EXPECT_EQ(StepTexts::stepsFromCopied(*StepTexts::copiedText(step)), std::vector<FlowStep>{step});
    // Hand-written text of the same JSON pastes too, and a list gives several.
    EXPECT_EQ(StepTexts::stepsFromCopied("{ \"tap\" : {\"identifier\": \"garden-grid\"} }"),
              std::vector<FlowStep>{tap});
    EXPECT_EQ(StepTexts::stepsFromCopied(R"([{"tap":{"identifier":"garden-grid"}},{"wait":1.5}])"),
              (std::vector<FlowStep>{tap, FlowStep::wait(1.5)}));
    // None of these gives a step: an empty list, plain text, JSON that breaks off, and one object
    // naming two kinds of step. The last is refused as a whole instead of yielding its first step.
    for (const std::string text : {"[]", "plain words", "{\"tap\":", "{\"tap\":{},\"wait\":1}"})
        EXPECT_TRUE(StepTexts::stepsFromCopied(text).empty()) << text;
}

TEST(StepTexts, EveryItemsStepsInItemOrderOrNone) {
    const std::string tap = R"({"tap":{"label":"A"}})";
    const std::string wait = R"({"wait":2})";
    // The empty item between the two adds nothing and does not spoil the others.
    EXPECT_EQ(StepTexts::steps({tap, "", wait}),
              (std::vector<FlowStep>{FlowStep::tap(labelled("A")), FlowStep::wait(2)}));
    // Without a single step the result is absent, not an empty list, both for unreadable items and
    // for no items.
    EXPECT_EQ(StepTexts::steps({"not a step"}), std::nullopt);
    EXPECT_EQ(StepTexts::steps({}), std::nullopt);
}

}  // namespace
}  // namespace veltrix::ui
