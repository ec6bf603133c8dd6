/*
 * Tests how elements are scored against a query to find the nearest ones, how those are ranked,
 * and how their differences are worded and stored. Text that comes near makes a candidate; a type
 * adds to it but isn't enough alone. Fields met exactly rank first, then the score, then the place
 * in the tree. Repeated lines are dropped before the limit is applied.
 */
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Records/AccessibilityText.h"
#include "VeltrixKit/Records/ClosestMatch.h"

#include <gtest/gtest.h>

using namespace veltrix;
using Field = ClosestMatch::Difference::Field;

namespace {

// Arguments left out stay nullopt, which an explanation words as "Has no identifier" rather than
// as a mismatch.
AccessibilityElement element(std::optional<std::string> type, std::optional<std::string> label,
                             std::optional<std::string> identifier = std::nullopt,
                             std::optional<std::string> value = std::nullopt) {
    AccessibilityElement e;
    e.type = std::move(type);
    e.label = std::move(label);
    e.identifier = std::move(identifier);
    e.value = std::move(value);
    return e;
}

}  // namespace

TEST(Closest, NearLabelScoresContainmentPlusType) {
    ElementQuery query;
    query.label = "Setting";
    query.type = "Button";
    const auto matches = closestMatches(query, {element("Button", "Settings")}, 3);
    ASSERT_EQ(matches.size(), 1u);
    // The type is the one field met. "Settings" contains "Setting", which makes the label near but
    // still a difference.
    EXPECT_EQ(matches[0].matchedFields, 1);
    ASSERT_EQ(matches[0].differences.size(), 1u);
    EXPECT_EQ(matches[0].explanation(), "Label is \"Settings\", not \"Setting\"");
}

TEST(Closest, OtherFieldCountsOnePointLessAndOrderPrefersMatchedFields) {
    ElementQuery query;
    query.identifier = "settings";
    // The element is found because its label equals the wanted identifier apart from case. Text
    // found in another field doesn't count as met, so matchedFields stays 0.
    const auto single = closestMatches(query, {element(std::nullopt, "Settings")}, 3);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].matchedFields, 0);
    EXPECT_EQ(single[0].explanation(), "Has no identifier");

    // Matched fields come before score: 11 with one field met beats 12 with none.
    ElementQuery two;
    two.identifier = "save";
    two.label = "Save draft";
    const std::vector<AccessibilityElement> elements{
        element("Button", "save draft", "Save"),  // 6 + 6, nothing met
        element("Button", "Other", "save"),       // 8 + (label vs identifier: contains, 4 - 1)
        element("Button", "Unrelated", "x"),      // no candidate
        element("Cell", "Other", "save"),         // same score as the second: tree order decides
    };
    const auto ranked = closestMatches(two, elements, 3);
    ASSERT_EQ(ranked.size(), 3u);
    // treeIndex is the position in the list passed in. Elements 1 and 3 meet the identifier
    // exactly and tie at 11. Element 0 scores 12 but ranks last, because text that differs in case
    // isn't met.
    EXPECT_EQ(ranked[0].treeIndex, 1);
    EXPECT_EQ(ranked[1].treeIndex, 3);
    EXPECT_EQ(ranked[2].treeIndex, 0);
    EXPECT_EQ(ranked[2].matchedFields, 0);
}

TEST(Closest, RepeatedLinesAreOfferedOnceAndLimitHolds) {
    ElementQuery query;
    query.label = "Row";
    const std::vector<AccessibilityElement> elements{element("Cell", "Row"), element("Cell", "Row"),
                                                     element("Cell", "Rows"), element("Cell", "Row", "a"),
                                                     element("Cell", "Row", "b")};
    // Element 1 reads the same as element 0 and is dropped, while the identifiers keep 3 and 4
    // apart. "Rows" is merely near, so it ranks fourth and falls to the limit. If the limit were
    // applied before repeats are dropped, element 4 would be missing.
    const auto matches = closestMatches(query, elements, 3);
    ASSERT_EQ(matches.size(), 3u);
    EXPECT_EQ(matches[0].treeIndex, 0);
    EXPECT_EQ(matches[1].treeIndex, 3);
    EXPECT_EQ(matches[2].treeIndex, 4);
}

TEST(Closest, TypeAloneNeverMakesACandidate) {
    ElementQuery typeOnly;
    typeOnly.type = "Button";
    EXPECT_TRUE(closestMatches(typeOnly, {element("Button", "Go")}, 3).empty());
    ElementQuery labelled;
    labelled.label = "Profile";
    labelled.type = "Button";
    // The type is right, but "Zzzzzz" is nowhere near "Profile", so the matching type can't rescue
    // it.
    EXPECT_TRUE(closestMatches(labelled, {element("Button", "Zzzzzz")}, 3).empty());
}

TEST(Closest, NearnessByEditDistanceAndLength) {
    struct Case {
        std::string query, label;
        bool candidate;
    };
    // The distance allowed is 0.3 times the longer text's length: 0.9 for 3 letters, 2.1 for 7,
    // 2.4 for 8. "Prxfxle" replaces two letters and passes, "Pxxxxle" replaces four and doesn't.
    // At 81 characters no distance is measured, so one differing letter is a miss. The last row
    // shows that ignoring case covers letters beyond ASCII.
    const Case cases[] = {
        {"ab", "abc", false},            // too short to contain, distance 1 > 0.9
        {"Settings", "Setitngs", true},  // distance 2 <= 2.4
        {"Profile", "Profiel", true},    // distance 2 <= 2.1
        {"Profile", "Prxfxle", true},
        {"Profile", "Pxxxxle", false},
        {std::string(81, 'a'), std::string(80, 'a') + "b", false},  // too long for edit distance
        {std::string(81, 'a'), std::string(81, 'A'), true},         // equal ignoring case
        {"Überblick", "ÜBERBLICK", true},
    };
    for (const Case& c : cases) {
        ElementQuery query;
        query.label = c.query;
        EXPECT_EQ(!closestMatches(query, {element("Button", c.label)}, 3).empty(), c.candidate)
            << c.query << " / " << c.label;
    }
}

TEST(Closest, AbsentQueryListsElementsStillOnScreen) {
    ElementQuery query;
    query.label = "Spinner";
    query.type = "Image";
    query.absent = true;
    // For an absent query an element that matches is the problem, so full matches are listed
    // instead of near ones. "Other" shares the type but not the label and is left out.
    const auto matches = closestMatches(query, {element("Image", "Spinner"), element("Image", "Other")}, 3);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0].matchedFields, 2);
    EXPECT_EQ(matches[0].explanation(), "Still on screen");
}

TEST(Closest, ExplanationsAndLines) {
    using D = ClosestMatch::Difference;
    // The arguments are the field, the expected text and the text found.
    EXPECT_EQ((D{Field::labelContains, "Pro", "Settings"}).explanation(),
              "Label is \"Settings\", which doesn't contain \"Pro\"");
    EXPECT_EQ((D{Field::type, "Button", "Cell"}).explanation(), "Type is Cell, not Button");
    EXPECT_EQ((D{Field::value, "1", "0"}).explanation(), "Value is \"0\", not \"1\"");
    EXPECT_EQ((D{Field::labelContains, "Pro", std::nullopt}).explanation(), "Has no label");
    ClosestMatch match;
    match.differences = {{Field::label, "Save", "Saved"}, {Field::type, "Button", "Cell"}};
    // Sentences are joined by a full stop and a space, with no full stop at the end.
    EXPECT_EQ(match.explanation(), "Label is \"Saved\", not \"Save\". Type is Cell, not Button");

    // A missing type reads as "Element". The label is quoted, a value follows an equals sign and
    // an identifier a hash sign.
    EXPECT_EQ(AccessibilityText::line(std::nullopt, "Done", std::nullopt, "continue"), "Element \"Done\" #continue");
    EXPECT_EQ(AccessibilityText::line("Switch", std::nullopt, "1", std::nullopt), "Switch = 1");
    EXPECT_EQ(AccessibilityText::line("", "", "", ""), "");
}

TEST(Closest, StoredFormRoundTripsAndRejectsUnknownField) {
    ClosestMatch match{"Button", "Save", std::nullopt, "save", 1, {{Field::labelContains, "Sav", std::nullopt}}, 4};
    ClosestMatch back;
    decode(json::Value::parse(json::write(encode(match))), back);
    EXPECT_EQ(back, match);
    // Sorted keys make the exact text comparable. The match's missing value and the difference's
    // missing actual text are left out rather than written as null.
    EXPECT_EQ(
        json::write(encode(match), {false, true, false, false}),
        R"({"differences":[{"expected":"Sav","field":"labelContains"}],"identifier":"save","label":"Save","matchedFields":1,"treeIndex":4,"type":"Button"})");
    EXPECT_THROW(decode(json::Value::parse(
                            R"({"matchedFields":1,"treeIndex":0,"differences":[{"field":"colour","expected":"x"}]})"),
                        back),
                 json::DecodingError);
    // An empty list of differences is accepted as such; it is the missing treeIndex that makes
    // decoding throw.
    EXPECT_THROW(decode(json::Value::parse(R"({"matchedFields":1,"differences":[]})"), back), json::DecodingError);
}
