#pragma once
// What a capture's report reads beyond its cell, and the flow step a failed
// capture stopped at. The window's roles pass them between the grid, the
// inspector and the editors, so they sit below all of those.

#include "VeltrixKit/Project/FlowStep.h"

#include <optional>
#include <string>

namespace veltrix::ui {

// The flow step at which a failed capture stopped.
struct FailingStep {
    std::optional<std::string> flow;
    int index = 0;
    FlowStep step;
    bool operator==(const FailingStep&) const = default;
};

// What the report needs beyond the cell.
struct CaptureReportContext {
    std::optional<std::string> slotSimulator;  // the slot's simulator name, else its identifier
    std::string appName;
    bool operator==(const CaptureReportContext&) const = default;
};

}  // namespace veltrix::ui
