#include "VeltrixUI/CaptureGrid/CaptureGrid.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/WindowServices.h"

namespace veltrix::ui {

std::optional<CaptureGrid> CaptureGrid::of(WindowServices& model) {
    const auto set = model.setName();
    if (!set) return std::nullopt;
    CaptureGrid grid;
    grid.model = &model;
    grid.setName = *set;
    grid.cells = model.cells();
    if (const auto& project = filesOf(model.store()).project()) {
        if (const auto found = project->sets.find(*set); found != project->sets.end())
            grid.frames = found->second.frames;
        for (const auto& [key, slot] : project->devices) {
            if (slot.expectedSize) grid.expectedSizes.emplace(key, *slot.expectedSize);
        }
    }
    if (const auto height = model.tileHeight().find(*set); height != model.tileHeight().end())
        grid.tileHeight = height->second;
    if (const auto selected = model.selection().find(*set); selected != model.selection().end())
        grid.selection = selected->second;
    grid.reveal = model.pendingReveal();
    return grid;
}

}  // namespace veltrix::ui
