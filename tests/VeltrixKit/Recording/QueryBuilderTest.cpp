#include "Elements.h"
#include "VeltrixKit/Recording/QueryBuilder.h"

#include <gtest/gtest.h>

using namespace veltrix;
using veltrix::testing::application;
using veltrix::testing::element;
using Purpose = QueryBuilder::Purpose;

TEST(QueryBuilder, HalfOpenRectangles) {
    const QRectF rect(10, 10, 20, 20);
    EXPECT_TRUE(holds(rect, {10, 10}));
    EXPECT_FALSE(holds(rect, {30, 15}));
    EXPECT_FALSE(holds(rect, {15, 30}));
    EXPECT_TRUE(rect.contains(QPointF(30, 30)));  // why holds exists
}

TEST(QueryBuilder, HitTesting) {
    const std::vector<AccessibilityElement> screen{
        application(),
        element("ScrollArea", nullptr, "list", QRectF(0, 100, 390, 600)),
        element("Cell", "Basil, thirsty", nullptr, QRectF(0, 200, 390, 80)),
        element("StaticText", "Basil", nullptr, QRectF(20, 210, 100, 20)),
        element("Button", "Water", "water-basil", QRectF(300, 210, 60, 40)),
        element("Cell", nullptr, nullptr, QRectF(0, 300, 390, 80)),
        element("StaticText", "Fern", nullptr, QRectF(20, 310, 100, 20)),
        element("StaticText", "Flat", nullptr, QRectF(20, 400, 0, 20)),
        element("Button", "Garden", nullptr, QRectF(100, 780, 80, 49), nullptr, "AXTabButton"),
        element("Cell", "Under the bar", nullptr, QRectF(0, 700, 390, 120)),
    };
    struct Case {
        QPointF point;
        Purpose purpose;
        std::optional<int> index;
    };
    const Case cases[] = {
        {{30, 215}, Purpose::tap, 2},             // the cell wins over its smaller text
        {{30, 215}, Purpose::waitFor, 3},         // the text, by area
        {{310, 215}, Purpose::tap, 4},            // a button inside the cell is the smaller actionable hit
        {{30, 315}, Purpose::tap, 6},             // a cell without identifier or label has no query
        {{5, 150}, Purpose::tap, std::nullopt},   // containers only
        {{20, 405}, Purpose::tap, std::nullopt},  // zero width
        {{120, 230}, Purpose::waitFor, 2},        // the right edge of the text is outside it
        {{120, 800}, Purpose::tap, 8},            // below the tab bar only its own items
        {{10, 800}, Purpose::tap, std::nullopt},
        {{10, 779.9}, Purpose::tap, 9},
    };
    for (const Case& c : cases) {
        auto found = QueryBuilder::target(c.point, screen, c.purpose);
        EXPECT_EQ(found ? std::optional<int>(found->index) : std::nullopt, c.index)
            << c.point.x() << "," << c.point.y();
    }
}

TEST(QueryBuilder, ChosenQueries) {
    const std::vector<AccessibilityElement> screen{
        application(),
        element("Button", "Add", nullptr, QRectF(0, 100, 50, 50), "one"),
        element("Button", "Add", nullptr, QRectF(0, 200, 50, 50), "two"),
        element("Button", "OK", nullptr, QRectF(0, 300, 50, 50)),
        element("Button", "OK", nullptr, QRectF(0, 400, 50, 50)),
        element("Button", "Save", "saveButton", QRectF(0, 500, 50, 50)),
        element("Cell", "Updated 5 min ago \u00B7 Team Inbox", nullptr, QRectF(0, 600, 50, 50)),
        element("Cell", "Updated 5 min ago \u00B7 Inbox", nullptr, QRectF(0, 700, 50, 50)),
        element("Button", "   ", "Add", QRectF(100, 100, 50, 50)),
    };
    auto target = [&](int index) { return QueryBuilder::target(index, screen); };

    auto save = target(5);
    ASSERT_TRUE(save);
    EXPECT_EQ(save->query, (ElementQuery{.identifier = "saveButton"}));
    EXPECT_TRUE(save->isUnique());
    EXPECT_TRUE(save->isFirstMatch);
    EXPECT_FALSE(save->usesLabel());

    auto second = target(2);  // values differ, so label and value single it out
    ASSERT_TRUE(second);
    EXPECT_EQ(second->query, (ElementQuery{.label = "Add", .value = "two", .type = "Button"}));
    EXPECT_EQ(second->matchCount, 1);

    auto ok = target(4);  // alike, no values: the label query matches both
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->query, (ElementQuery{.label = "OK", .type = "Button"}));
    EXPECT_EQ(ok->matchCount, 2);
    EXPECT_FALSE(ok->isFirstMatch);
    EXPECT_TRUE(ok->usesLabel());

    auto inbox = target(6);
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->query, (ElementQuery{.labelContains = "Team Inbox", .type = "Cell"}));
    EXPECT_FALSE(target(7));
    // Its identifier repeats a label of the screen and its label is blank.
    EXPECT_FALSE(target(8));
    for (const auto& query : QueryBuilder::queries(screen[5], screen)) {
        EXPECT_FALSE(query.absent);
        EXPECT_EQ(query.timeout, 30);
    }
}

TEST(QueryBuilder, Tappability) {
    const ScreenGeometry geometry(QRectF(0, 0, 390, 844), 780.0);
    auto at = [](QRectF frame) { return RecordedTarget{0, element("Button", "X", nullptr, frame), {}, 1, true}; };
    EXPECT_TRUE(at(QRectF(10, 100, 50, 50)).isTappable(geometry));
    EXPECT_FALSE(at(QRectF(370, 100, 60, 50)).isTappable(geometry));  // centre off screen though partly on it
    EXPECT_TRUE(at(QRectF(10, 779.5, 50, 49)).isTappable(geometry));  // the tab bar's own item
    EXPECT_FALSE(at(QRectF(0, 700, 390, 200)).isTappable(geometry));  // covered by the tab bar at its centre
    EXPECT_FALSE((RecordedTarget{0, element("Button", "X"), {}, 1, true}).isTappable(geometry));
    EXPECT_TRUE((RecordedTarget{0, element("SecureTextField", "Password"), {}, 1, true}).isTextEntry());
    EXPECT_TRUE((RecordedTarget{0, element("Other", "Pin", nullptr, {}, nullptr, "AXSecureTextField"), {}, 1, true})
                    .isTextEntry());
    EXPECT_EQ(at(QRectF(10, 100, 50, 50)).tapPoint(), QPointF(35, 125));
}
