/*
 * Checks which status wins when several could apply: a recorded failure, skip or unsettled screen
 * decides by itself, and a captured one becomes needsReview for problems before outOfDate for
 * reasons.
 */
#include "VeltrixKit/Records/CaptureStatus.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

TEST(CaptureStatusTest, TheRecordsFailureFirstThenProblemsThenReasons) {
    using R = CellRecord::Status;
    using S = CaptureStatus;
    struct Case {
        R recorded;
        bool problems;
        bool reasons;
        S status;
    };
    // The failed and skipped rows set both flags, so a flag that overrode them would show.
    const Case cases[] = {
        {R::captured, false, false, S::captured},   {R::captured, false, true, S::outOfDate},
        {R::captured, true, false, S::needsReview}, {R::captured, true, true, S::needsReview},
        {R::failed, true, true, S::failed},         {R::skipped, true, true, S::signedOut},
        {R::unsettled, true, true, S::unsettled},   {R::unsettled, false, false, S::unsettled},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captureStatus(c.recorded, c.problems, c.reasons), c.status)
            << rawValue(c.recorded) << " " << c.problems << c.reasons;
}

}  // namespace
}  // namespace veltrix
