#include "VeltrixUI/Inspector/CaptureAgain.h"

#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

void captureAgain(RunRequests& runs, WindowState& state, const std::vector<Cell>& cells) {
    if (!runs.canRun()) return;
    const auto& route = state.route();
    if (!route || route->kind != ContentRoute::Kind::set) return;
    runsOf(state.store()).beginRun(route->name, cells);
}

}  // namespace veltrix::ui
