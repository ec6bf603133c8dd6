#pragma once
// The store's values for its runs that its runs face names: kept apart from
// the face, so that a part that only starts or reads runs needs none of them.

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/Setup.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

// A test of a cut flow (Test Up to Here): the flow, how many of its steps
// from the first it plays, and the one cell it captures.
struct FlowTest {
    std::string flow;
    std::size_t steps = 0;
    std::size_t of = 0;
    Cell cell;

    // "Test of journal-entry up to step 2 of 3".
    std::string title() const;
};

// What a setup checklist opens with: a run held back by its check, or a review.
struct SetupRequest {
    std::string set;
    std::vector<Cell> cells;
    // The report narrowed to the cells.
    SetupReport report;
    // A held-back run starts once a check finds its cells ready.
    bool runsWhenReady = false;
    // The bundle the held-back run was to use; none for a review.
    std::optional<ProjectBundle> bundle;
    // A review checks again as soon as it opens.
    bool checksNow = false;
};

// Engine work of the window's besides runs, which the quit asks about and stops.
enum class EngineWork { render, exporting };

}  // namespace veltrix::ui
