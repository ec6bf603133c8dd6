#pragma once
// The nine statuses a capture cell shows. Run control keeps the live state
// of each cell around this; the palette maps each status to its look.

namespace veltrix::ui {

struct CellState {
    enum class Status { none, queued, running, captured, unsettled, failed, signedOut, outOfDate, needsReview };
};

}  // namespace veltrix::ui
