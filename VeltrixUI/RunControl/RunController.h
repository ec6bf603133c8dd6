#pragma once
// The owner of one capture set's runs: starts the engine on a list of the
// set's cells on a thread of its own, claims the simulators the run needs,
// turns the engine's reports into the live state of every cell, stops a run
// on request and works out how the run ended. Main thread only, except the
// update sink, which any thread may call.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Preflight/PreflightReport.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/EnvironmentFacts.h"
#include "VeltrixKit/Records/PendingRenames.h"
#include "VeltrixUI/RunControl/CellBox.h"
#include "VeltrixUI/RunControl/RunEnding.h"
#include "VeltrixUI/RunControl/RunLog.h"
#include "VeltrixUI/RunControl/RunPhase.h"
#include "VeltrixUI/RunControl/RunStanding.h"
#include "VeltrixUI/RunControl/RunUpdate.h"
#include "VeltrixUI/Support/Task.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class QTimer;

namespace veltrix {
struct CaptureRunner;
struct FailureReason;
}  // namespace veltrix

namespace veltrix::ui {

class SimulatorClaims;

class RunController : public QObject {
    Q_OBJECT
public:
    using Update = RunUpdate;
    // Appends to the run's inbox; callable from any thread.
    using Sink = std::function<void(Update)>;
    using MakeRunner = std::function<CaptureRunner(const ProjectBundle&, Sink)>;
    using Completion = std::function<void(int captured)>;
    // What a run calls on its own thread: the engine's run of the target cells.
    using Engine = std::function<void(const Cancellation&)>;
    using MakeEngine = std::function<Engine(Sink)>;
    using CellStates = std::vector<std::pair<std::string, CellState>>;

    explicit RunController(SimulatorClaims& claims, QObject* parent = nullptr);
    // Only reached between runs; a run still going is stopped and waited for.
    ~RunController() override;

    // ---- Running a set

    // Starts a run and returns at once. Ignored while a run goes or without cells.
    void run(const std::string& set, const std::vector<Cell>& cells, const ProjectBundle& bundle, Completion completion,
             const MakeRunner& makeRunner);
    // The same over any engine call: `run` wraps the runner's run in one.
    void runEngine(const std::string& set, const std::vector<Cell>& cells, const ProjectBundle& bundle,
                   Completion completion, const MakeEngine& makeEngine);
    // The application's runner: the system's simulator tool, no keep-awake of
    // its own (run attention holds it), booted simulators kept unless the
    // user says otherwise.
    static CaptureRunner defaultRunner(const ProjectBundle& bundle, Sink sink);
    void cancel();
    void dismissReward();
    // The post-run check settled (or failed, with `checked` false).
    void settle(bool checked);
    void tellEnding(bool checked);
    // Row by row (frames in `frames` order), within a row the grid's column order.
    static std::vector<Cell> readingOrder(const std::vector<Cell>& cells, const std::vector<std::string>& frames);
    // The engine runs in flight in the whole application.
    static int engines();

    // Called at the end of every run that started.
    std::function<void()> onFinished;
    // Offered by the owner from `onFinished`; shown once the post-run check lets it.
    void holdReward(RunReward reward) { heldReward_ = std::move(reward); }

    // ---- Applying run updates

    void apply(Update update);
    // In order; observers are told once for the whole batch.
    void apply(RunUpdates updates);
    // The same, leaving the spent updates in the list for their inbox to reuse.
    void applyBatch(RunUpdates& updates);
    // `error`, the engine's sentence, is what an unnamed reason shows: the
    // device's own words ("… is in use by another Veltrix command …").
    static std::string deviceProblem(const FailureReason& reason, const std::string& key,
                                     const std::optional<DeviceSlot>& slot, const std::string& appName,
                                     const std::string& error = {});

    // ---- Results on disk and standing
    using Standing = RunStanding;

    // Reads the set's records from its run manifest into the boxes. Dropped
    // while a run goes; during the setup check the last one asked for is held
    // and replayed when the check ends.
    void load(const std::string& set, const ProjectBundle& bundle, const PendingRenames& renames);
    // The set's cells as `project` defines them, and every box's out-of-date reasons.
    void refreshOutOfDate(const std::string& set, const Project& project, const EnvironmentFacts& facts,
                          const QDateTime& now);
    // The lookups below make the boxes they miss.
    const CellState& state(const Cell& cell);
    CaptureCounts counts(const std::vector<Cell>& cells);
    // The finished share of those cells that the current or last run targets; nothing without one.
    std::optional<double> progress(const std::vector<Cell>& cells);
    // Unsettled, failed or signed out by their stored result.
    std::vector<Cell> failedCells(const std::vector<Cell>& cells);
    std::vector<Cell> signedOutCells(const std::vector<Cell>& cells);
    // With at least one out-of-date reason, whatever the status.
    std::vector<Cell> outOfDateCells(const std::vector<Cell>& cells);
    // Every box that holds more than the blank state.
    std::map<std::string, CellState> cells() const;
    // A capture grid showing the set now, or no longer.
    void grid(const QUuid& id, bool isLookedAt);
    const std::set<QUuid>& lookers() const { return lookers_; }
    // How many times the out-of-date reasons were worked out.
    int outOfDateRefreshes() const { return outOfDateRefreshes_; }
    const Standing& standing() const { return standing_; }
    // Finished captures of the last run that want a look and no grid has shown.
    const std::set<std::string>& unreviewed() const { return unreviewed_; }
    // The set's cells at the last out-of-date refresh; none before the first.
    const std::optional<std::set<std::string>>& matrix() const { return matrix_; }

    // ---- Post-run check
    // Any thread; gives up between captures with Cancelled.
    using Check = std::function<PreflightReport(const ProjectBundle&, const std::string& set, const Cancellation&)>;
    static PreflightReport engineCheck(const ProjectBundle& bundle, const std::string& set,
                                       const Cancellation& cancellation);

    // Checks the set off the main thread when its inputs changed since the
    // last check, else hands the last report out again. Nothing during a run.
    void refreshProblems(const std::string& set, const ProjectBundle& bundle);
    // Hands a report out to the cells, the log, the unreviewed captures, the
    // standing and the reward.
    void apply(const PreflightReport& report);
    // Moves the problems the entry covers to the ignored ones at once.
    void silence(const PreflightIgnore& entry);
    // The setup check before a run: reloads wait for its end.
    void beginPreflight();
    void endPreflight();
    const PreflightReport& preflight() const { return preflight_; }
    bool isChecking() const { return isChecking_; }
    // Whether the last check could read no text of the capture (its saved
    // tree missing or unreadable), so only its status bar was checked.
    bool isPartlyChecked(const std::string& cellID) const;
    // Of the cells, how many are.
    int partlyCheckedCount(const std::vector<Cell>& cells) const;

    // ---- Observed state

    bool isRunning() const { return live_.isRunning; }
    const RunPhase& phase() const { return live_.phase; }
    // The window sets it when it becomes active: a finished run reads as idle from then on.
    void setPhase(RunPhase phase);
    int finishedCount() const { return live_.finishedCount; }
    int targetCount() const { return live_.targetCount; }
    int capturedCount() const { return capturedCount_; }
    const std::optional<Cell>& currentCell() const { return live_.currentCell; }
    const std::optional<std::string>& currentActivity() const { return live_.currentActivity; }
    const std::optional<std::string>& currentDevice() const { return live_.currentDevice; }
    const RunLog& runLog() const { return runLog_; }
    const std::optional<std::string>& runError() const { return live_.runError; }
    // What the error's sentence leaves out (a file, the system's words); empty when nothing.
    std::string runErrorDetails() const;
    RunProblem runProblem() const { return live_.runProblem; }
    // The title alone for unreadable results, else the error.
    std::optional<std::string> runErrorAlone() const;
    int recordsRevision() const { return live_.recordsRevision; }
    const std::optional<RunEnding>& ending() const { return live_.ending; }
    const std::optional<RunReward>& reward() const { return live_.reward; }
    // A run of the set goes elsewhere (another process, or another window's
    // store): none starts here meanwhile. Its owner watches the set's lease.
    bool isCapturedElsewhere() const { return live_.capturedElsewhere; }
    void setCapturedElsewhere(bool elsewhere);

    // The cell's box, made and kept when there is none.
    CellBox& box(const std::string& cellID);
    const std::unordered_map<std::string, std::unique_ptr<CellBox>>& boxes() const { return boxes_; }

    const std::vector<Cell>& runCells() const { return runCells_; }
    const std::set<std::string>& finishedIDs() const { return finishedIDs_; }
    const std::set<std::string>& seenThisRun() const { return seenThisRun_; }
    const std::vector<DeviceSlot>& claimed() const { return claimed_; }
    const QDateTime& startedAt() const { return startedAt_; }
    SimulatorClaims& claims() const { return claims_; }

    // ---- Timing and the world, replaceable in tests

    std::chrono::milliseconds tick{100};         // how often the inbox is drained
    std::chrono::milliseconds checkWait{10000};  // how long an ending waits for the post-run check
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // Whether the application is the active one when a run ends.
    std::function<bool()> isAppActive = [] { return false; };
    Check check = &RunController::engineCheck;

signals:
    void isRunningChanged();
    void phaseChanged();
    void finishedCountChanged();
    void targetCountChanged();
    void currentCellChanged();
    void currentActivityChanged();
    void currentDeviceChanged();
    void runLogChanged();
    void runErrorChanged();
    void runProblemChanged();
    void recordsRevisionChanged();
    void rewardChanged();
    void capturedElsewhereChanged();

    // For run attention: a run started, its progress or ending changed, an
    // ending is told (after the post-run check, or unchecked after `checkWait`).
    void runStarted();
    void runChanged();
    void endingTold(const veltrix::ui::RunEnding& ending, bool endedInFront);

    void standingChanged();
    void preflightChanged();

private:
    struct EngineTask;
    struct Batch;

    // The observed fields but the log, published together so a batch tells
    // each observer once.
    struct Live {
        bool isRunning = false;
        RunPhase phase{};
        int finishedCount = 0;
        int targetCount = 0;
        std::optional<Cell> currentCell{};
        std::optional<std::string> currentActivity{};
        std::optional<std::string> currentDevice{};
        std::optional<std::string> runError{};
        // The failure's sentence and its details; they belong to runError while it is that sentence.
        std::pair<std::string, std::string> failedDetails{};
        RunProblem runProblem = RunProblem::stoppedEarly;
        int recordsRevision = 0;
        std::optional<RunEnding> ending{};
        std::optional<RunReward> reward{};
        bool capturedElsewhere = false;
    };
    void publish(const Live& before);

    struct HeldEnding {
        std::function<RunEnding(const CellStates&)> make;
        CellStates states;
        bool inFront = false;
        std::unique_ptr<QTimer> timeout;
    };

    // Landing frames past their pulse that no tile shows go; the next one to
    // pass its pulse is waited for. In a batch they are freed on the engine's thread.
    void dropSpentLandingFrames(Batch* batch);

    // Running
    void engineReturned(std::exception_ptr error);
    void drain();
    void endRun();
    void holdEnding(CellStates states, std::function<RunEnding(const CellStates&)> make);
    std::vector<DeviceSlot> slotsToClaim(const std::vector<Cell>& cells, const Project& project) const;

    // Applying, within one batch
    void applyOne(Update& update, Batch& batch);
    void applyEvent(RunEvent& event, const QDateTime& at, Batch& batch);
    void cellFinished(CellRecord& record, Batch& batch);
    void cellAbandoned(const RunEvent::CellAbandoned& abandoned, Batch& batch);

    // ---- Results on disk and standing: the run's side of them
    struct Freshness {
        std::string set;
        Project project;
        EnvironmentFacts facts;
    };
    struct HeldLoad {
        std::string set;
        ProjectBundle bundle;
        PendingRenames renames;
    };
    // Recounts every counted box.
    void updateStanding();
    // After a batch: the live counts, or a recount when they cannot stand for one.
    void refreshStanding();
    bool isCounted(const std::string& cellID) const { return !matrix_ || matrix_->contains(cellID); }
    void countOut(const CellState& state);
    void countIn(const CellState& state);
    void noteUnreviewed();
    // With `tell`, a change is told to run attention.
    bool pruneUnreviewed(bool tell = true);
    void setUnreviewed(std::set<std::string> ids, bool tell);
    // The content dates of the boxes' saved trees, by cell identifier.
    std::vector<std::optional<double>> treeState(const std::filesystem::path& outputRoot) const;
    template <class Test>
    std::vector<Cell> cellsWhere(const std::vector<Cell>& cells, Test test);

    // ---- Post-run check: the run's side of it
    // The inputs of one check.
    struct PreflightKey {
        std::optional<PreflightSettings> settings;
        std::optional<CaptureSet> set;
        std::filesystem::path output;
        int records = 0;
        std::vector<std::optional<double>> trees;
        bool operator==(const PreflightKey&) const = default;
    };
    void forgetCheck();
    void checked(std::optional<PreflightReport> report, int revision);
    CellStates checkedStates(const CellStates& states) const;
    int needsReviewCount() const;

    SimulatorClaims& claims_;
    Live live_;
    RunLog runLog_;
    std::unordered_map<std::string, std::unique_ptr<CellBox>> boxes_;
    int capturedCount_ = 0;
    int unwrittenCount_ = 0;  // this run's cells whose new picture could not be written
    QDateTime startedAt_;
    std::set<std::string> targetIDs_;
    std::unordered_set<const CellBox*> targetBoxes_;  // the same cells, for a batch's quick look
    std::vector<DeviceSlot> claimed_;
    std::map<std::string, DeviceSlot> slots_;
    std::string set_;
    std::string appName_;
    std::string appBundleID_;
    std::vector<Cell> runCells_;
    std::set<std::string> finishedIDs_;
    std::set<std::string> seenThisRun_;
    std::optional<RunReward> heldReward_;
    std::optional<HeldEnding> heldEnding_;
    Completion completion_;
    std::shared_ptr<EngineTask> task_;
    std::unique_ptr<QTimer> ticker_;
    // Boxes that got a landing frame, in landing order, with the moment
    // (milliseconds since the epoch) its pulse is over. Boxes are never
    // taken away while the controller lives.
    struct Landed {
        CellBox* box;
        qint64 spentAt;
    };
    std::deque<Landed> landed_;
    std::unique_ptr<QTimer> landingTimer_;

    // Results on disk and standing
    std::optional<std::set<std::string>> matrix_;
    std::optional<Freshness> latestFreshness_;
    // Where the shown captures' files are, to hold each to its record.
    std::optional<std::filesystem::path> outputRoot_;
    std::set<QUuid> lookers_;
    int outOfDateRefreshes_ = 0;
    std::optional<HeldLoad> heldLoad_;
    Standing standing_;
    // What a recount would give for the counts now: set by each recount and
    // kept up by the batches, which take a touched cell out and put it back
    // in. Invalid from any other change to a box until the next recount.
    CaptureCounts liveCounts_;
    bool liveCountsValid_ = false;
    // A batch touched a signed-out or out-of-date cell: the standing's lists
    // need a recount too.
    bool standingListsStale_ = false;
    const CellBox* telling_ = nullptr;  // the box a batch tells of its change now
    std::set<std::string> unreviewed_;

    // Post-run check
    PreflightReport preflight_;
    std::optional<PreflightKey> preflightKey_;
    bool isChecking_ = false;
    TaskSlot preflightTask_{this};
};

}  // namespace veltrix::ui
