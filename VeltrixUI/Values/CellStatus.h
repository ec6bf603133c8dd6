#pragma once
// The nine statuses a capture cell shows (CellState::Status); the palette maps
// each to its look, so the status sits below both without the cell's state.

#include <optional>
#include <string_view>

namespace veltrix::ui {

enum class CellStatus { none, queued, running, captured, unsettled, failed, signedOut, outOfDate, needsReview };

// The case name.
std::string_view rawValue(CellStatus status);
// Exact match only: "signed-out" or "SignedOut" is no status.
std::optional<CellStatus> cellStatusFromRawValue(std::string_view raw);

}  // namespace veltrix::ui
