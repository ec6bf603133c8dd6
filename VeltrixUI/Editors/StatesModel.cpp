/*
 * Runs a save or a restore in three stages. First the calling thread takes a Job, which holds its
 * own bundle, slot and tool, and claims the slot in the register. The copy then runs detached,
 * where it resolves the device and holds its lock. Last, a closure made by the copy's thread
 * reports the outcome, releases the claim and clears the working flag.
 */
#include "VeltrixUI/Editors/StatesModel.h"

#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixKit/Simulator/SimulatorLock.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/Task.h"

#include <QDateTime>
#include <QPointer>

namespace veltrix::ui {

void StatesModel::setDevice(std::string device) {
    assign(this, device_, std::move(device), &StatesModel::deviceChanged);
}
void StatesModel::setWorking(bool working) { assign(this, working_, working, &StatesModel::workingChanged); }
void StatesModel::setMessage(std::optional<std::string> message) {
    assign(this, message_, std::move(message), &StatesModel::messageChanged);
}
void StatesModel::setSaving(std::optional<std::string> saving) {
    assign(this, saving_, std::move(saving), &StatesModel::savingChanged);
}
void StatesModel::setConfirmed(bool confirmed) { assign(this, confirmed_, confirmed, &StatesModel::confirmedChanged); }

namespace {

// What the copy works on, taken when it is asked for: later edits change nothing of it.
struct Job {
    ProjectBundle bundle;
    std::string key;
    DeviceSlot slot;
    Simctl simctl;
};

std::optional<Job> jobFor(const std::string& key, const FilesStore& files, const Simctl& simctl) {
    std::optional<ProjectBundle> bundle = files.bundle();
    if (!bundle) return std::nullopt;
    const auto slot = bundle->project.devices.find(key);
    if (slot == bundle->project.devices.end()) return std::nullopt;
    // Copied out before the bundle is moved, so the job does not rely on an iterator into a
    // moved-from object.
    DeviceSlot chosen = slot->second;
    return Job{std::move(*bundle), key, std::move(chosen), simctl};
}

// The sentence of whatever the copy threw.
template <class Copy>
auto caught(Copy copy) -> decltype(copy()) {
    // Turning an exception into an outcome lets the closure that releases the claim still be made.
    // The return type is deduced from the callable because Outcome is private to StatesModel and
    // cannot be named here.
    try {
        return copy();
    } catch (const std::exception& error) {
        return {plainText(error), false};
    } catch (...) {
        return {"The capture state couldn't be copied.", false};
    }
}

}  // namespace

void StatesModel::save(const std::string& name, FilesStore& files, RunsStore& runs) {
    // Saved into a folder that went, the state would make a new one at its path.
    if (std::optional<std::string> refused = files.folderRefusal()) {
        setSaving(std::nullopt);
        setMessage(std::move(refused));
        return;
    }
    // Taken before the sheet is closed: without a project or a known slot the call returns with
    // the sheet and the message as they were.
    std::optional<Job> job = jobFor(device_, files, simctl);
    if (!job) return;
    setSaving(std::nullopt);
    // A copy, because withSimulator() takes the slot by reference while the job it came from is
    // moved into the lambda of the same call.
    const DeviceSlot slot = job->slot;
    withSimulator(slot, runs, [job = std::move(*job), name] {
        return caught([&] {
            const SimulatorDevice device = job.simctl.resolve(job.slot, job.key);
            // The lock needs a name to live until the lambda returns and so cover the whole copy;
            // a temporary would be destroyed at the end of this line.
            const SimulatorLock held = SimulatorLock::take(device);
            const auto folder = job.bundle.stateFolder(name);
            const CaptureStateMetadata saved =
                CaptureStateStore(job.simctl).save(job.bundle.project.app.bundleID, device, folder, true);
            // The true asks for the environment facts to be read again after a successful save. A
            // restore and a caught failure both pass false.
            return Outcome{"Saved " + name + " from " + saved.simulator + ".", true};
        });
    });
}

// Takes the same path as save() in the other direction, but leaves the save sheet's state alone.
void StatesModel::restore(const std::string& name, FilesStore& files, RunsStore& runs) {
    std::optional<Job> job = jobFor(device_, files, simctl);
    if (!job) return;
    const DeviceSlot slot = job->slot;
    withSimulator(slot, runs, [job = std::move(*job), name] {
        return caught([&] {
            const SimulatorDevice device = job.simctl.resolve(job.slot, job.key);
            const SimulatorLock held = SimulatorLock::take(device);
            const auto folder = job.bundle.stateFolder(name);
            const std::vector<std::string> warnings =
                CaptureStateStore(job.simctl)
                    .restore(job.bundle.project.app.bundleID, device, folder, QDateTime::currentDateTimeUtc());
            std::string message = "Restored " + name + " onto " + device.name + ".";
            // Each warning gets its own line under the success sentence, so two warnings make a
            // message of three lines.
            for (const std::string& warning : warnings) message += "\n" + warning;
            return Outcome{std::move(message), false};
        });
    });
}

void StatesModel::withSimulator(const DeviceSlot& slot, RunsStore& runs, std::function<Outcome()> copy) {
    SimulatorClaims* claims = &runs.claims();
    // A value here names the current holder. The call then ends before working is set and without
    // a release, since the claim belongs to someone else.
    if (const auto held = claims->claim({slot}, holder)) {
        setMessage("That simulator is in use: " + *held + ".");
        return;
    }
    setWorking(true);
    // The model may be gone when the copy ends, so it is held through a QPointer. The runs store
    // is a raw pointer, used only while its events object still exists. The claims pointer is used
    // unchecked, as the register itself owns the job.
    runDetached(claims,
                [claims, slot, copy = std::move(copy), self = QPointer<StatesModel>(this),
                 alive = QPointer<RunsEvents>(&runs.events()), runs = &runs]() -> std::function<void()> {
                    Outcome outcome = copy();
                    return [claims, slot, outcome = std::move(outcome), self, alive, runs] {
                        if (self) self->setMessage(outcome.message);
                        if (outcome.refreshes && alive) runs->refreshEnvironment();
                        // Released before working is cleared, so that a StateActions::of()
                        // evaluated on workingChanged finds the simulator free. The model is
                        // tested again below because handlers run by the earlier calls could have
                        // deleted it.
                        claims->release({slot});
                        if (self) self->setWorking(false);
                    };
                });
}

}  // namespace veltrix::ui
