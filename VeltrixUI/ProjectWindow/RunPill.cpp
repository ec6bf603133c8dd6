/*
 * Turns the routed set's run into plain values that can be compared and drawn. of() works out the
 * standing once and hands it to both leading() and message(), which look at the phase first and
 * fall back on the standing when no active phase applies. recording() builds the same kind of line
 * from a recorder alone. No result is kept between calls, so a caller must ask again after the
 * run, the captures or the folder change.
 */
#include "VeltrixUI/ProjectWindow/RunPill.h"

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/RunRequests.h"

#include <algorithm>

namespace veltrix::ui::RunPill {

namespace {
const Indicator spinner{Indicator::Kind::spinner};
}

std::optional<RunPillSummary> summary(RunRequests& runs, CaptureShowing& captures, const FilesStore& files) {
    RunController* run = runs.run();
    if (!run) return std::nullopt;
    // What the window last read of the set's results no longer stands for a folder that went.
    if (files.folderGone()) return RunPillSummary::unknown("the project folder is missing");
    // One list serves the newest date, the counts and the partly checked count, so the three speak
    // of the same cells.
    const std::vector<Cell> cells = captures.cells();
    // Stays empty until a record with a valid date turns up. Cells dated 10:00, none, 12:00 and
    // 11:00 give 12:00.
    std::optional<QDateTime> newest;
    for (const Cell& cell : cells) {
        // A cell without a box gets an empty one, which the controller keeps.
        const std::optional<CellRecord>& record = run->box(cell.id()).state().record;
        if (record && record->capturedAt.isValid() && (!newest || record->capturedAt > *newest))
            newest = record->capturedAt;
    }
    // A device that couldn't run, or a run that never started, left the
    // captures as they were: all may be captured, yet this run captured none
    // of them, and the pill says why rather than claim a success.
    const RunProblem problem = run->runProblem();
    return RunPillSummary(run->phase(), run->counts(cells), newest, run->runErrorAlone(),
                          problem == RunProblem::unreadableResults || problem == RunProblem::oneDevice ||
                              problem == RunProblem::didNotStart,
                          run->partlyCheckedCount(cells));
}

Indicator leading(const RunController& run, const std::optional<RunPillSummary>& summary) {
    const RunPhase& phase = run.phase();
    // The active phases come before the standing, so the symbol of an earlier result does not show
    // while a new run is under way.
    if (phase.is<RunPhase::Booting>() || phase.is<RunPhase::Preflight>() || phase.is<RunPhase::Capturing>() ||
        phase.is<RunPhase::Stopping>())
        return spinner;
    // A summary may carry text without a status. The default indicator has kind none, so the
    // message then stands without a symbol.
    if (!summary || !summary->status) return {};
    const StatusSpec spec = StatusSpec::of(*summary->status);
    return {Indicator::Kind::symbol, spec.symbol, spec.ink};
}

Message message(const RunController& run, const std::optional<RunPillSummary>& summary) {
    const RunPhase& phase = run.phase();
    Message message;
    if (const auto* booting = phase.as<RunPhase::Booting>()) {
        // Without a simulator name the line reads "Booting simulator…".
        message.text = "Booting " + QString::fromStdString(booting->simulator.value_or("simulator")) + "\u2026";
    } else if (phase.is<RunPhase::Preflight>()) {
        message.text = "Checking setup\u2026";
    } else if (phase.is<RunPhase::Stopping>()) {
        message.text = "Stopping after this step\u2026";
    } else if (phase.is<RunPhase::Capturing>()) {
        // Only the frame and device depend on a current cell. The counts and progress below are
        // set either way, so they stay while capturing has no cell to name.
        if (const auto& cell = run.currentCell()) {
            message.frame = QString::fromStdString(cell->frame.name);
            message.device = QString::fromStdString(cell->deviceKey);
        }
        message.counts = QString::number(run.finishedCount()) + " of " + QString::number(run.targetCount()) + " done";
        // The total is held at 1 or more: a target of 0 still reads "0 of 0 done", but the
        // progress pair becomes 0 of 1 rather than an empty range.
        message.progress = std::pair{run.finishedCount(), std::max(run.targetCount(), 1)};
    } else {
        // Reached between runs. The text is empty without a summary, yet the message is still
        // marked secondary.
        message.text = summary ? QString::fromStdString(summary->text) : QString();
        message.secondary = true;
    }
    return message;
}

std::optional<Line> of(RunRequests& runs, CaptureShowing& captures, const FilesStore& files) {
    RunController* run = runs.run();
    // leading() and message() take the run by reference, so the missing run has to be ruled out
    // before they are called.
    if (!run) return std::nullopt;
    const auto standing = summary(runs, captures, files);
    return Line{leading(*run, standing), message(*run, standing)};
}

Line recording(const RecorderModel& recorder) {
    using Phase = RecorderModel::Phase;
    Line line;
    // Failed and Ready share one ink and differ by symbol; the remaining phases spin. The text is
    // the recorder's own status in each case.
    if (recorder.phase().is<Phase::Failed>())
        line.indicator = {Indicator::Kind::symbol, "xmark.octagon.fill", PaletteColor::statusFailed};
    else if (recorder.phase().is<Phase::Ready>())
        line.indicator = {Indicator::Kind::symbol, "record.circle", PaletteColor::statusFailed};
    else
        line.indicator = spinner;
    line.message.text = QString::fromStdString(recorder.status());
    return line;
}

}  // namespace veltrix::ui::RunPill
