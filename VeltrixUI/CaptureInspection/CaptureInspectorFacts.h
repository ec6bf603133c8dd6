#pragma once
// Everything the capture inspector of one cell reads, in one value: the
// cell's live state from its set's run controller, the report the grid's
// tiles read too, the problems the set's last check let through here, and
// whether runs or a recording hold the capture buttons back. The inspector
// redraws only when this changes.

#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/CaptureInspection/CaptureReport.h"
#include "VeltrixUI/CaptureInspection/InspectorRules.h"
#include "VeltrixUI/RunControl/CellState.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class RunsStore;

struct CaptureInspectorFacts {
    Cell cell;
    CellState state;
    CaptureReport report;
    // The set's ignored problems of this capture, in report order.
    std::vector<PreflightProblem> ignoredHere;
    InspectorSections sections;
    std::optional<std::string> changedRegionNote;
    bool anyRunActive = false;
    bool recording = false;
    // Why the set cannot run here now (its folder gone, a run of it elsewhere).
    std::optional<std::string> runRefused;

    // Makes the cell's box when its controller has none.
    static CaptureInspectorFacts of(RunsStore& store, const std::string& set, const Cell& cell,
                                    const CaptureReport::Context& context);
    CellStatus status() const { return state.status(); }
    const CellRecord* record() const { return state.record ? &*state.record : nullptr; }
    bool operator==(const CaptureInspectorFacts&) const = default;
};

}  // namespace veltrix::ui
