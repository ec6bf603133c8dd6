/*
 * Takes one reading of the run and the window's log switch and returns it as a value; the optional
 * rows stay empty when the run has nothing to name.
 */
#include "VeltrixUI/ProjectWindow/RunPopover.h"

#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/WindowState.h"

namespace veltrix::ui {

namespace {
std::optional<QString> optionalText(const std::optional<std::string>& value) {
    return value ? std::optional(QString::fromStdString(*value)) : std::nullopt;
}
}  // namespace

RunPopover RunPopover::of(const WindowState& model, const RunController& run) {
    RunPopover rows;
    // Both conditions count: a run that has logged nothing yet, or a finished one that left lines,
    // drops the note.
    rows.noRunYet = !run.isRunning() && run.runLog().plainLines().empty();
    rows.device = optionalText(run.currentDevice());
    if (const auto& cell = run.currentCell()) rows.frame = QString::fromStdString(cell->frame.name);
    rows.activity = optionalText(run.currentActivity());
    rows.logTitle = model.runLogShown() ? "Hide Log" : "Show Log";
    rows.logEnabled = model.canToggleRunLog();
    rows.showsStop = run.isRunning();
    // Turns off once the phase is Stopping, so a stop under way cannot be asked for again here.
    rows.stopEnabled = rows.showsStop && !run.phase().is<RunPhase::Stopping>();
    return rows;
}

}  // namespace veltrix::ui
