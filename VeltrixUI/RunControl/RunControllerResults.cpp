// The results that already lie on disk: reloading the set's manifest into the
// boxes, the out-of-date refresh, the standing, the lookups the views use and
// the captures that still want a look. All on the main thread; the reload
// reads the manifest and checks the files synchronously.

#include "VeltrixUI/RunControl/RunController.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/FreshnessChecker.h"
#include "VeltrixKit/Records/OutOfDateReason.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/Support/Observed.h"

#include <QFileInfo>

#include <algorithm>
#include <unordered_map>

namespace veltrix::ui {

namespace {

// Cells the standing lists beside its counts.
bool isListed(const CellState& state) {
    // countOut and countIn both ask this: a listed cell leaving or entering the counts makes the
    // lists stale, and refreshStanding then rebuilds everything.
    return state.result == CellState::Status::signedOut || !state.outOfDate.empty();
}

// Shown when the manifest as a whole fails to load; single unreadable records get the sentence
// from unreadableRecords instead.
constexpr const char* replacedByNextRun = "They'll be replaced by the next run.";

// Seconds from 1970 to 1 January 2001, the reference date of the tree key.
constexpr double referenceDate = 978'307'200.0;

// The error_code overload answers false when the lookup itself fails, so a bad path never throws
// into a reload.
bool fileExists(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

// A failure screenshot is kept only when it lies inside the output folder and is there.
void dropMissingScreenshot(CellRecord& record, const std::filesystem::path& outputRoot) {
    // Only the screenshot's path is cleared; the record itself stays shown.
    if (!record.failureScreenshot) return;
    const std::optional<std::filesystem::path> file = pathBelow(outputRoot, *record.failureScreenshot);
    if (!file || !fileExists(*file)) record.failureScreenshot.reset();
}

// What the window can't show, and what the next run does with it.
std::string unreadableRecords(const std::vector<UnreadableRecord>& unreadable) {
    // The list must not be empty, or the subtraction wraps around and front() has nothing to name;
    // load checks this first. Three unreadable records give others = 2, so the text names the
    // first "and 2 others" and ends with "them".
    const std::size_t others = unreadable.size() - 1;
    return "This version can't read " + unreadable.front().named() +
           (others == 0 ? std::string() : " and " + std::to_string(others) + (others == 1 ? " other" : " others")) +
           "; the next run keeps " + (others == 0 ? "it" : "them") + " aside and every other record as it is.";
}

}  // namespace

void RunController::load(const std::string& set, const ProjectBundle& bundle, const PendingRenames& renames) {
    const bool holding = live_.phase.is<RunPhase::Preflight>();
    // A later load overwrites the held one, so endPreflight replays just the newest request.
    if (holding) heldLoad_ = HeldLoad{set, bundle, renames};
    if (live_.isRunning || holding) return;

    const Live before = live_;
    const std::filesystem::path outputRoot = bundle.outputRoot();
    // Set before the manifest is read, so freshness checks use the new folder even when the read
    // fails.
    outputRoot_ = outputRoot;
    // The manifest is looked up under the set's saved name, while its records are shown under the
    // current one; renames.presenting translates them below.
    const std::string savedName = renames.savedName(set);
    // Read as a run reads it: a record this build can't read leaves the others shown.
    ReadableManifest read;
    try {
        read = RunManifest::loadReadable(RunManifest::file(outputRoot, savedName), savedName);
    } catch (const std::exception&) {
        // The boxes keep the states they had; only the error and its kind change.
        live_.runError = replacedByNextRun;
        live_.runProblem = RunProblem::unreadableResults;
        publish(before);
        return;
    }

    std::unordered_map<std::string, CellRecord> kept;
    kept.reserve(read.manifest.cells.size());
    for (CellRecord& record : read.manifest.cells) {
        // A record whose outputs are gone never reaches `kept`, so the first loop over the boxes
        // below empties its cell.
        if (!record.outputsExist(outputRoot)) continue;
        dropMissingScreenshot(record, outputRoot);
        CellRecord shown = renames.presenting(std::move(record), set);
        // Copied out first, because the record holding it is moved in the next call. If two
        // records end up with the same id, the later one wins.
        std::string id = shown.id;
        kept.insert_or_assign(std::move(id), std::move(shown));
    }
    if (!read.unreadable.empty()) {
        live_.runError = unreadableRecords(read.unreadable);
        live_.runProblem = RunProblem::unreadableResults;
    } else if (live_.runProblem == RunProblem::unreadableResults) {
        // Only a complaint about unreadable results is withdrawn by a good reload; an error of
        // another kind stays.
        live_.runError.reset();
    }

    bool changed = false;
    for (auto& [id, cellBox] : boxes_) {
        if (!cellBox->state().record || kept.contains(id)) continue;
        cellBox->setState(CellState());
        changed = true;
    }
    for (auto& [id, record] : kept) {
        CellBox& cellBox = box(id);
        // An equal record leaves the box alone, so its out-of-date reasons and problems survive
        // the reload. A different one starts with a fresh state, and both lists are filled again
        // by the next refresh and check.
        if (cellBox.state().record == record) continue;
        const CellState::Status result = CellState::resultOf(record.status);
        cellBox.setState(CellState(result, std::nullopt, std::move(record), std::nullopt, std::nullopt, std::nullopt));
        changed = true;
    }
    // Raised once per reload, however many cells changed. It is part of the preflight key, and a
    // check started under the old number has its result dropped in checked().
    if (changed) ++live_.recordsRevision;
    pruneUnreviewed();
    updateStanding();
    publish(before);
}

void RunController::refreshOutOfDate(const std::string& set, const Project& project, const EnvironmentFacts& facts,
                                     const QDateTime& now) {
    std::set<std::string> ids;
    try {
        for (const Cell& cell : project.cells(set, MatrixFilter{})) ids.insert(cell.id());
    } catch (const std::exception&) {
        // A set the project no longer defines counts nothing.
    }
    matrix_ = std::move(ids);
    // Kept so that cellFinished can judge a new record by the same inputs, and endPreflight can
    // repeat this refresh after a held load.
    latestFreshness_ = Freshness{set, project, facts};
    ++outOfDateRefreshes_;

    FreshnessChecker checker(project, facts, now, outputRoot_);
    for (auto& [id, cellBox] : boxes_) {
        const std::optional<CellRecord>& record = cellBox->state().record;
        std::vector<OutOfDateReason> reasons;
        // A cell without a record gets an empty list, which also clears reasons left from before.
        if (record) reasons = outOfDateReasons(checker, *record, set);
        if (reasons == cellBox->state().outOfDate) continue;
        cellBox->modify([&](CellState& state) { state.outOfDate = std::move(reasons); });
    }
    updateStanding();
}

void RunController::updateStanding() {
    Standing::Builder builder;
    for (const auto& [id, cellBox] : boxes_)
        if (isCounted(id)) builder.add(id, cellBox->state());
    Standing standing = builder.finish();
    // The full rebuild is the new baseline that countOut and countIn adjust during batches.
    liveCounts_ = standing.counts;
    liveCountsValid_ = true;
    standingListsStale_ = false;
    assign(this, standing_, std::move(standing), &RunController::standingChanged);
}

// The cheap path after a batch: when no listed cell was touched, the lists still hold and only the
// counts are copied over.
void RunController::refreshStanding() {
    if (!liveCountsValid_ || standingListsStale_) return updateStanding();
    if (standing_.counts == liveCounts_) return;
    standing_.counts = liveCounts_;
    emit standingChanged();
}

// Must see the state before it is edited, and countIn the state after, as Batch::take and
// Batch::tell do; otherwise the counts drift.
void RunController::countOut(const CellState& state) {
    liveCounts_.add(state, -1);
    if (isListed(state)) standingListsStale_ = true;
}

void RunController::countIn(const CellState& state) {
    liveCounts_.add(state);
    if (isListed(state)) standingListsStale_ = true;
}

const CellState& RunController::state(const Cell& cell) { return box(cell.id()).state(); }

CaptureCounts RunController::counts(const std::vector<Cell>& cells) {
    CaptureCounts counts;
    for (const Cell& cell : cells) counts.add(state(cell));
    return counts;
}

std::optional<double> RunController::progress(const std::vector<Cell>& cells) {
    std::vector<Cell> targets;
    for (const Cell& cell : cells)
        if (targetIDs_.contains(cell.id())) targets.push_back(cell);
    // No targets means no progress to show, and it also avoids dividing by zero. With 10 cells of
    // which 4 are targets and 3 of those finished, the result is 0.75.
    if (targets.empty()) return std::nullopt;
    return static_cast<double>(counts(targets).finished) / static_cast<double>(targets.size());
}

template <class Test>
std::vector<Cell> RunController::cellsWhere(const std::vector<Cell>& cells, Test test) {
    std::vector<Cell> passing;
    for (const Cell& cell : cells)
        if (test(state(cell))) passing.push_back(cell);
    return passing;
}

std::vector<Cell> RunController::failedCells(const std::vector<Cell>& cells) {
    return cellsWhere(cells, [](const CellState& state) {
        using S = CellState::Status;
        // A signed-out result counts as a failure too, so a cell can be in both this list and
        // signedOutCells.
        return state.result == S::unsettled || state.result == S::failed || state.result == S::signedOut;
    });
}

std::vector<Cell> RunController::signedOutCells(const std::vector<Cell>& cells) {
    return cellsWhere(cells, [](const CellState& state) { return state.status() == CellState::Status::signedOut; });
}

std::vector<Cell> RunController::outOfDateCells(const std::vector<Cell>& cells) {
    return cellsWhere(cells, [](const CellState& state) { return !state.outOfDate.empty(); });
}

std::map<std::string, CellState> RunController::cells() const {
    std::map<std::string, CellState> shown;
    // Cells still in the default state are left out.
    for (const auto& [id, cellBox] : boxes_)
        if (cellBox->state() != CellState()) shown.emplace(id, cellBox->state());
    return shown;
}

void RunController::grid(const QUuid& id, bool isLookedAt) {
    if (!isLookedAt) {
        lookers_.erase(id);
        return;
    }
    lookers_.insert(id);
    // Marking them seen matters beyond clearing the set: noteUnreviewed goes through finishedIDs_
    // again and would otherwise put them back.
    seenThisRun_.insert(finishedIDs_.begin(), finishedIDs_.end());
    if (!unreviewed_.empty()) setUnreviewed({}, true);
}

void RunController::setUnreviewed(std::set<std::string> ids, bool tell) {
    if (unreviewed_ == ids) return;
    unreviewed_ = std::move(ids);
    if (tell) emit runChanged();
}

void RunController::noteUnreviewed() {
    // Starts from the current set, so ids that did not finish in this run are carried over;
    // finished ones are decided anew.
    std::set<std::string> ids = unreviewed_;
    for (const std::string& id : finishedIDs_) {
        if (RunEnding::lookStatuses().contains(box(id).state().status()) && !seenThisRun_.contains(id))
            ids.insert(id);
        else
            ids.erase(id);
    }
    if (!lookers_.empty()) ids.clear();
    // Silent, so the caller can compare before and after and emit runChanged once, as apply does
    // with a report.
    setUnreviewed(std::move(ids), false);
}

// Only removes ids, never adds them, and returns whether any went.
bool RunController::pruneUnreviewed(bool tell) {
    std::set<std::string> ids;
    for (const std::string& id : unreviewed_)
        if (RunEnding::lookStatuses().contains(box(id).state().status())) ids.insert(id);
    if (ids == unreviewed_) return false;
    setUnreviewed(std::move(ids), tell);
    return true;
}

std::vector<std::optional<double>> RunController::treeState(const std::filesystem::path& outputRoot) const {
    std::vector<std::pair<const std::string*, const CellRecord*>> trees;
    for (const auto& [id, cellBox] : boxes_) {
        const std::optional<CellRecord>& record = cellBox->state().record;
        if (record && record->accessibilityTree) trees.emplace_back(&id, &*record);
    }
    // The dates are compared in order as part of the preflight key, so sorting by id keeps the
    // iteration order of the boxes from triggering a needless check.
    std::sort(trees.begin(), trees.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });

    std::vector<std::optional<double>> dates;
    for (const auto& [id, record] : trees) {
        // A stored path that leads out of the output folder is never looked at.
        const std::optional<std::filesystem::path> file = pathBelow(outputRoot, *record->accessibilityTree);
        if (!file) continue;
        const QFileInfo info(QString::fromStdString(file->string()));
        const QDateTime modified = info.fileTime(QFileDevice::FileModificationTime);
        // A missing tree adds no entry, so a file that appears or vanishes changes the list's
        // length and with it the key.
        if (!info.exists() || !modified.isValid()) continue;
        // Milliseconds become seconds since 2001: 978,307,260,500 ms gives 60.5.
        dates.emplace_back(static_cast<double>(modified.toMSecsSinceEpoch()) / 1000.0 - referenceDate);
    }
    return dates;
}

}  // namespace veltrix::ui
