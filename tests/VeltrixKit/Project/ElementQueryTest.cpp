/*
 * Pins the matching, wording and JSON form of element queries, and of the scroll targets that
 * carry one. The tests build a query by letting a lambda set the fields under test, then try it on
 * one element with matches or on a whole list with isSatisfied. Text conditions decide a match;
 * absent reverses the verdict on a list, and timeout plays no part in either. Writing leaves out a
 * query's defaults, so the expected JSON also shows what those defaults are.
 */
#include "VeltrixKit/Project/ElementQuery.h"
#include "VeltrixKit/Project/ScrollTarget.h"

#include "RecordTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrix {
namespace {

using testing::decoded;
using testing::encoded;

// Starts from a default query and lets the callback change it, so a case names just the conditions
// it is about. The callback must hold a function, because calling an empty std::function throws.
ElementQuery query(const std::function<void(ElementQuery&)>& set) {
    ElementQuery q;
    set(q);
    return q;
}

// The texts come in the order identifier, label, value, type. nullopt means that the element lacks
// the field, which is not the same as having empty text there.
AccessibilityElement element(std::optional<std::string> identifier, std::optional<std::string> label,
                             std::optional<std::string> value = std::nullopt,
                             std::optional<std::string> type = std::nullopt) {
    AccessibilityElement e;
    e.identifier = std::move(identifier);
    e.label = std::move(label);
    e.value = std::move(value);
    e.type = std::move(type);
    return e;
}

TEST(ElementQuery, MatchesWhenEveryPresentConditionHolds) {
    const AccessibilityElement save = element("save", "Save", "3", "Button");
    const AccessibilityElement bare = element(std::nullopt, std::nullopt);
    struct Case {
        ElementQuery query;
        AccessibilityElement element;
        bool matches;
    };
    // A query without conditions matches even an element without texts, but a condition on a field
    // the element lacks fails. Comparison is exact: label "Save" matches neither "save" nor "Save
    // " with its trailing space, and "ave" is found in "Save" but not in "SAVE".
    const Case cases[] = {
        {{}, bare, true},
        {query([](auto& q) { q.identifier = "save"; }), save, true},
        {query([](auto& q) { q.identifier = "save"; }), bare, false},
        {query([](auto& q) { q.identifier = "Save"; }), save, false},
        {query([](auto& q) { q.label = "Save"; }), element("x", "save"), false},
        {query([](auto& q) { q.label = "Save"; }), element("x", "Save "), false},
        {query([](auto& q) { q.labelContains = "ave"; }), save, true},
        {query([](auto& q) { q.labelContains = "ave"; }), element("x", "SAVE"), false},
        {query([](auto& q) { q.labelContains = "ave"; }), bare, false},
        {query([](auto& q) {
             q.label = "Save";
             q.labelContains = "Sa";
         }),
         save, true},
        {query([](auto& q) {
             // Conditions are joined by "and": the label is equal, but "Save" contains no "x", so
             // the whole query fails.
             q.label = "Save";
             q.labelContains = "x";
         }),
         save, false},
        {query([](auto& q) { q.value = "3"; }), save, true},
        {query([](auto& q) { q.value = "3"; }), element("save", "Save"), false},
        {query([](auto& q) {
             q.type = "Button";
             q.identifier = "save";
         }),
         save, true},
        {query([](auto& q) {
             // The identifier fits, but the element's type is Cell, so one condition out of two is
             // not enough.
             q.type = "Button";
             q.identifier = "save";
         }),
         element("save", "Save", "3", "Cell"), false},
        // absent and timeout play no part in matching.
        {query([](auto& q) {
             q.identifier = "save";
             q.absent = true;
             q.timeout = 1;
         }),
         save, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.query.matches(c.element), c.matches) << c.query.description();
}

TEST(ElementQuery, TheFirstMatchOnAScreenDecides) {
    // The element sought comes second, so the search has to go on past one that does not match.
    const std::vector<AccessibilityElement> screen{element("title", "Today"), element("save", "Save")};
    const std::vector<AccessibilityElement> empty;
    const ElementQuery save = query([](auto& q) { q.identifier = "save"; });
    const ElementQuery saveGone = query([](auto& q) {
        q.identifier = "save";
        q.absent = true;
    });
    const ElementQuery anything;
    // With no conditions each element matches, so the absence of a match can be satisfied by an
    // empty screen alone.
    const ElementQuery nothing = query([](auto& q) { q.absent = true; });

    EXPECT_TRUE(save.isSatisfied(screen));
    EXPECT_FALSE(saveGone.isSatisfied(screen));
    EXPECT_FALSE(save.isSatisfied(empty));
    EXPECT_TRUE(saveGone.isSatisfied(empty));
    // Absence does not need an empty screen, just one where no element matches.
    EXPECT_TRUE(saveGone.isSatisfied({element("title", "Today")}));
    EXPECT_TRUE(anything.isSatisfied(screen));
    EXPECT_FALSE(anything.isSatisfied(empty));
    EXPECT_FALSE(nothing.isSatisfied(screen));
    EXPECT_TRUE(nothing.isSatisfied(empty));
}

TEST(ElementQuery, DescriptionAndSummary) {
    struct Case {
        ElementQuery query;
        std::string description;
        std::string summary;
    };
    // Both texts use a fixed order, whatever order the lambda sets the fields in. description goes
    // identifier, label, label containing, value, type; summary goes type, label, contains,
    // identifier, value. absent shows up in description alone, and timeout in neither.
    const Case cases[] = {
        {{}, "", ""},
        {query([](auto& q) { q.absent = true; }), "absence of ", ""},
        {query([](auto& q) {
             q.identifier = "spinner";
             q.absent = true;
             q.timeout = 3;
         }),
         "absence of identifier \"spinner\"", "#spinner"},
        {query([](auto& q) {
             q.type = "Button";
             q.label = "Save";
             q.identifier = "save";
         }),
         "identifier \"save\", label \"Save\", type \"Button\"", "Button \"Save\" #save"},
        {query([](auto& q) {
             q.identifier = "n";
             q.label = "L";
             q.labelContains = "C";
             q.value = "V";
             q.type = "T";
         }),
         "identifier \"n\", label \"L\", label containing \"C\", value \"V\", type \"T\"",
         "T \"L\" contains \"C\" #n = V"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.query.description(), c.description);
        EXPECT_EQ(c.query.summary(), c.summary);
    }
}

TEST(ElementQuery, IsEmptyCountsOnlyTextConditions) {
    EXPECT_TRUE(ElementQuery{}.isEmpty());
    EXPECT_TRUE(query([](auto& q) {
                    q.absent = true;
                    q.timeout = 2;
                }).isEmpty());
    // Presence is what counts: once value is set, the query has a condition, whatever the text.
    EXPECT_FALSE(query([](auto& q) { q.value = ""; }).isEmpty());
}

TEST(ElementQuery, WritesOnlyWhatReadingWouldNotSupply) {
    struct Case {
        std::string input;
        std::string written;
    };
    // The second row gives the defaults away: a timeout of 30 and absent false are not written. A
    // null reads like a missing key, an unknown key is dropped, and the written keys are sorted.
    const Case cases[] = {
        {R"({})", R"({})"},
        {R"({"timeout":30,"absent":false})", R"({})"},
        {R"({"timeout":null,"absent":null,"label":null})", R"({})"},
        {R"({"absent":true,"timeout":0.5})", R"({"absent":true,"timeout":0.5})"},
        {R"({"label":"","labelContains":"a","value":"1","type":"Cell","identifier":"x","other":1})",
         R"({"identifier":"x","label":"","labelContains":"a","type":"Cell","value":"1"})"},
    };
    for (const Case& c : cases) EXPECT_EQ(encoded(decoded<ElementQuery>(c.input)), c.written) << c.input;
}

TEST(ScrollTarget, KeepsItsQueryBesideItsOwnKeys) {
    // The query has no object of its own in the JSON: its keys lie flat beside swipes.
    const ScrollTarget read = decoded<ScrollTarget>(R"({"label":"More","absent":true,"timeout":3,"swipes":12})");
    EXPECT_EQ(read.query, query([](auto& q) {
                  q.label = "More";
                  q.absent = true;
                  q.timeout = 3;
              }));
    EXPECT_EQ(read.direction, ScrollDirection::down);
    EXPECT_EQ(read.swipes, 12);
    // direction is written although the input lacks it and down is the default. The query's keys
    // and the target's own are sorted as one list.
    EXPECT_EQ(encoded(read), R"({"absent":true,"direction":"down","label":"More","swipes":12,"timeout":3})");
    EXPECT_EQ(encoded(ScrollTarget{}), R"({"direction":"down"})");
}

TEST(ScrollDirection, RawValuesInOrder) {
    // An assertion that stops the test, since the next lines index the array.
    ASSERT_EQ(allScrollDirections.size(), 2u);
    EXPECT_EQ(rawValue(allScrollDirections[0]), "down");
    EXPECT_EQ(rawValue(allScrollDirections[1]), "up");
    EXPECT_EQ(scrollDirectionFromRawValue("up"), ScrollDirection::up);
    EXPECT_EQ(scrollDirectionFromRawValue("Up"), std::nullopt);
}

}  // namespace
}  // namespace veltrix
