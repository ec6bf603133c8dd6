// Applying the engine's reports to the cells, the counts, the phase and the
// log. A batch applies every update in order to its cell's state in place,
// without a word, and then each box whose state changed tells its observers
// once. Previews are moved along, never copied or
// compared: a picture is new by identity.

#include "VeltrixUI/RunControl/RunController.h"

#include "VeltrixKit/Records/FailureReason.h"
#include "VeltrixKit/Records/FreshnessChecker.h"
#include "VeltrixKit/Records/OutOfDateReason.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace veltrix::ui {

struct RunController::Batch {
    // A cell the batch touched, changed in place in its box; observers are
    // told once, when the batch is done.
    struct Edit {
        CellBox* box;
        CellState& state;
        bool changed = false;
        bool counted = false;  // taken out of the controller's live counts, to go back in at the end
    };

    // The cell's edit, made on first use.
    Edit& take(RunController& controller, const std::string& id) {
        CellBox& box = controller.box(id);
        const auto [found, added] = index.try_emplace(&box, edits.size());
        if (!added) return edits[found->second];
        Edit& taken = edits.emplace_back(Edit{&box, box.quietState()});
        if (controller.liveCountsValid_ && controller.isCounted(id)) {
            controller.countOut(taken.state);
            taken.counted = true;
        }
        return taken;
    }

    // Reports come cell after cell, so the last cell's edit is kept at hand
    // and a report of the same cell needs no identifier or lookup.
    Edit& edit(RunController& controller, const Cell& cell) {
        if (last != none && lastIsCell && cell.frame.name == lastCell.frame.name && cell.locale == lastCell.locale &&
            cell.deviceKey == lastCell.deviceKey && cell.appearance == lastCell.appearance &&
            cell.setName == lastCell.setName)
            return edits[last];
        std::string id = cell.id();
        Edit& found = take(controller, id);
        remember(found, std::move(id));
        lastCell.setName = cell.setName;
        lastCell.frame.name = cell.frame.name;
        lastCell.locale = cell.locale;
        lastCell.deviceKey = cell.deviceKey;
        lastCell.appearance = cell.appearance;
        lastIsCell = true;
        return found;
    }
    Edit& edit(RunController& controller, const std::string& id) {
        if (last != none && id == lastID) return edits[last];
        Edit& found = take(controller, id);
        remember(found, id);
        lastIsCell = false;
        return found;
    }
    void remember(Edit& found, std::string id) {
        last = std::size_t(&found - edits.data());
        lastID = std::move(id);
    }

    // The touched cells go back into the live counts, and the changed boxes
    // notify once each.
    void tell(RunController& controller) {
        for (Edit& edit : edits)
            if (edit.counted && controller.liveCountsValid_) controller.countIn(edit.state);
        for (Edit& edit : edits) {
            if (!edit.changed) continue;
            controller.telling_ = edit.box;
            emit edit.box->stateChanged();
        }
        controller.telling_ = nullptr;
    }

    // Every update of a batch is applied at one moment, so the clock is read once.
    const QDateTime& now(const std::function<QDateTime()>& clock) {
        if (!time) time = clock();
        return *time;
    }
    // The same in milliseconds since the epoch, worked out once: a local
    // time takes a time zone lookup each time.
    qint64 nowMSecs(const std::function<QDateTime()>& clock) {
        if (!msecs) msecs = now(clock).toMSecsSinceEpoch();
        return *msecs;
    }

    std::optional<QDateTime> time;
    std::optional<qint64> msecs;
    static constexpr std::size_t none = std::size_t(-1);
    std::vector<Edit> edits;
    std::unordered_map<CellBox*, std::size_t> index;  // into `edits`
    std::size_t last = none;
    std::string lastID;
    Cell lastCell;
    bool lastIsCell = false;
    std::optional<FreshnessChecker> checker;

    // Only the batch's last activity line is ever seen, so it is worded once,
    // from what the spent update still holds.
    struct Activity {
        enum class Kind { unchanged, cleared, step, settling } kind = Kind::unchanged;
        int number = 0;
        int count = 0;
        const std::string* summary = nullptr;
    } activity;
    void word(std::optional<std::string>& line) const {
        switch (activity.kind) {
        case Activity::Kind::unchanged: return;
        case Activity::Kind::cleared: line.reset(); return;
        case Activity::Kind::step:
            line = "Step " + std::to_string(activity.number) + " of " + std::to_string(activity.count) +
                   fragmentSeparator + *activity.summary;
            return;
        case Activity::Kind::settling:
            line = std::to_string(activity.number) + " of " + std::to_string(activity.count) + " stable";
            return;
        }
    }
    // Pictures a batch replaces, dressed as spent updates: they go back to the
    // inbox with the others and are freed on the engine's thread, since a
    // megabyte freed here costs the main thread an unmapping.
    RunUpdates retired;
    void retire(std::optional<PixelBuffer>& picture) {
        if (!picture) return;
        retired.push_back(RunUpdate::event(RunEvent::settling(Cell{}, SettleProgress{0, 0, std::move(*picture)}), {}));
        picture.reset();
    }

    bool logTouched = false;
    bool standingDue = false;
    bool progressed = false;
};

namespace {

// Always inlined: the compiler takes a function that only prefetches for one
// without effects and drops its calls.
#define VELTRIX_FETCH [[gnu::always_inline]] inline

VELTRIX_FETCH void fetch(const void* address) { __builtin_prefetch(address); }

VELTRIX_FETCH void fetchBytes(const void* start, std::size_t size) {
    const char* bytes = static_cast<const char*>(start);
    for (std::size_t at = 0; at < size; at += 64) fetch(bytes + at);
    fetch(bytes + size - 1);
}

// An update is a few lines, most of which its application reads.
VELTRIX_FETCH void fetchNode(const RunUpdate& update) { fetchBytes(&update, sizeof(RunUpdate)); }

VELTRIX_FETCH void fetchPayload(const RunUpdate& update) {
    if (const auto* log = std::get_if<RunUpdate::Log>(&update.value)) return fetch(log->line.data());
    const auto* event = std::get_if<RunUpdate::Event>(&update.value);
    if (!event) return;
    if (const auto* step = event->event.as<RunEvent::FlowStepStarted>()) {
        fetch(step->summary.data());
    } else if (const auto* finished = event->event.as<RunEvent::CellFinished>()) {
        fetchBytes(&*finished->record, sizeof(CellRecord));  // moved whole into the cell
        fetch(finished->record->id.data());
    }
}

#undef VELTRIX_FETCH

bool isPreparing(const CellState& state) {
    return state.running && std::holds_alternative<CellState::RunningPhase::Preparing>(state.running->value);
}

}  // namespace

void RunController::apply(Update update) {
    RunUpdates one;
    one.push_back(std::move(update));
    apply(std::move(one));
}

void RunController::apply(RunUpdates updates) { applyBatch(updates); }

void RunController::applyBatch(RunUpdates& updates) {
    const Live before = live_;
    Batch batch;
    // The engine's thread wrote these updates on another core, and much has
    // gone through the caches since: what applying an update reads is fetched
    // while earlier ones are applied, first its node, found through the
    // update `lead` places before it (walking the list would wait for each
    // node in turn), then, once its kind can be read, what that kind reads
    // out of line.
    auto first = updates.begin(), near = updates.begin();
    for (std::size_t i = 0; i < RunInbox::lead && first != updates.end(); ++i) fetchNode(*first++);
    for (int i = 0; i < 2 && near != updates.end(); ++i) fetchPayload(*near++);
    for (Update& update : updates) {
        if (update.ahead) fetchNode(*update.ahead);
        if (near != updates.end()) fetchPayload(*near++);
        applyOne(update, batch);
    }
    batch.word(live_.currentActivity);
    batch.tell(*this);
    dropSpentLandingFrames(&batch);
    updates.splice(updates.end(), batch.retired);
    if (batch.standingDue) refreshStanding();
    publish(before);
    if (batch.logTouched) emit runLogChanged();
    if (batch.progressed) emit runChanged();
}

void RunController::dropSpentLandingFrames(Batch* batch) {
    if (landed_.empty()) return;
    const qint64 now = batch ? batch->nowMSecs(clock) : clock().toMSecsSinceEpoch();
    // In landing order: the first frame still in its pulse ends the sweep.
    while (!landed_.empty() && landed_.front().spentAt <= now) {
        CellBox* held = landed_.front().box;
        landed_.pop_front();
        // Gone already, or a tile on screen lets it go when its thumbnail comes or when it leaves.
        if (!held->state().landingFrame || held->isTileShown()) continue;
        telling_ = held;
        if (batch)
            batch->retire(held->quietState().landingFrame);
        else
            held->quietState().landingFrame.reset();
        emit held->stateChanged();
        telling_ = nullptr;
    }
    if (landed_.empty()) {
        if (landingTimer_) landingTimer_->stop();
        return;
    }
    if (!landingTimer_) {
        landingTimer_ = std::make_unique<QTimer>();
        landingTimer_->setSingleShot(true);
        connect(landingTimer_.get(), &QTimer::timeout, this, [this] { dropSpentLandingFrames(nullptr); });
    }
    landingTimer_->start(int(std::clamp<qint64>(landed_.front().spentAt - now, 0, landingPulse.count())));
}

void RunController::applyOne(Update& update, Batch& batch) {
    if (auto* event = std::get_if<Update::Event>(&update.value)) {
        applyEvent(event->event, event->at, batch);
    } else if (auto* log = std::get_if<Update::Log>(&update.value)) {
        if (runLog_.add(log->line, log->at)) batch.logTouched = true;
    } else if (auto* failed = std::get_if<Update::Failed>(&update.value)) {
        live_.runError = failed->text;
        live_.failedDetails = {failed->text, std::move(failed->details)};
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
                                               appName_, report.error);
                live_.runProblem = RunProblem::oneDevice;
            } else if constexpr (std::is_same_v<Report, RunEvent::CellStarted>) {
                Batch::Edit& edit = batch.edit(*this, report.cell);
                CellState& state = edit.state;
                edit.changed =
                    edit.changed || state.result != CellState::Status::running || state.message || !isPreparing(state);
                state.result = CellState::Status::running;
                state.message.reset();
                state.running = Running{Running::Preparing{}};
                runLog_.started(report.cell, at);
                batch.logTouched = true;
                live_.currentCell = std::move(report.cell);
                batch.activity = {Batch::Activity::Kind::cleared};
                if (!stopping) live_.phase = RunPhase{RunPhase::Capturing{}};
            } else if constexpr (std::is_same_v<Report, RunEvent::FlowStepStarted>) {
                batch.activity = {Batch::Activity::Kind::step, report.index + 1, report.count, &report.summary};
                Batch::Edit& edit = batch.edit(*this, report.cell);
                // The step before is changed in place: its summary's room takes the new one.
                Running::Step* step =
                    edit.state.running ? std::get_if<Running::Step>(&edit.state.running->value) : nullptr;
                if (!step) {
                    edit.changed = true;
                    edit.state.running = Running{Running::Step{report.index, report.count, report.summary}};
                } else if (step->index != report.index || step->count != report.count ||
                           step->summary != report.summary) {
                    edit.changed = true;
                    step->index = report.index;
                    step->count = report.count;
                    step->summary = report.summary;
                }
            } else if constexpr (std::is_same_v<Report, RunEvent::Settling>) {
                batch.activity = {Batch::Activity::Kind::settling, report.progress.stable, report.progress.target};
                Batch::Edit& edit = batch.edit(*this, report.cell);
                edit.changed = true;  // a new preview
                // The replaced preview goes back with the spent update, to be freed off this thread.
                if (auto* settling =
                        edit.state.running ? std::get_if<Running::Settling>(&edit.state.running->value) : nullptr)
                    std::swap(settling->progress, report.progress);
                else
                    edit.state.running = Running{Running::Settling{std::move(report.progress)}};
            } else if constexpr (std::is_same_v<Report, RunEvent::Progress>) {
                Batch::Edit& edit = batch.edit(*this, report.cell);
                edit.changed = edit.changed || edit.state.message != report.note;
                edit.state.message = std::move(report.note);
            } else if constexpr (std::is_same_v<Report, RunEvent::CellFinished>) {
                cellFinished(*report.record, batch);
            } else if constexpr (std::is_same_v<Report, RunEvent::CellAbandoned>) {
                cellAbandoned(report, batch);
            }
        },
        event.value);
}

void RunController::cellFinished(CellRecord& record, Batch& batch) {
    Batch::Edit& edit = batch.edit(*this, record.id);
    CellState& old = edit.state;
    const bool fresh = old.result == CellState::Status::running && record.status == CellRecord::Status::captured;
    std::optional<PixelBuffer> landingFrame;
    if (fresh && old.running)
        if (auto* settling = std::get_if<CellState::RunningPhase::Settling>(&old.running->value))
            landingFrame = std::move(settling->progress.preview);
    std::optional<QDateTime> landedAt = fresh ? std::optional(batch.now(clock)) : old.landedAt;
    const CellState::Status status = CellState::resultOf(record.status);

    edit.changed = edit.changed || old.result != status || !old.outOfDate.empty() || !old.problems.empty() ||
                   old.message || old.record != record || old.running || old.landedAt != landedAt || old.landingFrame ||
                   landingFrame;
    old.result = status;
    old.outOfDate.clear();
    old.problems.clear();
    old.message.reset();
    // The record replaced goes back with the spent update, to be freed off this thread.
    if (old.record)
        std::swap(*old.record, record);
    else
        old.record = std::move(record);
    old.running.reset();
    old.landedAt = std::move(landedAt);
    batch.retire(old.landingFrame);
    old.landingFrame = std::move(landingFrame);
    if (old.landingFrame) landed_.push_back({edit.box, batch.nowMSecs(clock) + landingPulse.count()});
    const CellRecord& kept = *old.record;
    ++live_.recordsRevision;
    runLog_.finished(kept.id, status);
    batch.logTouched = true;

    if (latestFreshness_) {
        if (!batch.checker)
            batch.checker.emplace(latestFreshness_->project, latestFreshness_->facts, batch.now(clock), outputRoot_);
        std::vector<OutOfDateReason> reasons = outOfDateReasons(*batch.checker, kept, latestFreshness_->set);
        if (!reasons.empty()) {
            old.outOfDate = std::move(reasons);
            edit.changed = true;
        }
    }

    if (targetBoxes_.contains(edit.box)) {
        live_.finishedCount = std::min(live_.finishedCount + 1, live_.targetCount);
        finishedIDs_.insert(kept.id);
        if (!lookers_.empty()) seenThisRun_.insert(kept.id);
        if (kept.status == CellRecord::Status::captured) ++capturedCount_;
    }
    batch.standingDue = true;
    batch.progressed = true;
}

// The capture ended without a record of this run: the cell goes back to what
// it holds on record, so no tile keeps showing it in progress.
void RunController::cellAbandoned(const RunEvent::CellAbandoned& abandoned, Batch& batch) {
    const std::string id = abandoned.cell.id();
    if (runLog_.isCapturing(id)) {
        runLog_.closeUnfinished();
        batch.logTouched = true;
    }
    Batch::Edit& edit = batch.edit(*this, abandoned.cell);
    CellState& state = edit.state;
    const CellState::Status settled =
        state.record ? CellState::resultOf(state.record->status) : CellState::Status::none;
    edit.changed = edit.changed || state.result != settled || state.running || state.message || state.landingFrame;
    state.result = settled;
    state.running.reset();
    state.message.reset();
    batch.retire(state.landingFrame);
    if (abandoned.pictureKept && targetBoxes_.contains(edit.box)) {
        live_.finishedCount = std::min(live_.finishedCount + 1, live_.targetCount);
        ++unwrittenCount_;
    }
    batch.standingDue = true;
    batch.progressed = true;
}

std::string RunController::deviceProblem(const FailureReason& reason, const std::string& key,
                                         const std::optional<DeviceSlot>& slot, const std::string& appName,
                                         const std::string& error) {
    std::string name = key;
    if (slot && slot->simulator)
        name = *slot->simulator;
    else if (slot && slot->udid)
        name = *slot->udid;
    if (reason.is<FailureReason::AppNotInstalled>()) return appName + " isn't installed on " + name;
    if (reason.is<FailureReason::SimulatorAmbiguous>()) return "Several simulators are named " + name;
    if (reason.is<FailureReason::SimulatorNotFound>()) return "No simulator named " + name;
    if (error.empty()) return name + " couldn't start";
    // A sentence that names the simulator says it all; another gets the name first.
    if (error.starts_with(name)) return error;
    return name + " couldn't start: " + error;
}

}  // namespace veltrix::ui
