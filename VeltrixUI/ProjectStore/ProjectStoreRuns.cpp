// The runs of the project's capture sets: one controller and one manifest
// watcher per set, the setup check before a run, and what follows a run.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectStore/ProjectStoreFaces.h"

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/RunPreparation.h"
#include "VeltrixKit/Capture/SetClaim.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/ProjectFolderGone.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixPlatform/UsageReporter.h"
#include "VeltrixUI/ProjectStore/PreflightIgnoreEdits.h"
#include "VeltrixUI/RunControl/LeaseWatcher.h"
#include "VeltrixUI/RunControl/ManifestWatcher.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/Support/Observed.h"

#include <QDir>

#include <algorithm>
#include <system_error>
#include <utility>

namespace veltrix::ui {

namespace fs = std::filesystem;

// Finds the set's controller or makes it: load the captures, wire the signals, store it, then
// watch the disk. The map owns it through a unique_ptr, so the returned reference survives other
// sets being added.
RunController& ProjectStore::runController(const std::string& set) {
    if (auto found = runs_.find(set); found != runs_.end()) return *found->second;
    auto made = std::make_unique<RunController>(claims_);
    RunController& controller = *made;
    // Where the folder has gone its captures load once it is back.
    const std::optional<ProjectBundle> current = isFolderLoaded() ? bundle() : std::nullopt;
    // Taken before reading, so a write meanwhile makes the watcher's first call.
    std::optional<ManifestWatcher::Stamp> read;
    if (current) read = ManifestWatcher::stampOf(manifestOf(set, *current));
    if (current) controller.load(set, *current, pending_);
    // Needs the project alone and no folder, so it runs even when there was no bundle to load
    // from.
    if (working_.project) controller.refreshOutOfDate(set, *working_.project, facts_, controller.clock());
    if (current) controller.refreshProblems(set, *current);
    // The pointers are guarded because the store or the controller may be gone when the run ends.
    // The reward comes first, so it is worked out before followProjectFile can put another project
    // in place.
    controller.onFinished = [store = QPointer(this), run = QPointer(&controller), set] {
        if (store && run) store->offerReward(*run, set);
        if (store) store->refreshOutOfDate();
        if (store) store->refreshEnvironment();
        // Another program's project.json written during the run is taken now.
        if (store) store->followProjectFile();
    };
    // Tracking starts after the load, so attention_ first meets the controller with its captures
    // already in.
    if (attention_) attention_->track(controller, folder_, set);
    for (auto changed : {&RunController::isRunningChanged, &RunController::phaseChanged})
        connect(&controller, changed, this, [this] {
            assign(&faces_->runs.events(), wasAnyRunActive_, isAnyRunActive(), &RunsEvents::isAnyRunActiveChanged);
        });
    // The run's own lease is let go before it ends here: read at once, the set is free.
    connect(&controller, &RunController::isRunningChanged, this, [this, set] { leaseChanged(set, true); });
    // Moving the unique_ptr leaves the controller where it is, so the reference taken above stays
    // good. This has to precede watchManifest, which ends in leaseChanged, and that does nothing
    // for a set without an entry here.
    runs_.emplace(set, std::move(made));
    watchManifest(set, read);
    return controller;
}

// Active means running or still in the setup check. The sets are asked before the test, and null
// means that nothing is active. beginRun, beginTest and startRun all refuse while this finds one,
// which keeps the store to one run at a time.
RunController* ProjectStore::activeRun() const {
    const auto active = [](const RunController& controller) {
        return controller.isRunning() || controller.phase().is<RunPhase::Preflight>();
    };
    for (const auto& [set, controller] : runs_)
        if (active(*controller)) return controller.get();
    // testRun_ is used without a null check, so it has to exist before the first question about
    // activity.
    return active(*testRun_) ? testRun_.get() : nullptr;
}

bool ProjectStore::isAnyRunActive() const { return activeRun() != nullptr; }

// Narrower than isAnyRunActive: a run that has passed its check and is capturing does not count.
bool ProjectStore::isPreflighting() const {
    for (const auto& [set, controller] : runs_)
        if (controller->phase().is<RunPhase::Preflight>()) return true;
    return testRun_->phase().is<RunPhase::Preflight>();
}

// Looks the set up without making a controller. A test of a cell in this set runs on testRun_, so
// it does not make the set's own run active.
bool ProjectStore::isActiveRun(const std::string& set) const {
    const auto found = runs_.find(set);
    return found != runs_.end() && found->second.get() == activeRun();
}

// Not const, since the first question about a set makes its controller and loads its captures.
int ProjectStore::capturedCount(const std::string& set) { return runController(set).standing().counts.captured; }

// Every controller gets the call, not just the active one, and the test's is last because it is
// not in runs_.
void ProjectStore::stopAllRuns() {
    for (const auto& [set, controller] : runs_) controller->cancel();
    testRun_->cancel();
}

// Counts a piece of work until the returned handle is let go. The handle owns no object: a
// shared_ptr made from null with a deleter still calls that deleter when its last copy goes. It
// therefore compares equal to null, so do not test it to learn whether the work was counted.
std::shared_ptr<void> ProjectStore::beginEngineWork(EngineWork kind, std::function<void()> stop) {
    // Ids go up and are not handed out again, so a handle released late cannot erase a newer
    // entry.
    const int id = nextWork_++;
    engineWork_.emplace(id, CountedWork{kind, std::move(stop)});
    // A handle may outlive the store, and then there is no count left to take down.
    return std::shared_ptr<void>(nullptr, [store = QPointer(this), id](void*) {
        if (store) store->engineWork_.erase(id);
    });
}

bool ProjectStore::isEngineWorking(EngineWork kind) const {
    return std::any_of(engineWork_.begin(), engineWork_.end(),
                       [kind](const auto& counted) { return counted.second.kind == kind; });
}

void ProjectStore::stopEngineWork() {
    // A stop may end its work, and its count, at once.
    std::vector<std::function<void()>> stops;
    // Erasing an entry while walking the map would invalidate the iterator in use, so the
    // functions are copied first and called after the walk.
    for (const auto& [id, counted] : engineWork_) stops.push_back(counted.stop);
    // Work may be counted with no way to stop it. Calling an empty std::function would throw.
    for (const auto& stop : stops)
        if (stop) stop();
}

// Starts the setup check for the given cells, or quietly does nothing. The capture itself begins
// in beginOn, once the check comes back ready.
void ProjectStore::beginRun(const std::string& set, const std::vector<Cell>& cells) {
    if (isAnyRunActive() || recorder_) return;
    const std::optional<ProjectBundle> current = bundle();
    if (!current || cells.empty()) return;
    // The window shows why; here the run is only refused. The lease is read
    // again, so a run begun elsewhere just now is not raced.
    if (!checkFolder()) return;
    leaseChanged(set, true);
    if (runRefusal(set) || renameBlocksRun(set)) return;
    beginOn(runController(set), set, cells, *current);
}

// With flow "Login", steps 3 and of 5 this reads "Test of Login up to step 3 of 5".
std::string FlowTest::title() const {
    return "Test of " + flow + " up to step " + std::to_string(steps) + " of " + std::to_string(of);
}

// Runs one cell with a project that need not be the saved one, writing into a scratch folder.
// Unlike beginRun it does not ask runRefusal, since the set's own output folder is not its target.
void ProjectStore::beginTest(FlowTest test, Project trying) {
    if (isAnyRunActive() || recorder_) return;
    const std::optional<ProjectBundle> current = bundle();
    if (!current || !checkFolder() || renameBlocksRun(test.cell.setName)) return;
    // The last test's capture goes with it: a test keeps nothing.
    auto scratch = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/veltrix-test-XXXXXX");
    // Checked before testFolder_ is replaced, so a failure here leaves the last test and its
    // picture in place. The assignment below destroys the old QTemporaryDir, which removes its
    // folder.
    if (!scratch->isValid()) return;
    testFolder_ = std::move(scratch);
    // This path is also the mark of a test: isTest compares a bundle's output root with it, and
    // startRun picks its controller by the answer.
    trying.output = testFolder_->path().toStdString();
    // The set's name and the cell are copied out before the test is moved into lastTest_.
    const std::string set = test.cell.setName;
    const std::vector<Cell> cells{test.cell};
    lastTest_ = std::move(test);
    // The root stays the real project's; the output alone is redirected.
    beginOn(*testRun_, set, cells, ProjectBundle{current->root, std::move(trying)});
}

std::optional<fs::path> ProjectStore::testOutput() const {
    if (!testFolder_) return std::nullopt;
    return fs::path(testFolder_->path().toStdString());
}

// Told by the output folder, so no flag has to travel with the bundle through the check and the
// checklist. Before the first test there is no such folder and the answer is false.
bool ProjectStore::isTest(const ProjectBundle& bundle) const {
    const auto output = testOutput();
    return output && bundle.outputRoot() == *output;
}

// The picture to show for the last test: its first output, or else the screenshot taken on
// failure. Empty before a test, while its cell has no record, and when the record names neither.
// Both paths go through pathBelow against the scratch folder.
std::optional<fs::path> ProjectStore::testPicture() const {
    const auto output = testOutput();
    if (!lastTest_ || !output) return std::nullopt;
    const std::optional<CellRecord>& record = testRun_->box(lastTest_->cell.id()).state().record;
    if (!record) return std::nullopt;
    if (!record->outputs.empty()) return pathBelow(*output, record->outputs.front().path);
    if (record->failureScreenshot) return pathBelow(*output, *record->failureScreenshot);
    return std::nullopt;
}

// Checks the setup, then either starts the run or opens the checklist. The check works on copies
// of the project and cells, so edits made meanwhile do not reach it, and the run later uses the
// same bundle that was checked. Without makeSetupModel a failed check leaves just its stored
// report.
void ProjectStore::beginOn(RunController& controller, const std::string& set, const std::vector<Cell>& cells,
                           ProjectBundle runBundle) {
    controller.beginPreflight();
    preflightTask_.start(
        [checker = setupChecker, project = runBundle.project, cells](const Cancellation& cancellation) {
            return RunPreparation::checkSetup(checker, project, cells, cancellation);
        },
        [this, run = QPointer(&controller), runBundle, cells, set](RunPreparation::CheckedSetup checked) {
            // A stop meanwhile wins: its check's report is dropped.
            if (!run || !run->phase().is<RunPhase::Preflight>()) return;
            // Has to come before startRun, which refuses while any run is active, and a controller
            // in preflight counts as active.
            run->endPreflight();
            // Two reports come back: the scoped one decides whether these cells may start, the
            // whole one is kept by the store.
            SetupReport scoped = std::move(checked.scoped);
            storeSetupReport(std::move(checked.whole));
            if (scoped.isReady()) {
                startRun(set, cells, runBundle);
                return;
            }
            // The checklist says what is in the way and starts the run once nothing is.
            if (makeSetupModel)
                setSheet(ProjectSheet{
                    ProjectSheet::Setup{makeSetupModel({set, cells, std::move(scoped), true, runBundle, false})}});
        });
}

// Starts capturing without a setup check of its own. Beginning here again with the guards matters
// because time has passed since beginRun asked them: the folder may have gone or another run may
// have started.
void ProjectStore::startRun(const std::string& set, const std::vector<Cell>& cells,
                            const std::optional<ProjectBundle>& bundle) {
    const std::optional<ProjectBundle> runBundle = bundle ? bundle : this->bundle();
    if (!runBundle || cells.empty() || isAnyRunActive() || !checkFolder()) return;
    const bool testing = isTest(*runBundle);
    RunController& controller = testing ? *testRun_ : runController(set);
    // The bundle is copied into the callback, so the usage event describes what was run even if
    // the project was edited since. A run that captured nothing reports nothing.
    controller.run(
        set, cells, *runBundle,
        [store = QPointer(this), reported = *runBundle](int captured) {
            if (captured > 0 && store && store->usage)
                store->usage->report(ProductEvent::ownAppCaptureCompleted, reported);
        },
        makeRunner);
    // What the test's log shows is a test's, kept nowhere.
    if (testing && lastTest_)
        controller.apply(RunUpdate::log("\u2022 " + lastTest_->title() +
                                            ": its screen is shown, not kept, and the set's captures stay as they are.",
                                        QDateTime::currentDateTime()));
}

// Prepares the reward shown after a run whose ending is all green. Any other ending, or no project
// to read, leaves the controller without a new one.
void ProjectStore::offerReward(RunController& controller, const std::string& set) {
    const std::optional<RunEnding>& ending = controller.ending();
    if (!ending || !std::holds_alternative<RunEnding::AllGreen>(ending->outcome)) return;
    const std::optional<ProjectBundle> current = bundle();
    if (!current) return;
    std::vector<Cell> all;
    try {
        all = current->project.cells(set, MatrixFilter{});
    } catch (const std::exception&) {
        // A set whose cells cannot be worked out gets no reward; the end of the run goes on as
        // usual.
        return;
    }
    // Filtering the full list keeps the project's cell order and drops finished cells it no longer
    // has. With 12 cells in the set and 4 finished, the reward gets 12 as its total and those 4 as
    // the ones that ran.
    std::vector<Cell> ran;
    for (const Cell& cell : all)
        if (controller.finishedIDs().contains(cell.id())) ran.push_back(cell);

    // Found by way of the set's profile and that profile's status bar. It stays empty if any link
    // of that chain is missing.
    std::optional<std::string> statusBarTime;
    const CaptureSet& captureSet = current->project.sets.at(set);
    if (captureSet.profile)
        if (auto profile = current->project.profiles.find(*captureSet.profile);
            profile != current->project.profiles.end() && profile->second.statusBar)
            statusBarTime = profile->second.statusBar->time;

    const fs::path output = current->outputRoot();
    RunReward reward(static_cast<int>(all.size()), ran, ending->seconds, statusBarTime, listing(set),
                     [&](const Cell& cell) -> std::optional<fs::path> {
                         const std::optional<CellRecord>& record = controller.box(cell.id()).state().record;
                         if (!record || record->outputs.empty()) return std::nullopt;
                         // A stored path counts only inside the output folder.
                         return pathBelow(output, record->outputs.front().path);
                     });
    controller.holdReward(std::move(reward));
}

// If "Phones" was renamed to "Handsets" and not yet saved, asking for "Handsets" gives the
// manifest path of "Phones".
fs::path ProjectStore::manifestOf(const std::string& set, const ProjectBundle& current) const {
    // Until a rename is saved the captures, and the manifest, carry the old name.
    return RunManifest::file(current.outputRoot(), pending_.savedName(set));
}

// Makes sure the set's manifest and lease are watched at their present place. It is safe to
// repeat: with the path unchanged the two watchers are merely revalidated, and with a new output
// folder or saved name they are replaced.
void ProjectStore::watchManifest(const std::string& set, const std::optional<ManifestWatcher::Stamp>& read) {
    const std::optional<ProjectBundle> current = bundle();
    if (!current) return;
    const fs::path manifest = manifestOf(set, *current);
    if (auto found = watchers_.find(set); found != watchers_.end() && found->second.manifest == manifest) {
        found->second.watcher->revalidate();
        found->second.lease->revalidate();
        return;
    }
    auto watcher = std::make_unique<ManifestWatcher>(manifest, [store = QPointer(this), set] {
        if (store) store->manifestChanged(set);
    });
    if (read) watcher->readAt(*read);
    // The lease, like the manifest, carries the name on disk until a rename is saved.
    auto lease =
        std::make_unique<LeaseWatcher>(current->outputRoot(), pending_.savedName(set), [store = QPointer(this), set] {
            if (store) store->leaseChanged(set, false);
        });
    // Assigning over an old entry destroys the watchers of the former path. The entry must be in
    // place before leaseChanged, which looks it up.
    watchers_[set] = Watch{manifest, std::move(watcher), std::move(lease)};
    leaseChanged(set, false);
}

// Works out whether another run holds the set. With readAgain the lease is read from disk first;
// without it the watcher's present knowledge is used. A held lease marks the set as captured
// elsewhere while this window is idle, but not while its own run is going.
void ProjectStore::leaseChanged(const std::string& set, bool readAgain) {
    const auto run = runs_.find(set);
    const auto watch = watchers_.find(set);
    if (run == runs_.end() || watch == watchers_.end()) return;
    if (readAgain) watch->second.lease->refresh();
    // The lease of this window's own run is no other run's.
    run->second->setCapturedElsewhere(watch->second.lease->holder() && !run->second->isRunning());
}

// The missing folder is named first, as it stops every set. A set with no controller yet has no
// lease knowledge here and gives no refusal on that ground.
std::optional<std::string> ProjectStore::runRefusal(const std::string& setName) const {
    if (folderGone_) return ProjectFolderGone::sentence(folder_);
    const auto run = runs_.find(setName);
    if (run != runs_.end() && run->second->isCapturedElsewhere())
        return SetBeingCaptured::sentence(Bidi::isolated(setName));
    return std::nullopt;
}

void ProjectStore::manifestChanged(const std::string& set) {
    const std::optional<ProjectBundle> current = bundle();
    const auto found = runs_.find(set);
    if (!current || found == runs_.end()) return;
    // A run of this window updates its own cells.
    if (found->second->isRunning()) return;
    // Nothing there to read: the captures stay as they were shown.
    if (!checkFolder()) return;
    // The load comes before the out-of-date check, which judges the captures just read.
    found->second->load(set, *current, pending_);
    refreshOutOfDate(set);
    // While a run is active this is left out; the end of a set's run refreshes the environment
    // through onFinished.
    if (!isAnyRunActive()) refreshEnvironment();
}

void ProjectStore::refreshOutOfDate() {
    // No controller, no copy of the project to hand one.
    if (!working_.project || runs_.empty()) return;
    // bundle() returns by value, so one copy is made for the whole loop instead of one for each
    // set.
    const std::optional<ProjectBundle> current = bundle();
    for (const auto& [set, controller] : runs_) refreshOutOfDate(set, *controller, current);
}

void ProjectStore::refreshOutOfDate(const std::string& set) {
    const auto found = runs_.find(set);
    if (working_.project && found != runs_.end()) refreshOutOfDate(set, *found->second, bundle());
}

// The shared step behind the other overloads. The caller must have made sure there is a project,
// as it is used here unchecked.
void ProjectStore::refreshOutOfDate(const std::string& set, RunController& controller,
                                    const std::optional<ProjectBundle>& current) {
    // A controller can outlast its set, for example after the set is deleted and before an undo.
    if (!working_.project->sets.contains(set)) return;
    controller.refreshOutOfDate(set, *working_.project, facts_, controller.clock());
    if (current) controller.refreshProblems(set, *current);
}

namespace {

// The keys whose entries differ, walking both maps side by side.
template <class Map>
std::set<std::string> changedKeys(const Map& before, const Map& after) {
    // Works because both maps are sorted by the same key order. From {a:1, b:2, d:4} to {a:1, b:3,
    // c:5}: a is equal, b differs, c is new, d is gone, so the result is {b, c, d}.
    std::set<std::string> keys;
    auto b = before.begin();
    auto a = after.begin();
    while (b != before.end() || a != after.end()) {
        // The end tests come first so that neither iterator is read past its map. If one map has
        // run out, the loop condition guarantees that the other has not.
        if (a == after.end() || (b != before.end() && b->first < a->first)) {
            keys.insert((b++)->first);
        } else if (b == before.end() || a->first < b->first) {
            keys.insert((a++)->first);
        } else {
            if (!(b->second == a->second)) keys.insert(b->first);
            ++b;
            ++a;
        }
    }
    return keys;
}

}  // namespace

// Which sets an edit can have made out of date. Nullopt means all of them and an empty set means
// none; the overload of refreshOutOfDate that takes this answer relies on the difference.
std::optional<std::set<std::string>> ProjectStore::touchedSets(const std::optional<Project>& before) const {
    if (!working_.project || runs_.empty()) return std::set<std::string>{};
    const Project& after = *working_.project;
    // The app, the device slots, the output folder, the preflight settings:
    // what every set reads.
    if (!before || before->schemaVersion != after.schemaVersion || !(before->app == after.app) ||
        before->devices != after.devices || !(before->settle == after.settle) || before->output != after.output ||
        before->preflight != after.preflight || before->links != after.links)
        return std::nullopt;
    const std::set<std::string> sets = changedKeys(before->sets, after.sets);
    const std::set<std::string> flows = changedKeys(before->flows, after.flows);
    const std::set<std::string> profiles = changedKeys(before->profiles, after.profiles);
    const std::set<std::string> states = changedKeys(before->states, after.states);
    // A set can be touched without being edited itself. If the flow "login" changes, a set with a
    // frame using "login" counts and one without does not.
    const auto uses = [&](const CaptureSet& set) {
        if (set.profile && profiles.contains(*set.profile)) return true;
        return std::ranges::any_of(set.frames, [&](const Frame& frame) {
            return flows.contains(frame.flow) || (frame.state && states.contains(*frame.state));
        });
    };
    std::set<std::string> touched;
    // Walks the controllers, not the project's sets: a set nobody has opened has nothing to
    // refresh, and a deleted one is skipped.
    for (const auto& [set, controller] : runs_) {
        const auto found = after.sets.find(set);
        if (found != after.sets.end() && (sets.contains(set) || uses(found->second))) touched.insert(set);
    }
    return touched;
}

void ProjectStore::refreshOutOfDate(const std::optional<std::set<std::string>>& only) {
    if (!only) return refreshOutOfDate();
    if (!working_.project || only->empty()) return;
    const std::optional<ProjectBundle> current = bundle();
    for (const std::string& set : *only)
        if (const auto found = runs_.find(set); found != runs_.end()) refreshOutOfDate(set, *found->second, current);
}

// Removes the clock note both from the output folder and from the store. The error_code form of
// remove does not throw, and a file that is already gone is no error.
void ProjectStore::tryClockAgain() {
    const std::optional<ProjectBundle> current = bundle();
    if (!current) return;
    std::error_code ignored;
    fs::remove(ClockNote::file(current->outputRoot()), ignored);
    assign(&faces_->runs.events(), clockNote_, std::nullopt, &RunsEvents::clockNoteChanged);
}

// An empty result from the edit means there is nothing to change, and the project is left alone.
// The set's name is empty for a problem that belongs to no single set, and then no controller is
// silenced.
void ProjectStore::ignore(const PreflightProblem& problem) {
    if (!working_.project) return;
    auto changed = PreflightIgnoreEdits::ignoring(*working_.project, problem);
    if (!changed) return;
    setProject(std::move(changed));
    // The card and the grid change now, before the new check comes back.
    const std::string set = PreflightIgnoreEdits::setOf(problem);
    if (!set.empty()) runController(set).silence(problem.ignoreEntry());
}

void ProjectStore::stopIgnoring(const PreflightProblem& problem) {
    if (!working_.project) return;
    if (auto changed = PreflightIgnoreEdits::stoppingIgnoring(*working_.project, problem))
        setProject(std::move(changed));
}

}  // namespace veltrix::ui
