// The run's side of the results on disk, the standing and the post-run check:
// the least a run needs of them until they are built out.

#include "VeltrixUI/RunControl/RunController.h"

#include "VeltrixUI/RunControl/CaptureCounts.h"

namespace veltrix::ui {

void RunController::updateStanding() {
    // The standing is worked out with the results on disk.
}

void RunController::noteUnreviewed() {
    // The unreviewed captures are noted with the results on disk.
}

void RunController::forgetCheck() {
    // No post-run check runs yet, so there is none to cancel.
}

void RunController::endPreflight() {
    if (!live_.phase.is<RunPhase::Preflight>()) return;
    const Live before = live_;
    live_.phase = RunPhase{RunPhase::Idle{}};
    publish(before);
}

RunController::CellStates RunController::checkedStates(const CellStates& states) const { return states; }

int RunController::needsReviewCount() const {
    CaptureCounts counts;
    for (const auto& [id, cellBox] : boxes_)
        if (!matrix_ || matrix_->contains(id)) counts.add(cellBox->state());
    return counts.needsReview;
}

}  // namespace veltrix::ui
