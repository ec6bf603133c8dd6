// Applying the engine's reports to the cells, the counts, the phase and the
// log. A batch takes each touched cell's state out of its box once, applies
// every update to it in order and puts it back, telling the box's observers
// once when anything changed. Previews are moved along, never copied or
// compared: a picture is new by identity.

#include "VeltrixUI/RunControl/RunController.h"

#include "VeltrixKit/Capture/FailureReason.h"
#include "VeltrixKit/Records/FreshnessChecker.h"
#include "VeltrixKit/Records/OutOfDateReason.h"

#include <QSignalBlocker>

#include <algorithm>

namespace veltrix::ui {

struct RunController::Batch {
    struct Edit {
        CellBox* box;
        CellState state;
        bool changed = false;
    };

    // The cell's state for this batch, taken out of its box on first use.
    Edit& edit(CellBox& box) {
        const auto [found, added] = index.try_emplace(&box, edits.size());
        if (added) {
            Edit& taken = edits.emplace_back(Edit{&box, CellState(), false});
            const QSignalBlocker quiet(box);
            box.modify([&](CellState& state) { taken.state = std::move(state); });
            return taken;
        }
        return edits[found->second];
    }

    // Puts every state back; with `tell`, the changed boxes notify once each.
    void putBack(bool tell) {
        for (Edit& edit : edits) {
            {
                const QSignalBlocker quiet(edit.box);
                edit.box->modify([&](CellState& state) { state = std::move(edit.state); });
            }
            if (tell && edit.changed) emit edit.box->stateChanged();
        }
        edits.clear();
        index.clear();
    }

    ~Batch() { putBack(false); }

    std::vector<Edit> edits;
    std::unordered_map<CellBox*, std::size_t> index;
    std::optional<FreshnessChecker> checker;
    bool logTouched = false;
    bool standingDue = false;
    bool progressed = false;
};

namespace {

bool isPreparing(const CellState& state) {
    return state.running && std::holds_alternative<CellState::RunningPhase::Preparing>(state.running->value);
}

}  // namespace

void RunController::apply(Update update) {
    std::vector<Update> one;
    one.push_back(std::move(update));
    apply(std::move(one));
}

void RunController::apply(std::vector<Update> updates) {
    const Live before = live_;
    Batch batch;
    for (Update& update : updates) applyOne(update, batch);
    batch.putBack(true);
    if (batch.standingDue) updateStanding();
    publish(before);
    if (batch.logTouched) emit runLogChanged();
    if (batch.progressed) emit runChanged();
}

void RunController::applyOne(Update& update, Batch& batch) {
    if (auto* event = std::get_if<Update::Event>(&update.value)) {
        applyEvent(event->event, event->at, batch);
    } else if (auto* log = std::get_if<Update::Log>(&update.value)) {
        const std::int64_t drawn = RunLog::ids.load();
        runLog_.add(log->line, log->at);
        // A line the log drops draws no identity.
        batch.logTouched = batch.logTouched || RunLog::ids.load() != drawn;
    } else if (auto* failed = std::get_if<Update::Failed>(&update.value)) {
        live_.runError = failed->text;
        runLog_.problem(std::move(failed->text), failed->at);
        batch.logTouched = true;
        live_.runProblem = live_.currentCell ? RunProblem::stoppedEarly : RunProblem::didNotStart;
    }
}

void RunController::applyEvent(RunEvent& event, const QDateTime& at, Batch& batch) {
    using Running = CellState::RunningPhase;
    const bool stopping = live_.phase.is<RunPhase::Stopping>();
    std::visit(
        [&](auto& report) {
            using Report = std::decay_t<decltype(report)>;
            if constexpr (std::is_same_v<Report, RunEvent::DeviceStarted>) {
                live_.currentDevice = report.key + ": " + report.simulator.name;
                if (!stopping) live_.phase = RunPhase{RunPhase::Booting{report.simulator.name}};
            } else if constexpr (std::is_same_v<Report, RunEvent::DeviceFailed>) {
                const auto slot = slots_.find(report.key);
                live_.runError = deviceProblem(report.reason, report.key,
                                               slot == slots_.end() ? std::nullopt : std::optional(slot->second),
                                               appName_);
                live_.runProblem = RunProblem::oneDevice;
            } else if constexpr (std::is_same_v<Report, RunEvent::CellStarted>) {
                Batch::Edit& edit = batch.edit(box(report.cell.id()));
                CellState& state = edit.state;
                edit.changed = edit.changed || state.result != CellState::Status::running || state.message ||
                               !isPreparing(state);
                state.result = CellState::Status::running;
                state.message.reset();
                state.running = Running{Running::Preparing{}};
                runLog_.started(report.cell, at);
                batch.logTouched = true;
                live_.currentCell = std::move(report.cell);
                live_.currentActivity.reset();
                if (!stopping) live_.phase = RunPhase{RunPhase::Capturing{}};
            } else if constexpr (std::is_same_v<Report, RunEvent::FlowStepStarted>) {
                live_.currentActivity = "Step " + std::to_string(report.index + 1) + " of " +
                                        std::to_string(report.count) + fragmentSeparator + report.summary;
                Batch::Edit& edit = batch.edit(box(report.cell.id()));
                Running step{Running::Step{report.index, report.count, std::move(report.summary)}};
                edit.changed = edit.changed || edit.state.running != step;
                edit.state.running = std::move(step);
            } else if constexpr (std::is_same_v<Report, RunEvent::Settling>) {
                live_.currentActivity =
                    std::to_string(report.progress.stable) + " of " + std::to_string(report.progress.target) + " stable";
                Batch::Edit& edit = batch.edit(box(report.cell.id()));
                edit.changed = true;  // a new preview
                edit.state.running = Running{Running::Settling{std::move(report.progress)}};
            } else if constexpr (std::is_same_v<Report, RunEvent::Progress>) {
                Batch::Edit& edit = batch.edit(box(report.cell.id()));
                edit.changed = edit.changed || edit.state.message != report.note;
                edit.state.message = std::move(report.note);
            } else if constexpr (std::is_same_v<Report, RunEvent::CellFinished>) {
                cellFinished(report.record, batch);
            } else if constexpr (std::is_same_v<Report, RunEvent::CellAbandoned>) {
                if (runLog_.isCapturing(report.cell.id())) {
                    runLog_.closeUnfinished();
                    batch.logTouched = true;
                }
            }
        },
        event.value);
}

void RunController::cellFinished(CellRecord& record, Batch& batch) {
    Batch::Edit& edit = batch.edit(box(record.id));
    CellState& old = edit.state;
    const bool fresh = old.result == CellState::Status::running && record.status == CellRecord::Status::captured;
    std::optional<PixelBuffer> landingFrame;
    if (fresh && old.running)
        if (auto* settling = std::get_if<CellState::RunningPhase::Settling>(&old.running->value))
            landingFrame = std::move(settling->progress.preview);
    std::optional<QDateTime> landedAt = fresh ? std::optional(clock()) : old.landedAt;
    const CellState::Status status = CellState::resultOf(record.status);

    edit.changed = edit.changed || old.result != status || !old.outOfDate.empty() || !old.problems.empty() ||
                   old.message || old.record != record || old.running || old.landedAt != landedAt ||
                   old.landingFrame || landingFrame;
    old = CellState(status, std::nullopt, record, std::nullopt, std::move(landedAt), std::move(landingFrame));
    ++live_.recordsRevision;
    runLog_.finished(record.id, status);
    batch.logTouched = true;

    if (latestFreshness_) {
        if (!batch.checker) batch.checker.emplace(latestFreshness_->project, latestFreshness_->facts, clock());
        std::vector<OutOfDateReason> reasons = outOfDateReasons(*batch.checker, record, latestFreshness_->set);
        if (!reasons.empty()) {
            old.outOfDate = std::move(reasons);
            edit.changed = true;
        }
    }

    if (targetIDs_.contains(record.id)) {
        live_.finishedCount = std::min(live_.finishedCount + 1, live_.targetCount);
        finishedIDs_.insert(record.id);
        if (!lookers_.empty()) seenThisRun_.insert(record.id);
        if (record.status == CellRecord::Status::captured) ++capturedCount_;
    }
    batch.standingDue = true;
    batch.progressed = true;
}

std::string RunController::deviceProblem(const FailureReason& reason, const std::string& key,
                                         const std::optional<DeviceSlot>& slot, const std::string& appName) {
    std::string name = key;
    if (slot && slot->simulator)
        name = *slot->simulator;
    else if (slot && slot->udid)
        name = *slot->udid;
    if (reason.is<FailureReason::AppNotInstalled>()) return appName + " isn't installed on " + name;
    if (reason.is<FailureReason::SimulatorAmbiguous>()) return "Several simulators are named " + name;
    if (reason.is<FailureReason::SimulatorNotFound>()) return "No simulator named " + name;
    return name + " couldn't start";
}

}  // namespace veltrix::ui
