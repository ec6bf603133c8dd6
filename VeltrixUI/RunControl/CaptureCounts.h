#pragma once
// The counts over a group of cell states. The fields overlap: one captured
// cell with problems counts in captured, needsReview, exceptions and finished.

#include "VeltrixUI/RunControl/CellState.h"

#include <optional>
#include <string>

namespace veltrix::ui {

struct CaptureCounts {
    int total = 0;
    int captured = 0;
    int failed = 0;
    int unsettled = 0;
    int signedOut = 0;
    int outOfDate = 0;
    int needsReview = 0;
    int exceptions = 0;
    int finished = 0;
    int queued = 0;
    int running = 0;

    // Any range of CellState values.
    template <class States>
    static CaptureCounts of(const States& states) {
        CaptureCounts counts;
        for (const CellState& state : states) counts.add(state);
        return counts;
    }

    // With `by` -1, takes out what adding the state put in.
    void add(const CellState& state, int by = 1);

    // "3 of 10".
    std::string capturedOfTotal() const;
    // Failed, signed out, unsettled, needs review, out of date: the first that
    // any cell has. Queued, running and captured never count.
    std::optional<CellState::Status> worst() const;

    bool operator==(const CaptureCounts&) const = default;
};

}  // namespace veltrix::ui
