/*
 * Works out the bar and the badge from tables of live sets and compares both with written-out
 * values.
 */
#include "VeltrixUI/RunControl/DockTileState.h"

#include <gtest/gtest.h>

using veltrix::ui::DockTileState;
using TileRun = DockTileState::Run;

TEST(DockTileState, FollowsRunningSetsAndCountsEveryUnreviewedCapture) {
    struct Case {
        const char* what;
        std::vector<TileRun> runs;
        std::optional<double> progress;
        std::optional<std::string> badge;
    };
    // Progress pools the running sets: (3 + 5) / (10 + 10) = 0.4, and a target of 0 gives 0.0. The
    // badge adds up idle sets too, 1 + 3 = "4", and is absent when the sum is 0.
    const Case cases[] = {
        {"no live runs", {}, std::nullopt, std::nullopt},
        {"one finished set with two to review", {{false, 5, 5, 2}}, std::nullopt, "2"},
        {"two running sets", {{true, 3, 10, 0}, {true, 5, 10, 0}}, 0.4, std::nullopt},
        {"a running set whose target is still 0", {{true, 0, 0, 0}}, 0.0, std::nullopt},
        {"an idle set neither adds to the bar nor hides the badge", {{true, 1, 4, 1}, {false, 9, 9, 3}}, 0.25, "4"},
    };
    for (const Case& c : cases) {
        const DockTileState state(c.runs);
        EXPECT_EQ(state.progress, c.progress) << c.what;
        EXPECT_EQ(state.badge, c.badge) << c.what;
    }
}
