#pragma once
// Capture Again on cells of the routed set, as the inspector of several
// captures and the grid's menus and tiles offer it.

#include <vector>

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

class RunRequests;
class RunsStore;
class WindowState;

// Starts a run of those cells of the routed set, unless the window refuses to run now.
void captureAgain(RunRequests& runs, const WindowState& state, RunsStore& store, const std::vector<Cell>& cells);

}  // namespace veltrix::ui
