/*
 * Tests which elements of a screen are offered as something to wait for, and in what order. Two
 * tests go from a previous and a current screen to a ranked list; the last one judges single
 * elements. Where whole lists are compared, suggestions are flattened to the query's summary plus
 * the number of its kind, so one string comparison covers query, kind and rank.
 */
#include "Elements.h"
#include "VeltrixKit/Recording/WaitForPicker.h"

#include <gtest/gtest.h>

using namespace veltrix;
using veltrix::testing::application;
using veltrix::testing::element;
using SuggestionKind = WaitForSuggestion::Kind;

namespace {

std::vector<std::string> describe(const std::vector<WaitForSuggestion>& suggestions) {
    std::vector<std::string> out;
    for (const auto& s : suggestions) out.push_back(s.query.summary() + " " + std::to_string(int(s.kind)));
    return out;
}

// Has to build the same text as describe(), or the lists would differ by format alone.
std::string summary(ElementQuery query, SuggestionKind kind) {
    return query.summary() + " " + std::to_string(int(kind));
}

}  // namespace

TEST(WaitForPicker, RanksNewElements) {
    // garden-tab is on both screens, so it isn't new and isn't offered despite its identifier.
    const std::vector<AccessibilityElement> previous{application(), element("Button", "Garden", "garden-tab")};
    const std::vector<AccessibilityElement> current{
        application(),
        element("Heading", "Monty", nullptr, QRectF(20, 40, 200, 30)),  // a title in the top band stays
        element("Button", "Edit", nullptr, QRectF(300, 40, 60, 30)),    // a button there does not
        element("ScrollArea", nullptr, "plant-scroll", QRectF(0, 100, 390, 600)),
        element("StaticText", "Water weekly", nullptr, QRectF(200, 303, 150, 20)),
        element("StaticText", "Bright light", nullptr, QRectF(20, 300, 150, 20)),
        element("Image", "leaf", nullptr, QRectF(20, 200, 50, 50)),
        element("StaticText", "Monty", "plant-monty", QRectF(20, 150, 300, 40)),
        element("Button", "OK", nullptr, QRectF(20, 500, 50, 30)),
        element("Button", "Today", nullptr, QRectF(20, 550, 80, 30)),
        element("Cell", "Fern", nullptr, QRectF(20, 600, 80, 30)),
        element("Cell", "Fern", nullptr, QRectF(20, 640, 80, 30)),
        element("TextField", "Name", "name-field", QRectF(20, 680, 200, 30)),
        element("Button", "Garden", "garden-tab", QRectF(0, 800, 80, 44)),
    };
    // A limit of 10 leaves room for all five survivors of the thirteen elements below the
    // application. The kind ranks first: the heading at y 40 comes after both identified elements.
    // "Bright light" precedes "Water weekly" although it stands later in the tree, so tree order
    // doesn't decide within a kind. The two "Fern" cells share label and type, and a query on
    // those would match both.
    const auto all = WaitForPicker::suggestions(previous, current, 10);
    EXPECT_EQ(describe(all), (std::vector<std::string>{
                                 summary({.identifier = "plant-monty"}, SuggestionKind::identifiedContent),
                                 summary({.identifier = "plant-scroll"}, SuggestionKind::identifiedContainer),
                                 summary({.label = "Monty", .type = "Heading"}, SuggestionKind::heading),
                                 summary({.label = "Bright light", .type = "StaticText"}, SuggestionKind::label),
                                 summary({.label = "Water weekly", .type = "StaticText"}, SuggestionKind::label),
                             }));
    EXPECT_EQ(WaitForPicker::suggestions(previous, current, 2).size(), 2u);
    EXPECT_TRUE(WaitForPicker::suggestions(previous, current, 0).empty());
}

TEST(WaitForPicker, FallsBackToAllCandidates) {
    const std::vector<AccessibilityElement> screen{application(),
                                                   element("Button", "Add", nullptr, QRectF(20, 300, 60, 30))};
    // Nothing is new, so the old elements serve.
    EXPECT_EQ(WaitForPicker::suggestions(screen, screen, 4).size(), 1u);
    // "OK" is new but not usable as a suggestion. The old elements therefore step in when no new
    // candidate remains, not just when nothing is new, and "Add" is the single pick.
    auto withOK = screen;
    withOK.push_back(element("Button", "OK", nullptr, QRectF(20, 400, 60, 30)));
    const auto picks = WaitForPicker::suggestions(screen, withOK, 4);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].query, (ElementQuery{.label = "Add", .type = "Button"}));
    // With no previous screen and an empty current one there is nothing to fall back on.
    EXPECT_TRUE(WaitForPicker::suggestions(std::nullopt, {}, 4).empty());
}

TEST(WaitForPicker, Candidates) {
    const std::vector<AccessibilityElement> screen{application()};
    // Keeps just the kind, the second half of the pair candidate() returns; nullopt means the
    // element isn't offered at all.
    auto kind = [&](AccessibilityElement e) {
        auto found = WaitForPicker::candidate(e, screen);
        return found ? std::optional<SuggestionKind>(found->second) : std::nullopt;
    };
    // The identifier makes the difference: the same image without one is turned down on the next
    // line.
    EXPECT_EQ(kind(element("Image", "leaf", "hero-image")), SuggestionKind::identifiedContent);
    EXPECT_EQ(kind(element("Image", "leaf")), std::nullopt);
    EXPECT_EQ(kind(element("StaticText", "Today", "day-title")), std::nullopt);  // changing data, no stable part
    EXPECT_EQ(kind(element("StaticText", "Today")), std::nullopt);
    // An identifier isn't enough for a text either when it has no label and its value, "3 plants",
    // is data that can change.
    EXPECT_EQ(kind(element("StaticText", nullptr, "count", {}, "3 plants")), std::nullopt);
    EXPECT_EQ(kind(element("Group", "Plants", "plants")), SuggestionKind::identifiedContainer);
    // Heading has the raw value 2 and no kind has 4. An unknown number gives nullopt instead of
    // being cast to a kind that doesn't exist.
    EXPECT_EQ(WaitForSuggestion::kindFromRawValue(4), std::nullopt);
    EXPECT_EQ(WaitForSuggestion::kindFromRawValue(2), SuggestionKind::heading);
}
