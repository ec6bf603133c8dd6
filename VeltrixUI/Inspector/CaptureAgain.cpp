/*
 * Asks the store to begin a run of the given cells, but only when running is allowed now and the
 * window's route is a set, whose name the run takes.
 */
#include "VeltrixUI/Inspector/CaptureAgain.h"

#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

void captureAgain(RunRequests& runs, const WindowState& state, RunsStore& store, const std::vector<Cell>& cells) {
    if (!runs.canRun()) return;
    const auto& route = state.route();
    if (!route || route->kind != ContentRoute::Kind::set) return;
    store.beginRun(route->name, cells);
}

}  // namespace veltrix::ui
