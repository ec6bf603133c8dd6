#pragma once
// What the capture inspection says about one cell's capture.

#include "VeltrixKit/Project/FlowStep.h"

#include <optional>
#include <string>

namespace veltrix::ui {

struct CaptureReport {
    // What a report needs beyond the cell: the device slot's simulator and the app's name.
    struct Context {
        std::optional<std::string> slotSimulator;
        std::string appName;
        bool operator==(const Context&) const = default;
    };
    // The flow step at which a failed capture stopped.
    struct FailingStep {
        std::optional<std::string> flow;
        int index = 0;
        FlowStep step;
    };
};

}  // namespace veltrix::ui
