/*
 * Carries one capture run from claiming simulators to telling how it ended. runEngine claims,
 * resets the run's state and starts a thread whose reports collect in an inbox, which a timer
 * drains on the controller's own thread. When the engine returns, a queued call joins the thread,
 * turns a thrown error into one last update, drains once more and settles everything in endRun.
 * The ending is then held until settle brings the check's outcome or a timeout gives up on it.
 * Methods here that change live_ copy it first and hand the copy to publish, which compares the
 * two and emits the change signals.
 */
#include "VeltrixUI/RunControl/RunController.h"

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Core/FileErrorText.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "VeltrixUI/Support/AppSettings.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/EngineRuns.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Values/Variant.h"

#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <stop_token>
#include <thread>

namespace veltrix::ui {
namespace {

// What an ending is made of: everything but the pictures, which it never reads
// and which would cost a copy of every landed frame of the set.
CellState withoutPictures(const CellState& state) {
    // The two empty arguments stand in the pictures' places. outOfDate and problems are not
    // constructor arguments, so a field an ending comes to read has to be copied here by hand too.
    CellState copy(state.result, state.message, state.record, std::nullopt, state.landedAt, std::nullopt);
    copy.outOfDate = state.outOfDate;
    copy.problems = state.problems;
    return copy;
}

}  // namespace

// Shared by the controller and the thread's own lambda, so it lasts until both let go. The inbox
// is shared separately, because a sink holds the inbox alone.
struct RunController::EngineTask {
    std::shared_ptr<RunInbox> inbox = std::make_shared<RunInbox>();
    std::stop_source stop;
    std::thread thread;
};

RunController::RunController(SimulatorClaims& claims, QObject* parent)
    : QObject(parent), claims_(claims), startedAt_(QDateTime::currentDateTime()), ticker_(std::make_unique<QTimer>()) {
    // Qt's default coarse timer may be off by 5 percent, which is 5 ms on a 100 ms tick; a precise
    // one aims at the millisecond.
    ticker_->setTimerType(Qt::PreciseTimer);
    connect(ticker_.get(), &QTimer::timeout, this, &RunController::drain);
}

RunController::~RunController() {
    if (heldEnding_) heldEnding_->timeout->stop();
    if (task_ && task_->thread.joinable()) {
        // The thread's last act is to post its return here; ~QObject drops that post.
        task_->stop.request_stop();
        // The thread's lambda uses `this`, and destroying a joinable std::thread terminates the
        // process, so the wait cannot be skipped.
        task_->thread.join();
    }
}

int RunController::engines() { return EngineRuns::count(); }

CellBox& RunController::box(const std::string& cellID) {
    // A missing identifier gets an empty slot here, filled below. The box itself lives on the
    // heap, so references handed out stay good when the map rehashes.
    std::unique_ptr<CellBox>& found = boxes_[cellID];
    if (found) return *found;
    found = std::make_unique<CellBox>();
    // A new box, or a change no batch made, leaves the live counts behind.
    liveCountsValid_ = false;
    // While a batch changes a box, telling_ points at it and the batch keeps the counts itself; a
    // change to another box makes the next standing need a recount.
    connect(found.get(), &CellBox::stateChanged, this, [this, made = found.get()] {
        if (made != telling_) liveCountsValid_ = false;
    });
    return *found;
}

// The details are matched by sentence instead of being cleared. When runEngine sets a "simulator
// in use" error, an older failure's details no longer match and the result is empty.
std::string RunController::runErrorDetails() const {
    const auto& [sentence, details] = live_.failedDetails;
    return live_.runError && *live_.runError == sentence ? details : std::string();
}

// runProblem holds a value even when nothing went wrong, so the error is tested first.
std::optional<std::string> RunController::runErrorAlone() const {
    if (!live_.runError) return std::nullopt;
    if (live_.runProblem == RunProblem::unreadableResults) return std::string(title(RunProblem::unreadableResults));
    return live_.runError;
}

void RunController::setPhase(RunPhase phase) {
    const Live before = live_;
    live_.phase = std::move(phase);
    publish(before);
}

// Call it once all fields of a change are set, so a slot that reads a second field sees its new
// value. ending and failedDetails are not compared: a new ending is announced by runChanged or
// endingTold.
void RunController::publish(const Live& before) {
    if (before.isRunning != live_.isRunning) emit isRunningChanged();
    if (before.phase != live_.phase) emit phaseChanged();
    if (before.finishedCount != live_.finishedCount) emit finishedCountChanged();
    if (before.targetCount != live_.targetCount) emit targetCountChanged();
    if (before.currentCell != live_.currentCell) emit currentCellChanged();
    if (before.currentActivity != live_.currentActivity) emit currentActivityChanged();
    if (before.currentDevice != live_.currentDevice) emit currentDeviceChanged();
    if (before.runError != live_.runError) emit runErrorChanged();
    if (before.runProblem != live_.runProblem) emit runProblemChanged();
    if (before.recordsRevision != live_.recordsRevision) emit recordsRevisionChanged();
    if (before.reward != live_.reward) emit rewardChanged();
    if (before.capturedElsewhere != live_.capturedElsewhere) emit capturedElsewhereChanged();
}

void RunController::setCapturedElsewhere(bool elsewhere) {
    const Live before = live_;
    live_.capturedElsewhere = elsewhere;
    publish(before);
}

// The set drops repeats and sorts: cells on devices b, a, b ask for a, then b. A key the project
// doesn't define is passed over without an error.
std::vector<DeviceSlot> RunController::slotsToClaim(const std::vector<Cell>& cells, const Project& project) const {
    std::set<std::string> keys;
    for (const Cell& cell : cells) keys.insert(cell.deviceKey);
    std::vector<DeviceSlot> wanted;
    for (const std::string& key : keys)
        if (const auto slot = project.devices.find(key); slot != project.devices.end()) wanted.push_back(slot->second);
    return wanted;
}

void RunController::run(const std::string& set, const std::vector<Cell>& cells, const ProjectBundle& bundle,
                        Completion completion, const MakeRunner& makeRunner) {
    MatrixFilter filter;
    for (const Cell& cell : cells) filter.cellIDs.insert(cell.id());
    // Capturing by reference is enough here, since runEngine calls this before it returns. The
    // inner function runs later on the engine's thread and therefore owns its copies.
    runEngine(set, cells, bundle, std::move(completion), [&](Sink sink) -> Engine {
        auto runner = std::make_shared<CaptureRunner>(makeRunner(bundle, std::move(sink)));
        return [runner, set, filter](const Cancellation& cancellation) { runner->run(set, filter, cancellation); };
    });
}

CaptureRunner RunController::defaultRunner(const ProjectBundle& bundle, Sink sink) {
    auto processes = std::make_shared<SystemProcessRunner>();
    processes->terminationGrace = std::chrono::milliseconds(500);
    // A tool still waited for says so in the run's log.
    processes->onWaiting = [sink](const std::string& line) {
        sink(Update::log(line, QDateTime::currentDateTimeUtc()));
    };
    CaptureRunner runner(bundle, Simctl(processes), nullptr,
                         [sink](const std::string& line) { sink(Update::log(line, QDateTime::currentDateTimeUtc())); });
    // Universal time: reading the local zone costs a file lookup per call, and
    // the log shows times in local time anyway.
    runner.onEvent = [sink](const RunEvent& event) { sink(Update::event(event, QDateTime::currentDateTimeUtc())); };
    runner.keepsMacAwake = false;
    // The setting says whether to keep simulators, the runner's flag whether to shut them down,
    // hence the negation. It is read once per runner.
    runner.shutsDownWhatItBoots = !AppSettings(UserDefaults::standard()).keepsSimulatorsBooted();
    runner.clockLibraryCache = DevelopmentHooks::clockCache();
    return runner;
}

// A call that is ignored or refused never reaches `completion`; only endRun calls it, for a run
// that started.
void RunController::runEngine(const std::string& set, const std::vector<Cell>& cells, const ProjectBundle& bundle,
                              Completion completion, const MakeEngine& makeEngine) {
    if (live_.isRunning || cells.empty()) return;
    const Live before = live_;
    live_.reward.reset();
    heldReward_.reset();
    // The last run's ending may still be waiting for its check; it is told unchecked now, before
    // live_.ending is cleared below.
    tellEnding(false);

    const Project& project = bundle.project;
    outputRoot_ = bundle.outputRoot();
    std::vector<DeviceSlot> wanted = slotsToClaim(cells, project);
    // Claimed before the last run's state is cleared, so a refusal leaves its phase, counts and
    // cells as they were.
    if (const std::optional<std::string> holder = claims_.claim(wanted, set + " is running")) {
        live_.runError = "A simulator this needs is in use: " + *holder + ".";
        live_.runProblem = RunProblem::didNotStart;
        publish(before);
        return;
    }
    forgetCheck();

    claimed_ = std::move(wanted);
    live_.isRunning = true;
    heldLoad_.reset();
    live_.runError.reset();
    // Only a default: it means something once runError is set, and endRun ignores it otherwise.
    live_.runProblem = RunProblem::stoppedEarly;

    set_ = set;
    slots_ = project.devices;
    appName_ = project.app.displayName();
    appBundleID_ = project.app.bundleID;

    runLog_ = RunLog(clock());
    live_.phase = RunPhase{RunPhase::Booting{}};
    live_.ending.reset();
    finishedIDs_.clear();
    seenThisRun_.clear();

    std::vector<std::string> frameNames;
    if (const auto found = project.sets.find(set); found != project.sets.end()) frameNames = found->second.frameNames();
    try {
        // Asks with an unnarrowed filter, so the ending can cover cells beyond this run's targets.
        // If the project can't list them, the targets stand in.
        runCells_ = readingOrder(project.cells(set, MatrixFilter{}), frameNames);
    } catch (const std::exception&) {
        runCells_ = readingOrder(cells, frameNames);
    }

    live_.finishedCount = 0;
    capturedCount_ = 0;
    unwrittenCount_ = 0;
    live_.targetCount = static_cast<int>(cells.size());
    targetIDs_.clear();
    targetBoxes_.clear();
    for (const Cell& cell : cells) {
        std::string id = cell.id();
        targetBoxes_.insert(&box(id));
        targetIDs_.insert(std::move(id));
    }
    live_.currentCell.reset();
    live_.currentActivity.reset();
    startedAt_ = clock();

    for (const Cell& cell : cells) {
        CellBox& queued = box(cell.id());
        const CellState& state = queued.state();
        // A cell already plainly queued is left alone, which spares its observers a needless
        // change.
        if (state.result == CellState::Status::queued && !state.running && !state.landingFrame) continue;
        // The record is kept on purpose: endRun uses it to restore the earlier result of a cell
        // the run never got to.
        queued.modify([](CellState& changed) {
            changed.result = CellState::Status::queued;
            changed.running.reset();
            changed.landingFrame.reset();
        });
    }
    completion_ = std::move(completion);
    updateStanding();
    // Signals go out only now, with the targets, boxes and standing in place. The log is not part
    // of Live and needs its own signal.
    publish(before);
    emit runLogChanged();
    emit runStarted();

    // A new task for each run, because a stop source that was once asked to stop cannot be reset.
    task_ = std::make_shared<EngineTask>();
    Engine engine;
    try {
        // The sink owns the inbox and not the controller, so a late call to it still has somewhere
        // to write.
        engine = makeEngine([inbox = task_->inbox](Update update) { inbox->append(std::move(update)); });
    } catch (...) {
        // A failure to build the engine is rethrown on the thread, so it reaches engineReturned
        // the same way as a failure during the run.
        engine = [error = std::current_exception()](const Cancellation&) { std::rethrow_exception(error); };
    }
    ticker_->start(tick);
    task_->thread = std::thread([this, task = task_, engine = std::move(engine)] {
        std::exception_ptr error;
        {
            EngineRuns::Entry entry;
            // An exception leaving a std::thread would terminate the process, so it is carried
            // over as a pointer.
            try {
                engine(Cancellation(task->stop.get_token()));
            } catch (...) {
                error = std::current_exception();
            }
        }
        // Queued, so engineReturned runs on the controller's thread, where it may join this one.
        QMetaObject::invokeMethod(
            this, [this, error] { engineReturned(error); }, Qt::QueuedConnection);
    });
}

void RunController::engineReturned(std::exception_ptr error) {
    if (task_->thread.joinable()) task_->thread.join();
    if (error) {
        // The order matters: filesystem_error is a system_error, which is a std::exception, so the
        // narrower types come first. Each outcome is appended to the inbox and so lands after the
        // engine's own last updates. Cancelling is logged, not reported as a failure.
        try {
            std::rethrow_exception(error);
        } catch (const Cancelled&) {
            task_->inbox->append(Update::log("Cancelled.", clock()));
        } catch (const std::filesystem::filesystem_error& failure) {
            task_->inbox->append(Update::failed(fileErrorSentence(failure), clock()));
        } catch (const std::system_error& failure) {
            // A lock or record file the system refused: said in words, its path kept for the details.
            FailedSave said = failedRunFile(failure, outputRoot_.value_or(std::filesystem::path()));
            task_->inbox->append(Update::failed(std::move(said.sentence), clock(), std::move(said.details)));
        } catch (const std::exception& failure) {
            task_->inbox->append(Update::failed(failure.what(), clock()));
        } catch (...) {
            task_->inbox->append(Update::failed("The capture run stopped with an unknown error.", clock()));
        }
    }
    ticker_->stop();
    // The last updates have to be applied before endRun reads the counts and the error.
    drain();
    endRun();
}

void RunController::drain() {
    if (!task_) return;
    RunUpdates updates = task_->inbox->takeAll();
    if (updates.empty()) return;
    applyBatch(updates);
    task_->inbox->recycle(std::move(updates));
}

void RunController::endRun() {
    const Live before = live_;
    if (runLog_.open()) {
        runLog_.closeUnfinished();
        emit runLogChanged();
    }
    // Cells the run left queued or running fall back to the result of their stored record, or to
    // the blank state without one.
    for (auto& [id, cellBox] : boxes_) {
        const CellState::Status status = cellBox->state().status();
        if (status != CellState::Status::queued && status != CellState::Status::running) continue;
        cellBox->modify([](CellState& state) {
            // Moved out first, since the blank state assigned next would wipe it.
            std::optional<CellRecord> record = std::move(state.record);
            state = CellState();
            if (record) state.result = CellState::resultOf(record->status);
            state.record = std::move(record);
        });
    }

    // Whole seconds, cut off: 61,900 ms gives 61.
    const int seconds = static_cast<int>(startedAt_.msecsTo(clock()) / 1000);
    // Stopped needs both a cancel and cells left over. Cancelled at 3 of 5 finished it reads
    // Stopped; cancelled after the fifth it reads Finished.
    if (live_.phase.is<RunPhase::Stopping>() && live_.finishedCount < live_.targetCount)
        live_.phase = RunPhase{RunPhase::Stopped{capturedCount_, live_.targetCount}};
    else
        live_.phase = RunPhase{RunPhase::Finished{capturedCount_, live_.targetCount, seconds, unwrittenCount_}};
    const std::optional<RunProblem> problem =
        live_.runError ? std::optional<RunProblem>(live_.runProblem) : std::nullopt;

    CellStates states;
    states.reserve(runCells_.size());
    for (const Cell& cell : runCells_) {
        std::string id = cell.id();
        CellState state = withoutPictures(box(id).state());
        states.emplace_back(std::move(id), std::move(state));
    }
    // Everything is captured by value, because the ending may be rebuilt seconds later, when
    // setPhase may have already turned the phase to idle.
    auto make = [set = set_, phase = live_.phase, problem, captured = capturedCount_, target = live_.targetCount,
                 seconds](const CellStates& cellStates) {
        return RunEnding(set, phase, problem, cellStates, captured, target, seconds);
    };
    live_.ending = make(states);
    noteUnreviewed();

    live_.isRunning = false;
    // Released before any listener hears that the run is over.
    claims_.release(claimed_);
    claimed_.clear();
    live_.currentDevice.reset();
    live_.currentCell.reset();
    live_.currentActivity.reset();
    updateStanding();
    publish(before);
    emit runChanged();

    // Held before onFinished, so a settle that follows from it finds an ending to tell.
    holdEnding(std::move(states), std::move(make));
    if (onFinished) onFinished();
    // Taken out of the member first: a completion that starts the next run fills completion_ again
    // while it is still executing.
    if (Completion completion = std::move(completion_)) completion(capturedCount_);
}

void RunController::holdEnding(CellStates states, std::function<RunEnding(const CellStates&)> make) {
    // An ending still held is replaced without being told; runEngine normally tells it before a
    // new run begins.
    if (heldEnding_) {
        heldEnding_->timeout->stop();
        heldEnding_->timeout.release()->deleteLater();
    }
    auto timeout = std::make_unique<QTimer>();
    timeout->setSingleShot(true);
    connect(timeout.get(), &QTimer::timeout, this, [this] { tellEnding(false); });
    timeout->start(checkWait);
    // Whether the application is in front is noted now, at the run's end, not when the ending is
    // told.
    heldEnding_ = HeldEnding{std::move(make), std::move(states), isAppActive(), std::move(timeout)};
}

void RunController::tellEnding(bool checked) {
    if (!heldEnding_) return;
    // Emptied before anything is emitted, so the check and the timeout cannot both tell the same
    // ending, and a nested call returns at once.
    HeldEnding held = std::move(*heldEnding_);
    heldEnding_.reset();
    // It may be the timer whose timeout is being delivered now.
    held.timeout->stop();
    held.timeout.release()->deleteLater();
    if (checked) {
        const Live before = live_;
        // Worked out from the states saved when the run ended, not from what the boxes hold by
        // now. Unchecked, the ending endRun made is told as it is.
        live_.ending = held.make(checkedStates(held.states));
        publish(before);
    }
    if (live_.ending) emit endingTold(*live_.ending, held.inFront);
}

void RunController::settle(bool checked) {
    tellEnding(checked);
    if (!heldReward_) return;
    std::optional<RunReward> offered = std::move(heldReward_);
    // Moving from an optional leaves it engaged, so it is reset explicitly. The reward gets this
    // one chance: a failed check or a capture that needs review drops it for good.
    heldReward_.reset();
    if (checked && needsReviewCount() == 0) {
        const Live before = live_;
        live_.reward = std::move(offered);
        publish(before);
    }
}

void RunController::dismissReward() {
    // Clears the held one too, or a later settle would bring the dismissed reward back.
    heldReward_.reset();
    const Live before = live_;
    live_.reward.reset();
    publish(before);
}

void RunController::cancel() {
    endPreflight();
    if (!live_.isRunning) return;
    const Live before = live_;
    // endRun looks for this phase to tell a stopped run from a finished one.
    live_.phase = RunPhase{RunPhase::Stopping{}};
    publish(before);
    // Only a request: the run stays marked as running until the engine gives up and engineReturned
    // ends it.
    task_->stop.request_stop();
}

// Gives each cell a (row, column) key and sorts by it. With frames home, list and variants A, B,
// the cells list/B, home/B, home/A get (1,1), (0,1), (0,0) and come out as home/A, home/B, list/B.
std::vector<Cell> RunController::readingOrder(const std::vector<Cell>& cells, const std::vector<std::string>& frames) {
    std::unordered_map<Variant, std::size_t, Variant::Hash> columns;
    const std::vector<Variant> ordered = Variant::ordered(cells);
    for (std::size_t column = 0; column < ordered.size(); ++column) columns.emplace(ordered[column], column);
    std::map<std::string, std::size_t> rows;
    // emplace keeps the first entry, so a frame named twice stays at its earlier row.
    for (std::size_t row = 0; row < frames.size(); ++row) rows.emplace(frames[row], row);

    struct Key {
        std::size_t row;
        std::size_t column;
    };
    std::vector<Key> keys;
    keys.reserve(cells.size());
    for (const Cell& cell : cells) {
        const auto row = rows.find(cell.frame.name);
        // A frame missing from `frames` gets the row after the last: with 4 frames, rows 0 to 3
        // are taken and it goes to 4.
        keys.push_back({row == rows.end() ? frames.size() : row->second, columns.at(Variant::of(cell))});
    }
    // Sorts indices instead of whole cells, and stably, so cells with equal keys keep the order
    // they came in.
    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::tie(keys[a].row, keys[a].column) < std::tie(keys[b].row, keys[b].column);
    });
    std::vector<Cell> sorted;
    sorted.reserve(cells.size());
    for (std::size_t index : order) sorted.push_back(cells[index]);
    return sorted;
}

}  // namespace veltrix::ui
