// One capture run of a set: lease, keep-awake, clock plan, manifest, then
// device by device and cell by cell, saving every record as soon as it exists.

#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/FailureReasonOfError.h"
#include "VeltrixKit/Capture/KeepAwake.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Core/ProcessFolder.h"
#include "VeltrixKit/Project/ProjectFolderGone.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Simulator/AppClock.h"

#include <QLocale>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <span>
#include <stdexcept>
#include <system_error>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

constexpr const char* warningSign = "\u26A0\uFE0E";

// The note's moment in the machine's time, the month abbreviated and the time
// short, in English as the sentence around it is on every machine.
std::string localMoment(const QDateTime& moment) {
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    // The long form without its weekday and with the month's short name.
    for (const QString& weekday :
         {QStringLiteral("dddd, "), QStringLiteral("dddd "), QStringLiteral(", dddd"), QStringLiteral("dddd")})
        dateFormat.remove(weekday);
    dateFormat.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime local = moment.toLocalTime();
    return (locale.toString(local.date(), dateFormat.trimmed()) + QStringLiteral(", ") +
            locale.toString(local.time(), QLocale::ShortFormat))
        .toStdString();
}

std::string textOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

// Which file a path names and how it stood: another writer replaced the
// manifest when this changed.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;

    static FileStamp of(const fs::path& file) {
        struct stat status {};
        if (::lstat(file.c_str(), &status) != 0) return {};
        return {true, status.st_dev, status.st_ino, status.st_size,
                status.st_mtim.tv_sec * 1'000'000'000LL + status.st_mtim.tv_nsec};
    }
};

// A set named like another set's framed folder ("<set>.<template>") would
// capture over that set's framed pictures and set their manifest aside.
// A run's manifest opens with its cells, which a framed one never holds: a
// large set's manifest is known by its first bytes.
bool opensWithCells(const fs::path& file) {
    QByteArray head;
    try {
        head = openRecordFile(file)->read(64).trimmed();
    } catch (const RecordFileError&) {
        return false;
    }
    if (!head.startsWith('{')) return false;
    return head.mid(1).trimmed().startsWith("\"cells\"");
}

void refuseFramedFolder(const fs::path& outputRoot, const std::string& set) {
    if (opensWithCells(RunManifest::file(outputRoot, set))) return;
    QByteArray bytes;
    try {
        bytes = readWholeFile(RunManifest::file(outputRoot, set));
    } catch (const RecordFileError&) {
        return;
    }
    // A framed manifest has a "template" key, which text without the word or an
    // escape that could spell it cannot hold: a large set's manifest is not parsed for it.
    if (!bytes.contains("template") && !bytes.contains("\\u")) return;
    try {
        const RenderManifest framed = RenderManifest::decoded(bytes);
        throw RecordFileError((outputRoot / set).string() + " holds set " + framed.set +
                              "'s pictures framed with the template " + fs::path(framed.templatePath).stem().string() +
                              ", so set " + set + " can't be captured there; rename the set.");
    } catch (const json::DecodingError&) {}
}

// One run of a set, phase by phase. The members are what the phases share,
// declared in the order they are taken so they go in the reverse one: lease,
// activity, work directory, then the simulators held for shutting down.
class SetRun {
public:
    SetRun(const CaptureRunner& runner, const Cancellation& cancellation)
        : runner(runner), project(runner.bundle.project), bundleID(project.app.bundleID), cancellation(cancellation) {}

    void planCells(const SetClaim& claim, const MatrixFilter& filter);
    void holdTheSet();
    void planTheClock();
    void openTheManifest();
    void captureEveryDevice();
    void closeTheManifest() noexcept;
    RunSummary finish();

private:
    std::vector<Cell> cellsOf(const std::string& deviceKey) const;
    std::optional<CaptureRunner::DeviceContext> prepareDevice(const std::string& key,
                                                              const std::vector<Cell>& deviceCells);
    void recordFailedDevice(const std::string& key, const std::vector<Cell>& deviceCells,
                            const std::exception_ptr& failure);
    void recordFailedDevice(const std::string& key, std::span<const Cell> deviceCells, const std::string& text,
                            const FailureReason& reason);
    bool simulatorGone(const std::string& udid) const;
    void captureCells(const std::vector<Cell>& deviceCells, const CaptureRunner::DeviceContext& context);
    void turnTheClockOff(const CaptureRunner::DeviceContext& context);
    void skipAfterSignOut(std::span<const Cell> laterCells, const CaptureRunner::DeviceContext& context,
                          const CellRecord& signedOut, bool clockBlamed);
    void holdForShutDown(const std::string& udid);
    std::vector<CellRecord> saveToManifest(const std::vector<CellRecord>& toSave, bool keepPictures = false);
    void tellFinished(const std::vector<CellRecord>& finished) const;

    const CaptureRunner& runner;
    const Project& project;
    const std::string& bundleID;
    const Cancellation& cancellation;

    std::string set;
    std::vector<Cell> cells;
    std::optional<std::string> profileName;
    fs::path outputRoot;
    fs::path manifestFile;
    fs::path noteFile;

    std::optional<RunLease> lease;
    KeepAwake activity;
    std::optional<Profile> profile;
    std::optional<ClockPlan> clock;
    std::optional<ProcessFolder> work;  // removed whenever the run ends, whichever way
    // The manifest as the run has saved it: the file as read, with the
    // journal's saves merged in.
    RunManifest manifest;
    FileStamp manifestStamp;
    bool journaled = false;
    // The file as read, while no other writer has replaced it, and the ids
    // changed since: the fold copies the other records' text.
    std::optional<ManifestText> manifestText;
    std::set<std::string> changedIds;

    std::vector<CellRecord> records;
    std::vector<std::string> failedDevices;
    int kept = 0;
    std::set<std::string> seenSignedIn;
    std::vector<std::string> bootedHere;
    std::optional<Cell> currentCell;
    // A simulator this run will shut down stays held until then, so no other
    // run starts on it only to have it shut down underneath.
    std::vector<SimulatorLock> heldForShutDown;
    std::optional<SimulatorLock> simulatorClaim;  // the simulator of the device at work
};

void SetRun::planCells(const SetClaim& claim, const MatrixFilter& filter) {
    set = claim.set();
    cells = project.cells(set, filter);
    profileName = project.sets.at(set).profile;
    outputRoot = runner.bundle.outputRoot();
    if (claim.outputRoot() != outputRoot) throw std::invalid_argument("The set's claim is of another output folder.");
    ProjectFolderGone::require(runner.bundle.root);
    refuseFramedFolder(outputRoot, set);
}

void SetRun::holdTheSet() {
    lease = RunLease::take(set, outputRoot);
    if (runner.keepsMacAwake) activity = KeepAwake::begin(CaptureRunner::activityReason);
}

// The app clock, unless an earlier run found the app signing out under it.
void SetRun::planTheClock() {
    if (profileName) {
        if (auto found = project.profiles.find(*profileName); found != project.profiles.end()) profile = found->second;
    }
    noteFile = ClockNote::file(outputRoot);
    if (runner.retryClock) {
        std::error_code ignored;
        fs::remove(noteFile, ignored);
    }
    if (!profile || !profile->appClock) return;
    const auto setting = AppClock::Setting::parse(*profile->appClock);
    if (!setting) return;
    const std::optional<ClockNote> note = ClockNote::load(noteFile);
    if (note && note->bundleId == bundleID) {
        runner.log(std::string(warningSign) + " App clock off: " + bundleID + " signed out when its clock was set (" +
                   localMoment(note->signedOutAt) + ").");
        return;
    }
    const fs::path library = AppClock::library(runner.simctl.runner(), runner.clockLibraryCache, cancellation);
    clock = ClockPlan{*setting, profile->statusBar, library};
}

void SetRun::openTheManifest() {
    // "veltrix-<UUID>", held while the run lives, so the next run clears the
    // full-size screenshots a killed one left.
    work.emplace(temporaryFolder(), "veltrix-");

    manifestFile = RunManifest::file(outputRoot, set);
    OpenedManifest opened = RunManifest::exclusively(outputRoot, set, [&] {
        OpenedManifest read = RunManifest::openForRun(manifestFile, set);
        manifestStamp = FileStamp::of(manifestFile);
        return read;
    });
    manifest = std::move(opened.manifest);
    manifestText = std::move(opened.text);
    changedIds = std::move(opened.changed);
    if (opened.keptAside) {
        runner.log(std::string(warningSign) + " Couldn't read " + std::string(RunManifest::fileName) +
                   ", so this run starts a new one. The old one is kept as " + opened.keptAside->filename().string() +
                   ".");
    }
    for (const UnreadableRecord& unreadable : opened.unreadable) {
        const std::optional<fs::path>& aside = unreadable.wholeLine ? opened.linesKeptAside : opened.recordsKeptAside;
        std::string problem = unreadable.problem;
        if (problem.ends_with('.')) problem.pop_back();
        runner.log(std::string(warningSign) + " Couldn't read " + unreadable.named() + ": " + problem +
                   ". This run goes on with every other record; that one is kept as " +
                   (aside ? aside->filename().string() : std::string()) + ".");
    }
    if (opened.journalKeptAside) {
        runner.log(std::string(warningSign) + " Couldn't read " + std::string(RunManifest::journalName) +
                   ", so this run goes on from " + std::string(RunManifest::fileName) +
                   " alone. The journal is kept as " + opened.journalKeptAside->filename().string() + ".");
    }
}

// The journal goes into the manifest whichever way the run ends, so the file
// holds every record once the run is over: one whole write a run, not one a
// cell. A fold that fails leaves the journal, which readers and the next run
// merge.
void SetRun::closeTheManifest() noexcept {
    if (!journaled && !entryExists(RunManifest::journalOf(manifestFile))) return;
    try {
        ProjectFolderGone::require(runner.bundle.root);
        RunManifest::exclusively(outputRoot, set, [&] {
            if (!entryExists(RunManifest::journalOf(manifestFile))) return;
            if (FileStamp::of(manifestFile) != manifestStamp) {
                manifestText.reset();
                try {
                    manifest = RunManifest::load(manifestFile, set);
                } catch (const RecordFileError&) {
                } catch (const json::DecodingError&) {}
            }
            RunManifest::replaceJournal(manifestFile,
                                        manifestText ? RunManifest::encodedKeeping(manifest, *manifestText, changedIds)
                                                     : RunManifest::encoded(manifest));
        });
        journaled = false;
    } catch (...) {}
}

// Device by device in the order the cells name them; a device that cannot be
// prepared fails its cells and the run goes on with the next.
void SetRun::captureEveryDevice() {
    std::vector<std::string> deviceKeys;
    for (const Cell& cell : cells)
        if (std::find(deviceKeys.begin(), deviceKeys.end(), cell.deviceKey) == deviceKeys.end())
            deviceKeys.push_back(cell.deviceKey);

    try {
        for (const std::string& key : deviceKeys) {
            const std::vector<Cell> deviceCells = cellsOf(key);
            const std::optional<CaptureRunner::DeviceContext> context = prepareDevice(key, deviceCells);
            if (!context) continue;
            captureCells(deviceCells, *context);
            holdForShutDown(context->device.udid);
        }
    } catch (...) {
        if (currentCell) runner.onEvent(RunEvent::cellAbandoned(*currentCell));
        runner.shutDown(bootedHere);
        throw;
    }
}

std::vector<Cell> SetRun::cellsOf(const std::string& deviceKey) const {
    std::vector<Cell> deviceCells;
    std::copy_if(cells.begin(), cells.end(), std::back_inserter(deviceCells),
                 [&](const Cell& cell) { return cell.deviceKey == deviceKey; });
    return deviceCells;
}

// The device ready for its cells, or nothing when preparing it failed and
// its cells were recorded as failed. Cancelling and a vanished project
// folder end the run instead.
std::optional<CaptureRunner::DeviceContext> SetRun::prepareDevice(const std::string& key,
                                                                  const std::vector<Cell>& deviceCells) {
    simulatorClaim.reset();
    std::exception_ptr failure;
    try {
        ProjectFolderGone::require(runner.bundle.root);
        const auto slot = project.devices.find(key);
        // Validation refuses such a project; a run of one records the device as failed.
        if (slot == project.devices.end()) throw CaptureFailure("project.json has no device named " + key + ".");
        return runner.prepare(key, slot->second, profile, profileName, bootedHere, cancellation, &simulatorClaim);
    } catch (const Cancelled&) {
        throw Cancelled();
    } catch (const ProjectFolderGone&) {
        throw;
    } catch (...) {
        if (cancellation.isCancelled()) throw Cancelled();
        failure = std::current_exception();
    }
    recordFailedDevice(key, deviceCells, failure);
    return std::nullopt;
}

void SetRun::recordFailedDevice(const std::string& key, const std::vector<Cell>& deviceCells,
                                const std::exception_ptr& failure) {
    recordFailedDevice(key, deviceCells, textOf(failure), failureReasonOf(failure));
}

void SetRun::recordFailedDevice(const std::string& key, std::span<const Cell> deviceCells, const std::string& text,
                                const FailureReason& reason) {
    runner.log("\u2717 " + key + ": " + text);
    runner.onEvent(RunEvent::deviceFailed(key, text, reason));
    failedDevices.push_back(key);
    std::vector<CellRecord> failed;
    for (const Cell& cell : deviceCells) {
        CellRecord failedRecord =
            CaptureRunner::identifyingRecord(bundleID, cell, std::nullopt, InstalledApp{}, profileName);
        failedRecord.status = CellRecord::Status::failed;
        failedRecord.error = text;
        failedRecord.failure = reason;
        failedRecord.capturedAt = ManifestDates::now();
        failed.push_back(std::move(failedRecord));
    }
    // Nothing replaced their pictures, so a picture already on record
    // stays as it was; the device's failure is the run's to tell.
    const std::vector<CellRecord> saved = saveToManifest(failed, true);
    kept += static_cast<int>(failed.size() - saved.size());
    records.insert(records.end(), saved.begin(), saved.end());
    tellFinished(saved);
}

// Cell by cell on one prepared device, until the app signs out there.
void SetRun::captureCells(const std::vector<Cell>& deviceCells, const CaptureRunner::DeviceContext& context) {
    const std::function<void(const CellRecord&)> recordUnfinished = [&](const CellRecord& unfinished) {
        saveToManifest({unfinished});
    };
    const std::string& udid = context.device.udid;
    for (std::size_t index = 0; index < deviceCells.size(); ++index) {
        const Cell& cell = deviceCells[index];
        cancellation.check();
        ProjectFolderGone::require(runner.bundle.root);
        currentCell = cell;
        runner.onEvent(RunEvent::cellStarted(cell));

        CaptureRunner::CellOutcome outcome =
            runner.capture(cell, context, profileName, clock, seenSignedIn.contains(udid), work->path(),
                           recordUnfinished, cancellation);
        const bool clockBlamed = outcome.signedOut && clock && seenSignedIn.contains(udid);
        if (outcome.signedIn) seenSignedIn.insert(udid);
        CellRecord& captured = outcome.record;
        if (captured.signedOut) captured.signedOut->clockTurnedOff = clockBlamed;

        if (captured.status == CellRecord::Status::failed && !outcome.pictureKept && !outcome.signedOut &&
            simulatorGone(udid)) {
            // The simulator went away under the run: nothing replaced this
            // cell's picture or those after it, so their earlier records
            // stay and the device's failure is the run's to tell.
            std::string error = captured.error.value_or("");
            if (error.ends_with('.')) error.pop_back();
            const std::span<const Cell> rest = std::span(deviceCells).subspan(index);
            const Cell abandoned = cell;
            currentCell.reset();
            const std::size_t before = records.size();
            recordFailedDevice(cell.deviceKey, rest,
                               "The simulator " + context.device.name + " went away during the run (" + error + ").",
                               FailureReason{FailureReason::SimulatorNotFound{}});
            const bool saved = std::any_of(records.begin() + static_cast<std::ptrdiff_t>(before), records.end(),
                                           [&](const CellRecord& one) { return one.id == abandoned.id(); });
            if (!saved) runner.onEvent(RunEvent::cellAbandoned(abandoned));
            break;
        }

        if (outcome.pictureKept && saveToManifest({captured}, true).empty()) {
            // The picture on record was never touched, so its record stays
            // too; this run finished nothing here, as with a failed device.
            ++kept;
            currentCell.reset();
            runner.onEvent(RunEvent::cellAbandoned(cell, true));
            continue;
        }
        records.push_back(captured);
        if (!outcome.pictureKept) saveToManifest({captured});
        currentCell.reset();
        runner.onEvent(RunEvent::cellFinished(captured));
        if (!outcome.signedOut) continue;

        if (clockBlamed) turnTheClockOff(context);
        skipAfterSignOut(std::span(deviceCells).subspan(index + 1), context, captured, clockBlamed);
        break;
    }
}

// Whether the simulator is no longer one this Mac has; a question that
// fails says nothing of it.
bool SetRun::simulatorGone(const std::string& udid) const {
    try {
        for (const SimulatorDevice& device : runner.simctl.availableDevices(cancellation))
            if (device.udid == udid) return false;
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// A simulator this run booted is shut down at its end, and held till then.
void SetRun::holdForShutDown(const std::string& udid) {
    if (simulatorClaim && runner.shutsDownWhatItBoots &&
        std::find(bootedHere.begin(), bootedHere.end(), udid) != bootedHere.end())
        heldForShutDown.push_back(std::move(*simulatorClaim));
}

// The app signed out with its clock set: later runs leave the clock alone.
void SetRun::turnTheClockOff(const CaptureRunner::DeviceContext& context) {
    ClockNote{bundleID, ManifestDates::now(), context.device.name}.write(noteFile);
    clock.reset();
    runner.log(std::string(warningSign) + " App clock turned off for " + bundleID +
               ": it signed out with its clock set.");
}

void SetRun::skipAfterSignOut(std::span<const Cell> laterCells, const CaptureRunner::DeviceContext& context,
                              const CellRecord& signedOut, bool clockBlamed) {
    const std::string message =
        "Skipped: the app signed out on " + context.device.name + ". Sign in again there, then re-run the failures.";
    std::vector<CellRecord> skipped;
    for (const Cell& later : laterCells) {
        CellRecord skip = runner.identifyingRecord(later, context, profileName);
        skip.status = CellRecord::Status::skipped;
        skip.error = message;
        skip.failure = failureReasonOf(CaptureFailure(message));
        skip.signedOut = SignedOutEvidence{signedOut.id, context.device.name, std::nullopt, clockBlamed,
                                           signedOut.signedOut ? signedOut.signedOut->clockWasOn : std::nullopt};
        skip.capturedAt = ManifestDates::now();
        skipped.push_back(std::move(skip));
    }
    if (!skipped.empty()) runner.log("    \u23ED " + message);
    records.insert(records.end(), skipped.begin(), skipped.end());
    saveToManifest(skipped);
    tellFinished(skipped);
}

// Every save appends to the journal under the lock, so its cost does not
// grow with the set. A manifest another process replaced meanwhile is read
// again first, so what it wrote stays; a damaged one gives way to the run's
// own copy at the fold. With `keepPictures`, a record whose cell has pictures
// on record stays out; the records that went in are answered.
std::vector<CellRecord> SetRun::saveToManifest(const std::vector<CellRecord>& toSave, bool keepPictures) {
    std::vector<CellRecord> saved;
    ProjectFolderGone::require(runner.bundle.root);
    RunManifest::exclusively(outputRoot, set, [&] {
        if (const FileStamp now = FileStamp::of(manifestFile); now != manifestStamp) {
            manifestText.reset();
            try {
                manifest = RunManifest::load(manifestFile, set);
            } catch (const RecordFileError&) {
            } catch (const json::DecodingError&) {}
            manifestStamp = now;
        }
        std::set<std::string> pictured;
        if (keepPictures)
            for (const CellRecord& old : manifest.cells)
                if (!old.outputs.empty()) pictured.insert(old.id);
        for (const CellRecord& one : toSave)
            if (!pictured.contains(one.id)) saved.push_back(one);
        if (saved.empty()) return;
        const QDateTime at = ManifestDates::now();
        RunManifest::appendToJournal(manifestFile, saved, at);
        journaled = true;
        manifest.merge(saved, at);
        for (const CellRecord& one : saved) changedIds.insert(one.id);
    });
    return saved;
}

void SetRun::tellFinished(const std::vector<CellRecord>& finished) const {
    for (const CellRecord& one : finished) runner.onEvent(RunEvent::cellFinished(one));
}

RunSummary SetRun::finish() {
    runner.shutDown(bootedHere);
    return RunSummary{std::move(records), manifestFile, std::move(failedDevices), kept, std::move(manifest.cells)};
}

}  // namespace

RunSummary CaptureRunner::run(const std::string& set, const MatrixFilter& filter,
                              const Cancellation& cancellation) const {
    // Nothing is touched before the cells are known, nor in a folder that went.
    (void)bundle.project.cells(set, filter);
    ProjectFolderGone::require(bundle.root);
    return run(SetClaim::take(set, bundle.outputRoot()), filter, cancellation);
}

// The claim, a parameter, is let go after everything the run took.
RunSummary CaptureRunner::run(SetClaim claim, const MatrixFilter& filter, const Cancellation& cancellation) const {
    SetRun run(*this, cancellation);
    run.planCells(claim, filter);
    run.holdTheSet();
    run.planTheClock();
    run.openTheManifest();
    try {
        run.captureEveryDevice();
    } catch (...) {
        run.closeTheManifest();
        throw;
    }
    run.closeTheManifest();
    return run.finish();
}

}  // namespace veltrix
