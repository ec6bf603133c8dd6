#include "VeltrixUI/RunControl/CellState.h"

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

CellState::Status CellState::status() const {
    if (result != Status::captured) return result;
    if (!problems.empty()) return Status::needsReview;
    if (!outOfDate.empty()) return Status::outOfDate;
    return Status::captured;
}

CellState::Status CellState::resultOf(CellRecord::Status status) {
    switch (status) {
    case CellRecord::Status::captured: return Status::captured;
    case CellRecord::Status::unsettled: return Status::unsettled;
    case CellRecord::Status::failed: return Status::failed;
    case CellRecord::Status::skipped: return Status::signedOut;
    }
    return Status::failed;
}

bool CellState::holdsSpentLandingFrame(const QDateTime& now) const {
    return landingFrame && (!landedAt || landedAt->msecsTo(now) >= landingPulse.count());
}

}  // namespace veltrix::ui
