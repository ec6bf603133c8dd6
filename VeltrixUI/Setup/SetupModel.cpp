/*
 * Checks whether a set's cells can be captured, carries out fixes and starts the run once the
 * report is ready, if the request asked for that. Checks and fixes share one task slot, and none
 * starts while another is under way or after finish(). A fix that succeeds clears its working mark
 * and checks again; one that fails leaves an error under its check's id. A finished check lands in
 * landCheck(), which hands the full report to the runs store, keeps the narrowed one here and goes
 * on to continueIfReady().
 */
#include "VeltrixUI/Setup/SetupModel.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Simulator/Setup.h"
#include "VeltrixKit/Simulator/SimulatorLock.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/StoreRuns.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <algorithm>
#include <set>
#include <utility>

namespace veltrix::ui {

namespace {

// Kinds that stay in rows() after they pass. The others, simulators and apps among them, are
// listed only while failed or not checked.
bool listsPassed(const SetupCheck& check) {
    return std::holds_alternative<SetupCheck::Xcode>(check.kind) ||
           std::holds_alternative<SetupCheck::Runtime>(check.kind) ||
           std::holds_alternative<SetupCheck::AccessibilityReader>(check.kind);
}

// What a fix's task hands back: nothing for success, else the failure to show.
struct FixOutcome {
    std::optional<SetupModel::FixFailure> failure;
    std::string udid;  // a created simulator's
};

}  // namespace

// Both stores are held by reference and have to outlive the model.
SetupModel::SetupModel(FilesStore& files, RunsStore& runs, SetupRequest request, QObject* parent)
    : QObject(parent),
      files_(files),
      runs_(runs),
      set_(std::move(request.set)),
      cells_(std::move(request.cells)),
      runsWhenReady_(request.runsWhenReady),
      bundle_(std::move(request.bundle)),
      report_(std::move(request.report)) {
    // Read here so that installChoices() knows the project's build before a first check lands.
    if (const auto current = files_.bundle()) projectBuild_ = current->appBuild();
}

SetupModel::~SetupModel() = default;

// The returned function holds references to both stores, so it must not be called after either has
// gone.
std::function<std::shared_ptr<SetupModel>(SetupRequest)> SetupModel::factory(FilesStore& files, RunsStore& runs) {
    return [&files, &runs](SetupRequest request) {
        // Read before the request is moved into the model.
        const bool checksNow = request.checksNow;
        // Shared ownership is required: continueIfReady() and finish() lock a weak pointer to the
        // model to keep it alive.
        auto model = std::make_shared<SetupModel>(files, runs, std::move(request));
        if (checksNow) model->checkAgain();
        return model;
    };
}

// ---- Observed fields

void SetupModel::setInstallTarget(std::optional<InstallTarget> target) { installTarget_ = std::move(target); }

void SetupModel::setPickingBuild(bool picking) {
    assign(this, isPickingBuild_, picking, &SetupModel::isPickingBuildChanged);
}

void SetupModel::setSimulators(std::vector<SimulatorDevice> simulators) {
    assign(this, simulators_, std::move(simulators), &SetupModel::simulatorsChanged);
}

void SetupModel::setWorking(std::optional<std::string> working) {
    assign(this, working_, std::move(working), &SetupModel::workingChanged);
}

void SetupModel::setErrors(std::map<std::string, FixFailure> errors) {
    assign(this, errors_, std::move(errors), &SetupModel::errorsChanged);
}

// errors_ is only ever replaced whole, through setErrors(), so this edits a copy and hands it
// back. A check without an error is no problem to forget.
void SetupModel::forget(const std::string& check) {
    auto errors = errors_;
    errors.erase(check);
    setErrors(std::move(errors));
}

// ---- Checking

void SetupModel::checkAgain() {
    // The fixes use the same task slot, so a check started during one would supersede it. A fix
    // that wants a new check therefore clears working_ before it calls this.
    if (isChecking_ || working_ || isOver_) return;
    const std::optional<ProjectBundle> bundle = runBundle();
    // Leaving before isChecking_ is raised matters: no task would follow to lower it again.
    if (!bundle) return;
    assign(this, isChecking_, true, &SetupModel::isCheckingChanged);
    setErrors({});

    struct Checked {
        SetupReport report;
        std::optional<std::vector<SimulatorDevice>> simulators;
    };
    // The project is copied into both the work and the landing, so the report is narrowed against
    // the project that was checked, even if the store's has changed meanwhile.
    task_.start(
        [checker = runs_.checker(), project = bundle->project](const Cancellation& cancellation) {
            Checked checked{checker.check(project, cancellation), std::nullopt};
            // Without Xcode's own tools there is nothing to list.
            if (checker.simctl.hasDeveloperTools(cancellation)) {
                try {
                    checked.simulators = checker.simctl.availableDevices(cancellation);
                } catch (const Cancelled&) {
                    // Kept apart from the handler below, so that a cancelled listing isn't taken
                    // for a failed one.
                    throw;
                } catch (const std::exception&) {
                    // A failed listing keeps the simulators offered before.
                }
            }
            cancellation.check();
            return checked;
        },
        [this, project = bundle->project](Checked checked) {
            // finish() can come between the work and its landing; nothing may be stored or started
            // then.
            if (isOver_) return;
            landCheck(std::move(checked.report), project, std::move(checked.simulators));
        });
}

void SetupModel::landCheck(SetupReport full, const Project& project,
                           std::optional<std::vector<SimulatorDevice>> simulators) {
    // No value means the listing was not made or failed, and the old choices stay. An empty list
    // is a real answer and replaces them.
    if (simulators) setSimulators(std::move(*simulators));
    const std::optional<ProjectBundle> current = files_.bundle();
    assign(this, projectBuild_, current ? current->appBuild() : std::nullopt, &SetupModel::projectBuildChanged);
    // Narrowed before the full report is moved into the store below.
    SetupReport scoped = full.scoped(cells_, project);
    // A refresh begun earlier stores nothing over it.
    runs_.storeSetupReport(std::move(full));
    assign(this, report_, std::move(scoped), &SetupModel::reportChanged);
    // Lowered before the run may start, so the model is no longer marked as checking when its
    // sheet closes.
    assign(this, isChecking_, false, &SetupModel::isCheckingChanged);
    continueIfReady();
}

// Goes on with all the cells, not just those of runnableCells(). Without runsWhenReady_ a ready
// report is simply shown and the sheet stays open.
void SetupModel::continueIfReady() {
    if (!report_.isReady() || !runsWhenReady_) return;
    // Clearing the sheet may let go of the last other owner.
    const auto keep = weak_from_this().lock();
    const std::optional<ProjectBundle> bundle = runBundle();
    dismiss();
    runs_.startRun(set_, cells_, bundle);
}

// ---- Fixes

void SetupModel::createSimulator(const std::string& check, const std::string& device, const std::string& name,
                                 const DeviceTypeChoice& deviceType, const RuntimeChoice& runtime) {
    if (isChecking_ || working_ || isOver_) return;
    // The check's id is both the working mark and the key of the error, which ties progress and
    // failure to the same check.
    setWorking(check);
    forget(check);
    task_.start(
        [simctl = runs_.checker().simctl, name, type = deviceType.identifier,
         runtime = runtime.identifier](const Cancellation& cancellation) {
            try {
                return FixOutcome{std::nullopt, simctl.create(name, type, runtime, cancellation)};
            } catch (const Cancelled&) {
                throw;
            } catch (const std::exception& error) {
                return FixOutcome{FixFailure{"The simulator couldn't be created.", plainText(error)}, {}};
            }
        },
        [this, check, device](FixOutcome outcome) {
            // fixFailed() clears the working mark and tests isOver_ itself, so the guard below
            // serves the successful path alone.
            if (outcome.failure) {
                fixFailed(check, outcome.failure->message, outcome.failure->details);
                return;
            }
            if (isOver_) return;
            // Has to come before checkAgain(), which returns at once while working_ is set.
            setWorking(std::nullopt);
            // A slot that names its simulator by UDID follows it to the new one.
            if (const auto& project = files_.project())
                if (const auto slot = project->devices.find(device);
                    slot != project->devices.end() && slot->second.udid) {
                    // A slot with UDID A now gets the new simulator's B; a slot without a UDID is
                    // left as it is. The project is changed as a copy and set whole.
                    Project pointed = *project;
                    pointed.devices.at(device).udid = outcome.udid;
                    files_.setProject(std::move(pointed));
                }
            // Follows the slot change, because runBundle() reads the devices from the store's
            // project and the new check should look at the new simulator.
            checkAgain();
        });
}

SetupModel::InstallChoices SetupModel::installChoices(const std::string& check) const {
    return installChoices(projectBuild_, errors_.contains(check));
}

SetupModel::InstallChoices SetupModel::installChoices(const std::optional<std::filesystem::path>& projectBuild,
                                                      bool failed) {
    // The second value is true when there is no project build or the last install failed. With a
    // build and no error it is false; after a failure it turns true while the build is still
    // handed out.
    return {projectBuild, !projectBuild || failed};
}

void SetupModel::install(const std::filesystem::path& build, const InstallTarget& target) {
    if (isChecking_ || working_ || isOver_) return;
    SimulatorClaims* claims = &runs_.claims();
    const DeviceSlot slot{.udid = target.udid};
    // A returned holder means the claim was refused, so this path has nothing to release. From
    // here on, each way out has to give the claim back.
    if (const auto holder = claims->claim({slot}, installHolder)) {
        fixFailed(target.check, "That simulator is in use: " + *holder + ".", std::nullopt);
        return;
    }
    setWorking(target.check);
    forget(target.check);
    const auto& project = files_.project();
    if (!project) {
        // The task that would release the claim is never started on this path, so it is given back
        // by hand.
        claims->release({slot});
        setWorking(std::nullopt);
        return;
    }
    // Named as the checklist names it, for the sentence of another process holding it.
    SimulatorDevice simulator{target.udid, target.udid, {}, {}, std::nullopt};
    // The UDID serves as the name unless the target's own app check knows a better one.
    for (const SetupCheck& check : report_.checks)
        if (const auto* app = std::get_if<SetupCheck::App>(&check.kind);
            app && check.id() == target.check && app->simulator)
            simulator.name = *app->simulator;
    task_.start(
        [checker = runs_.checker(), build, simulator, bundleID = project->app.bundleID,
         claims = QPointer<SimulatorClaims>(claims), slot](const Cancellation& cancellation) {
            // The claim goes when the install ends, also when the checklist has gone meanwhile.
            struct Release {
                QPointer<SimulatorClaims> claims;
                DeviceSlot slot;
                ~Release() {
                    // The destructor runs wherever the work ends, so the release is passed to the
                    // main thread. The QPointer is tested there, because the claims object may
                    // have been destroyed by then.
                    onMainThread(claims, [claims = claims, slot = slot] {
                        if (claims) claims->release({slot});
                    });
                }
            } release{claims, slot};
            try {
                checker.install(build, simulator, bundleID, cancellation);
                return FixOutcome{};
            } catch (const Cancelled&) {
                throw;
            } catch (const SimulatorBusy& busy) {
                // A busy simulator and a setup error bring their own sentence and show it without
                // details. Other errors get the general sentence below, with their text as the
                // details.
                return FixOutcome{FixFailure{busy.what(), std::nullopt}, {}};
            } catch (const SetupFixError& error) {
                return FixOutcome{FixFailure{error.description(), std::nullopt}, {}};
            } catch (const std::exception& error) {
                return FixOutcome{FixFailure{"The build couldn't be installed.", plainText(error)}, {}};
            }
        },
        [this, check = target.check](FixOutcome outcome) {
            if (outcome.failure) {
                fixFailed(check, outcome.failure->message, outcome.failure->details);
                return;
            }
            if (isOver_) return;
            setWorking(std::nullopt);
            // The install's return doesn't mark anything as passed; only the new report does.
            checkAgain();
        });
}

// Ends the fix and records why it failed, replacing an earlier error of the same check. After
// finish() the failure is dropped.
void SetupModel::fixFailed(const std::string& check, const std::string& message,
                           const std::optional<std::string>& details) {
    if (isOver_) return;
    setWorking(std::nullopt);
    auto errors = errors_;
    errors.insert_or_assign(check, FixFailure{message, details});
    setErrors(std::move(errors));
}

// Records a failure without touching working_, unlike fixFailed(), so a fix under way keeps its
// mark.
void SetupModel::noteFailure(const std::string& check, const std::string& message) {
    if (isOver_) return;
    auto errors = errors_;
    errors.insert_or_assign(check, FixFailure{message, std::nullopt});
    setErrors(std::move(errors));
}

// dismiss() may let go of the last other owner, so `keep` holds the model until the method
// returns. isOver_ is set before the cancel, so a result that still lands is ignored.
void SetupModel::finish() {
    const auto keep = weak_from_this().lock();
    isOver_ = true;
    task_.cancel();
    dismiss();
}

void SetupModel::dismiss() {
    const auto& sheet = files_.sheet();
    if (!sheet) return;
    const auto* setup = std::get_if<ProjectSheet::Setup>(&sheet->sheet);
    // Only a sheet showing this very model is closed; another sheet, or a newer model's checklist,
    // stays open.
    if (setup && setup->model.get() == this) files_.setSheet(std::nullopt);
}

// ---- Derived

std::vector<SetupCheck> SetupModel::rows() const {
    // Two passes put the unchecked last, each keeping the report's order. An unchecked simulator,
    // a passed Xcode, a failed app and a passed simulator become Xcode, app, unchecked simulator;
    // the passed simulator is left out.
    std::vector<SetupCheck> rows;
    for (const SetupCheck& check : report_.checks)
        if (check.result == SetupCheck::Result::failed ||
            (check.result == SetupCheck::Result::passed && listsPassed(check)))
            rows.push_back(check);
    for (const SetupCheck& check : report_.checks)
        if (check.result == SetupCheck::Result::notChecked) rows.push_back(check);
    return rows;
}

std::vector<Cell> SetupModel::runnableCells() const {
    // A ready report needs no partial run, so nothing is offered.
    if (report_.isReady()) return {};
    std::vector<std::string> keys;
    // Each device is asked about once, in order of first use: cells on a, b, a give the keys a, b.
    // If only a can run, the first and third cells come back, in their old order.
    for (const Cell& cell : cells_)
        if (std::find(keys.begin(), keys.end(), cell.deviceKey) == keys.end()) keys.push_back(cell.deviceKey);
    const std::vector<std::string> runnable = report_.runnableDevices(keys);
    const std::set<std::string> open(runnable.begin(), runnable.end());
    std::vector<Cell> cells;
    for (const Cell& cell : cells_)
        if (open.contains(cell.deviceKey)) cells.push_back(cell);
    return cells;
}

// Gives the bundle to check and run. Without one of its own, the model follows the store's current
// bundle, and none there makes checkAgain() do nothing.
std::optional<ProjectBundle> SetupModel::runBundle() const {
    if (!bundle_) return files_.bundle();
    // Copied, so bundle_ stays as requested and only the device slots are taken from the current
    // project at each call.
    ProjectBundle bundle = *bundle_;
    // Slots a fix pointed elsewhere meanwhile go with the run.
    if (const auto& project = files_.project()) bundle.project.devices = project->devices;
    return bundle;
}

std::string SetupModel::title(int problems, const std::string& set) {
    return text::counted(problems, "thing") + " to fix before " + set + " can run";
}

}  // namespace veltrix::ui
