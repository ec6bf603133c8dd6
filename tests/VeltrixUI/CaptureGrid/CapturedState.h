#pragma once
// A cell's state as a capture leaves it, for tests that put records straight
// into the cells' boxes.

#include "VeltrixUI/RunControl/CellState.h"

#include <string>

namespace veltrix::ui::testing {

// A captured state whose record's picture is that many pixels.
inline CellState capturedState(int width, int height, const std::string& relative = "x.png") {
    CellState state;
    state.result = CellState::Status::captured;
    CellRecord record;
    record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), relative, width, height});
    state.record = record;
    return state;
}

}  // namespace veltrix::ui::testing
