// The post-run check: the engine's preflight of the set, run off the main
// thread whenever its inputs changed, and its report handed out on the main
// thread to the cells, the log, the unreviewed captures, the standing, the
// held ending and the reward. Also the setup-check phase before a run, during
// which reloads wait.

#include "VeltrixUI/RunControl/RunController.h"

#include "VeltrixKit/Preflight/Preflight.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace veltrix::ui {

PreflightReport RunController::engineCheck(const ProjectBundle& bundle, const std::string& set,
                                           const Cancellation& cancellation) {
    return Preflight{bundle}.check(set, cancellation);
}

void RunController::refreshProblems(const std::string& set, const ProjectBundle& bundle) {
    if (live_.isRunning) return;
    const Project& project = bundle.project;
    PreflightKey key;
    key.settings = project.preflight;
    if (const auto found = project.sets.find(set); found != project.sets.end()) key.set = found->second;
    key.output = bundle.outputRoot();
    key.records = live_.recordsRevision;
    key.trees = treeState(key.output);

    if (preflightKey_ == key) {
        // An unchanged input is never checked twice; one in flight settles alone.
        if (isChecking_) return;
        apply(preflight_);
        settle(true);
        return;
    }
    preflightKey_ = std::move(key);
    isChecking_ = true;
    const int revision = live_.recordsRevision;
    // Starting cancels the check in flight and drops its result.
    preflightTask_.start(
        [check = check, bundle, set](const Cancellation& cancellation) -> std::optional<PreflightReport> {
            try {
                return check(bundle, set, cancellation);
            } catch (...) {
                // A cancelled check's result is dropped by the slot anyway.
                return std::nullopt;
            }
        },
        [this, revision](std::optional<PreflightReport> report) { checked(std::move(report), revision); });
}

void RunController::checked(std::optional<PreflightReport> report, int revision) {
    isChecking_ = false;
    // Records that changed meanwhile make the result stale; the next refresh checks again.
    if (revision != live_.recordsRevision) return;
    if (report) apply(*report);
    settle(report.has_value());
}

void RunController::apply(const PreflightReport& report) {
    std::unordered_map<std::string, std::vector<PreflightProblem>> byCapture;
    for (const PreflightProblem& problem : report.problems) byCapture[problem.capture].push_back(problem);
    for (auto& [id, cellBox] : boxes_) {
        std::vector<PreflightProblem> problems;
        if (cellBox->state().record)
            if (const auto found = byCapture.find(id); found != byCapture.end()) problems = found->second;
        // Only a changed list is written, so only those cells redraw.
        if (problems == cellBox->state().problems) continue;
        cellBox->modify([&](CellState& state) { state.problems = std::move(problems); });
    }
    if (report != preflight_) {
        preflight_ = report;
        emit preflightChanged();
    }
    if (runLog_.preflight() != report.problems) {
        runLog_.setProblems(report.problems, clock());
        emit runLogChanged();
    }
    if (!live_.isRunning) {
        const std::set<std::string> before = unreviewed_;
        pruneUnreviewed(false);
        noteUnreviewed();
        if (unreviewed_ != before) emit runChanged();
    }
    updateStanding();
    if (live_.reward && standing_.counts.needsReview > 0) {
        const Live before = live_;
        live_.reward.reset();
        publish(before);
    }
}

void RunController::silence(const PreflightIgnore& entry) {
    PreflightReport silenced = preflight_;
    silenced.problems.clear();
    for (const PreflightProblem& problem : preflight_.problems)
        (matches(entry, problem) ? silenced.ignored : silenced.problems).push_back(problem);
    if (silenced.problems.size() == preflight_.problems.size()) return;
    apply(silenced);
}

void RunController::beginPreflight() {
    if (live_.isRunning) return;
    const Live before = live_;
    live_.phase = RunPhase{RunPhase::Preflight{}};
    live_.reward.reset();
    heldReward_.reset();
    publish(before);
}

void RunController::endPreflight() {
    if (live_.phase.is<RunPhase::Preflight>()) {
        const Live before = live_;
        live_.phase = RunPhase{RunPhase::Idle{}};
        publish(before);
    }
    if (!heldLoad_) return;
    const HeldLoad held = std::move(*heldLoad_);
    heldLoad_.reset();
    load(held.set, held.bundle, held.renames);
    if (latestFreshness_) {
        const Freshness latest = *latestFreshness_;
        refreshOutOfDate(latest.set, latest.project, latest.facts, clock());
    }
}

void RunController::forgetCheck() {
    preflightTask_.cancel();
    preflightKey_.reset();
    isChecking_ = false;
}

RunController::CellStates RunController::checkedStates(const CellStates& states) const {
    struct Recorded {
        const std::string* id;
        QDateTime capturedAt;
        const std::vector<PreflightProblem>* problems;
    };
    std::vector<Recorded> recorded;
    for (const auto& [id, cellBox] : boxes_)
        if (const std::optional<CellRecord>& record = cellBox->state().record)
            recorded.push_back({&id, record->capturedAt, &cellBox->state().problems});
    std::sort(recorded.begin(), recorded.end(), [](const Recorded& a, const Recorded& b) { return *a.id < *b.id; });

    CellStates result;
    result.reserve(states.size());
    for (const auto& [id, state] : states) {
        auto& [checkedID, checkedState] = result.emplace_back(id, state);
        if (!state.record) continue;
        if (const auto own = boxes_.find(id); own != boxes_.end() && own->second->state().record) {
            checkedState.problems = own->second->state().problems;
            continue;
        }
        // A cell renamed after the run is found again by its capture time.
        const auto same = std::find_if(recorded.begin(), recorded.end(), [&](const Recorded& cell) {
            return std::llabs(cell.capturedAt.msecsTo(state.record->capturedAt)) < 2;
        });
        if (same == recorded.end()) continue;
        checkedID = *same->id;
        checkedState.problems = *same->problems;
    }
    return result;
}

int RunController::needsReviewCount() const { return standing_.counts.needsReview; }

bool RunController::isPartlyChecked(const std::string& cellID) const {
    const auto found = boxes_.find(cellID);
    if (found == boxes_.end()) return false;
    // A capture taken since the check is not the one it could not read.
    const std::optional<CellRecord>& record = found->second->state().record;
    if (!record || (record->status != CellRecord::Status::captured && record->status != CellRecord::Status::unsettled))
        return false;
    const std::vector<std::string>& unchecked = preflight_.unchecked;
    return std::find(unchecked.begin(), unchecked.end(), cellID) != unchecked.end();
}

int RunController::partlyCheckedCount(const std::vector<Cell>& cells) const {
    if (preflight_.unchecked.empty()) return 0;
    return static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [this](const Cell& cell) { return isPartlyChecked(cell.id()); }));
}

}  // namespace veltrix::ui
