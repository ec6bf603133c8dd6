/*
 * Takes a snapshot of the window's unsaved work and turns it into a banner, or into nothing. facts
 * does the asking of live objects, while banner reads only the snapshot, so equal facts give the
 * same text, symbol and Save state, and a caller can compare two snapshots before showing anything
 * anew.
 */
#include "VeltrixUI/ProjectWindow/UnsavedBanner.h"

#include "VeltrixUI/ProjectWindow/SaveWaits.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/UnsavedWork.h"

#include <QStringList>

namespace veltrix::ui::UnsavedBanner {

Facts facts(const UnsavedWork& work, const RunRequests& runs, const WindowState& state, const ProjectStore& store,
            const EditorModels& editors) {
    return {.hasUnsavedChanges = work.hasUnsavedChanges(),
            .saveProblems = work.saveProblems(),
            .runBlocked = runs.runBlocked(),
            .listingWaits = SaveWaits::listingWaits(state, store, editors)};
}

std::optional<ProjectBanner> banner(const Facts& facts, std::function<void()> revert, std::function<void()> save) {
    if (!facts.hasUnsavedChanges) return std::nullopt;
    const bool troubled = !facts.saveProblems.empty();
    ProjectBanner banner;
    banner.id = "unsaved";
    banner.symbol = troubled ? "exclamationmark.triangle.fill" : "pencil.circle.fill";
    banner.ink = troubled ? PaletteColor::statusFailed : PaletteColor::statusRunning;
    banner.title = "Unsaved changes";
    // A blocked run outranks a listing wait, and the first save problem replaces either:
    // runBlocked "A" with a problem "B" gives the detail "B".
    std::optional<std::string> reason = facts.runBlocked ? facts.runBlocked : facts.listingWaits;
    if (troubled) reason = facts.saveProblems.front();
    if (reason) banner.detail = QString::fromStdString(*reason);
    QStringList problems;
    for (const std::string& problem : facts.saveProblems) problems << QString::fromStdString(problem);
    banner.actions.push_back({.title = "Revert", .perform = std::move(revert)});
    // One save problem is enough to disable Save; its help has every problem on its own line.
    banner.actions.push_back(
        {.title = "Save", .enabled = !troubled, .help = problems.join('\n'), .perform = std::move(save)});
    return banner;
}

}  // namespace veltrix::ui::UnsavedBanner
