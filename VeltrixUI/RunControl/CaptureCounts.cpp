/*
 * Tallies cell states into overlapping counters and derives a summary text and a worst status from
 * them. add sorts a state by its stored result, then by its two lists, then by its computed
 * status, so the counters can sum to more than total.
 */
#include "VeltrixUI/RunControl/CaptureCounts.h"

namespace veltrix::ui {

namespace {
using S = CellState::Status;

bool recordCaptured(const CellState& state) {
    return state.record && state.record->status == CellRecord::Status::captured;
}
}  // namespace

// Taking a state out needs the same value that was added: subtract the old state before changing
// it, then add the new one, or the counters drift.
void CaptureCounts::add(const CellState& state, int by) {
    total += by;
    switch (state.result) {
    case S::queued:
        queued += by;
        if (recordCaptured(state)) captured += by;
        break;
    case S::running:
        running += by;
        if (recordCaptured(state)) captured += by;
        break;
    case S::captured:
    case S::outOfDate:
    case S::needsReview: captured += by; break;
    case S::unsettled: unsettled += by; break;
    case S::failed: failed += by; break;
    case S::signedOut: signedOut += by; break;
    case S::none: break;
    }
    // The lists count whatever the result is: a failed cell with a reason adds to both failed and
    // outOfDate. The single condition keeps an outOfDate result that also has reasons from
    // counting twice.
    if (state.result == S::outOfDate || !state.outOfDate.empty()) outOfDate += by;
    if (!state.problems.empty()) needsReview += by;
    // Uses the computed status, not the result, so that a captured cell with problems or reasons
    // can count as an exception.
    switch (state.status()) {
    case S::unsettled:
    case S::failed:
    case S::signedOut:
    case S::outOfDate:
    case S::needsReview: exceptions += by; break;
    default: break;
    }
    switch (state.result) {
    case S::captured:
    case S::unsettled:
    case S::failed:
    case S::signedOut:
    case S::outOfDate:
    case S::needsReview: finished += by; break;
    default: break;
    }
}

std::string CaptureCounts::capturedOfTotal() const { return std::to_string(captured) + " of " + std::to_string(total); }

std::optional<CellState::Status> CaptureCounts::worst() const {
    if (failed > 0) return S::failed;
    if (signedOut > 0) return S::signedOut;
    if (unsettled > 0) return S::unsettled;
    if (needsReview > 0) return S::needsReview;
    if (outOfDate > 0) return S::outOfDate;
    return std::nullopt;
}

}  // namespace veltrix::ui
