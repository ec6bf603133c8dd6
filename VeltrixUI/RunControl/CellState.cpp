/*
 * Works out the status a cell shows and when its landing frame is spent. A stored result other
 * than captured is returned as it is; a captured one goes with the two lists through
 * captureStatus, and cellStatusOf turns the answer into the status type used here. resultOf takes
 * the same path with both flags off.
 */
#include "VeltrixUI/RunControl/CellState.h"

#include "VeltrixKit/Records/CaptureStatus.h"

namespace veltrix::ui {

CellState::CellState(Status status, std::optional<std::string> message, std::optional<CellRecord> record,
                     std::optional<RunningPhase> running, std::optional<QDateTime> landedAt,
                     std::optional<PixelBuffer> landingFrame)
    : result(status),
      message(std::move(message)),
      record(std::move(record)),
      running(std::move(running)),
      landedAt(std::move(landedAt)),
      landingFrame(std::move(landingFrame)) {}

namespace {

CellState::Status cellStatusOf(CaptureStatus status) {
    using Status = CellState::Status;
    switch (status) {
    case CaptureStatus::captured: return Status::captured;
    case CaptureStatus::unsettled: return Status::unsettled;
    case CaptureStatus::failed: return Status::failed;
    case CaptureStatus::signedOut: return Status::signedOut;
    case CaptureStatus::needsReview: return Status::needsReview;
    case CaptureStatus::outOfDate: return Status::outOfDate;
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new enumerator is left out.
    return Status::failed;
}

}  // namespace

CellState::Status CellState::status() const {
    // Queued, running and failed results are the run's own; a captured one is judged as any record.
    if (result != Status::captured) return result;
    return cellStatusOf(captureStatus(CellRecord::Status::captured, !problems.empty(), !outOfDate.empty()));
}

CellState::Status CellState::resultOf(CellRecord::Status status) {
    return cellStatusOf(captureStatus(status, false, false));
}

// A frame without a landing time counts as spent at once. With one, the pulse of 1000 ms decides:
// after 999 ms the frame is still kept, after 1000 ms it is spent.
bool CellState::holdsSpentLandingFrame(const QDateTime& now) const {
    return landingFrame && (!landedAt || landedAt->msecsTo(now) >= landingPulse.count());
}

}  // namespace veltrix::ui
