// The query editor's conditions and the step editor's stepper labels.

#include "VeltrixUI/Editors/QueryConditions.h"

#include <gtest/gtest.h>

#include <limits>

namespace veltrix::ui {
namespace {

using namespace QueryConditions;
using Titles = std::vector<QString>;

// Checks how the query's conditions are sorted into shown and hidden ones, and how stepper values
// become label text. A condition is shown when the query holds a value for it or its title is
// among the user's additions, and is hidden otherwise, so the two lists split the five titles
// between them and keep one fixed order.
TEST(QueryConditions, ShowsWhatTheQueryUsesOrTheUserAdded) {
    ElementQuery none;
    EXPECT_TRUE(shown(none, {}).empty());
    EXPECT_EQ(hidden(none, {}), (Titles{"Identifier", "Label", "Label contains", "Value", "Type"}));
    ElementQuery two{.identifier = "a", .value = "3"};
    EXPECT_EQ(shown(two, {"Label"}), (Titles{"Identifier", "Label", "Value"}));
    EXPECT_EQ(hidden(two, {"Label"}), (Titles{"Label contains", "Type"}));
    ElementQuery all{.identifier = "a", .label = "b", .labelContains = "c", .value = "d", .type = "e"};
    EXPECT_TRUE(hidden(all, {}).empty());
    // Typing keeps spaces; emptying drops the condition.
    EXPECT_EQ(typed(none, "Label", "  ").label, "  ");
    EXPECT_EQ(typed(two, "Identifier", "").identifier, std::nullopt);
    EXPECT_EQ(text(two, "Value"), "3");
    EXPECT_EQ(text(two, "Label"), "");
}

TEST(QueryConditions, StepperLabelsShowStoredValuesBeyondTheirRanges) {
    EXPECT_EQ(timeoutLabel(30), "Give up after 30 s");
    // The fraction is dropped, not rounded: 7.5 reads as 7.
    EXPECT_EQ(timeoutLabel(7.5), "Give up after 7 s");
    EXPECT_EQ(timeoutLabel(500), "Give up after 500 s");
    EXPECT_EQ(timeoutLabel(std::numeric_limits<double>::infinity()), "Give up after ? s");
    EXPECT_EQ(timeoutLabel(std::nan("")), "Give up after ? s");
    // 1e300 is finite and still gets the question mark, so a check for infinity and NaN alone
    // would not be enough.
    EXPECT_EQ(timeoutLabel(1e300), "Give up after ? s");
    EXPECT_EQ(waitLabel(45), "45.0 seconds");
    EXPECT_EQ(waitLabel(0.5), "0.5 seconds");
    EXPECT_EQ(swipesLabel(80), "Give up after 80 swipes");
}

}  // namespace
}  // namespace veltrix::ui
