/*
 * Builds the snapshot that the grid coordinator takes in update: pointers to the window's roles,
 * and copies of the values for the routed set. Lookups that find nothing leave the member's
 * default, so a set with no stored state still gives a usable grid.
 */
#include "VeltrixUI/CaptureGrid/CaptureGrid.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

std::optional<CaptureGrid> CaptureGrid::of(WindowState& state, FilesStore& files, RunsStore& runStore,
                                           CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook,
                                           WindowCommands& commands) {
    const auto set = captures.setName();
    if (!set) return std::nullopt;
    CaptureGrid grid;
    grid.state = &state;
    grid.files = &files;
    grid.runStore = &runStore;
    grid.captures = &captures;
    grid.runs = &runs;
    grid.quickLook = &quickLook;
    grid.commands = &commands;
    grid.setName = *set;
    grid.cells = captures.cells();
    if (const auto& project = files.project()) {
        // A routed set that the project lacks leaves frames empty, and so a grid without rows.
        if (const auto found = project->sets.find(*set); found != project->sets.end())
            grid.frames = found->second.frames;
        for (const auto& [key, slot] : project->devices) {
            // A slot without a size gets no entry; the coordinator then turns to recorded captures
            // for that column's aspect.
            if (slot.expectedSize) grid.expectedSizes.emplace(key, *slot.expectedSize);
        }
    }
    // Without a stored height the standard 260 stays.
    if (const auto height = state.tileHeight().find(*set); height != state.tileHeight().end())
        grid.tileHeight = height->second;
    if (const auto selected = state.selection().find(*set); selected != state.selection().end())
        grid.selection = selected->second;
    grid.reveal = captures.pendingReveal();
    return grid;
}

}  // namespace veltrix::ui
