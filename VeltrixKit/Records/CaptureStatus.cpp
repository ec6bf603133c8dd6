/*
 * Maps a recorded status to the one shown; only captured records get past the switch, so the two
 * flags have no effect on the others, and skipped shows as signedOut.
 */
#include "VeltrixKit/Records/CaptureStatus.h"

namespace veltrix {

CaptureStatus captureStatus(CellRecord::Status recorded, bool hasProblems, bool isOutOfDate) {
    switch (recorded) {
    case CellRecord::Status::failed: return CaptureStatus::failed;
    case CellRecord::Status::skipped: return CaptureStatus::signedOut;
    case CellRecord::Status::unsettled: return CaptureStatus::unsettled;
    case CellRecord::Status::captured: break;
    }
    if (hasProblems) return CaptureStatus::needsReview;
    if (isOutOfDate) return CaptureStatus::outOfDate;
    return CaptureStatus::captured;
}

}  // namespace veltrix
