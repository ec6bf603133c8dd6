#include "VeltrixUI/Inspector/CaptureAgain.h"

#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Shell/WindowServices.h"

namespace veltrix::ui {

void captureAgain(WindowServices* model, const std::vector<Cell>& cells) {
    if (!model || !model->canRun()) return;
    const auto& route = model->route();
    if (!route || route->kind != ContentRoute::Kind::set) return;
    runsOf(model->store()).beginRun(route->name, cells);
}

}  // namespace veltrix::ui
