#pragma once
// What a recorded capture is, all told, as both the status command and the
// window show it: its record's own failure first (failed, signed out, never
// settled), else needs review when preflight found problems in it, else out
// of date when it has a reason to be, else captured.

#include "VeltrixKit/Records/CellRecord.h"

namespace veltrix {

enum class CaptureStatus { captured, unsettled, failed, signedOut, needsReview, outOfDate };

CaptureStatus captureStatus(CellRecord::Status recorded, bool hasProblems, bool isOutOfDate);

}  // namespace veltrix
