/*
 * Sums the runs into one progress fraction and one badge text.
 */
#include "VeltrixUI/RunControl/DockTileState.h"

namespace veltrix::ui {

DockTileState::DockTileState(const std::vector<Run>& runs) {
    long long finished = 0, target = 0, unreviewed = 0;
    bool anyRunning = false;
    for (const Run& run : runs) {
        unreviewed += run.unreviewed;
        // A run that has ended still adds to the badge, but no longer to the progress.
        if (!run.isRunning) continue;
        anyRunning = true;
        finished += run.finished;
        target += run.target;
    }
    // Runs weigh by their size: 3 of 10 and 1 of 30 give 4 / 40 = 0.1. A target of 0 shows an
    // empty bar instead of dividing by zero.
    if (anyRunning) progress = target == 0 ? 0.0 : double(finished) / double(target);
    if (unreviewed > 0) badge = std::to_string(unreviewed);
}

}  // namespace veltrix::ui
