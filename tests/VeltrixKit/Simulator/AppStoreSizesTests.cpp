/*
 * Looks up pixel sizes in the App Store table, checks that category and isAccepted agree on each
 * one, then pins the table's order and its totals of 14 categories and 58 sizes.
 */
#include "VeltrixKit/Project/AppStoreSizes.h"

#include <gtest/gtest.h>

using namespace veltrix;

TEST(AppStoreSizes, ExactSizesOnlyWithTheListedTurns) {
    struct Case {
        PixelSize size;
        std::optional<std::string> slotKey;
    };
    // A turned size isn't simply width and height swapped: iphone-4 takes 640 by 1096 upright and
    // 1136 by 600 on its side, while 1096 by 640 matches nothing.
    std::vector<Case> cases{
        {{1290, 2796}, "iphone-6.9"}, {{2796, 1290}, "iphone-6.9"}, {{1290, 2795}, std::nullopt},
        {{640, 1096}, "iphone-4"},    {{1136, 600}, "iphone-4"},    {{1096, 640}, std::nullopt},
        {{600, 1136}, std::nullopt},  {{2008, 1536}, std::nullopt}, {{1536, 2008}, "ipad-9.7"},
        {{2048, 1496}, "ipad-9.7"},   {{2048, 2732}, "ipad-13"},    {{1668, 2388}, "ipad-11"},
    };
    for (const auto& c : cases) {
        auto found = AppStoreSizes::category(c.size);
        EXPECT_EQ(found ? std::optional(found->slotKey) : std::nullopt, c.slotKey) << c.size.description();
        EXPECT_EQ(AppStoreSizes::isAccepted(c.size), c.slotKey.has_value());
    }
    const auto& table = AppStoreSizes::categories();
    ASSERT_EQ(table.size(), 14u);
    EXPECT_EQ(table.front().name, "iPhone Duo, outer display");
    EXPECT_EQ(table.back().name, "iPad 9.7-inch display");
    size_t total = 0;
    for (const auto& c : table) total += c.sizes.size();
    EXPECT_EQ(total, 58u);
    EXPECT_EQ(table[2].display, "6.9\u2033");
}
