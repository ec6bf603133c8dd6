// One capture run of a set: lease, keep-awake, clock plan, manifest, then
// device by device and cell by cell, saving every record as soon as it exists.

#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/ClockNote.h"
#include "VeltrixKit/Capture/KeepAwake.h"
#include "VeltrixKit/Capture/ProjectFolderGone.h"
#include "VeltrixKit/Capture/RunLease.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Core/ProcessFolder.h"
#include "VeltrixKit/Core/UserLocale.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Render/RenderManifest.h"
#include "VeltrixKit/Simulator/AppClock.h"

#include <QDir>
#include <QLocale>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <system_error>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

constexpr const char* warningSign = "\u26A0\uFE0E";

// The note's moment as the user reads dates: the month abbreviated, the time short.
std::string localMoment(const QDateTime& moment) {
    const QLocale locale = userLocale();
    QString dateFormat = locale.dateFormat(QLocale::LongFormat);
    // The long form without its weekday and with the month's short name.
    for (const QString& weekday : {QStringLiteral("dddd, "), QStringLiteral("dddd "), QStringLiteral(", dddd"),
                                   QStringLiteral("dddd")})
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

// Removed whenever the run ends, whichever way; errors are ignored.
class WorkDirectory {
public:
    explicit WorkDirectory(fs::path path) : path_(std::move(path)) { fs::create_directories(path_); }
    ~WorkDirectory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A set named like another set's framed folder ("<set>.<template>") would
// capture over that set's framed pictures and set their manifest aside.
void refuseFramedFolder(const fs::path& outputRoot, const std::string& set) {
    QByteArray bytes;
    try {
        bytes = readWholeFile(RunManifest::url(outputRoot, set));
    } catch (const RecordFileError&) {
        return;
    }
    try {
        const RenderManifest framed = RenderManifest::decoded(bytes);
        throw RecordFileError((outputRoot / set).string() + " holds set " + framed.set + "'s pictures framed with the template " +
                              fs::path(framed.templatePath).stem().string() + ", so set " + set +
                              " can't be captured there; rename the set.");
    } catch (const json::DecodingError&) {
    }
}

}  // namespace

RunSummary CaptureRunner::run(const std::string& set, const MatrixFilter& filter,
                              const Cancellation& cancellation) const {
    // Nothing is touched before the cells are known, nor in a folder that went.
    (void)bundle.project.cells(set, filter);
    ProjectFolderGone::require(bundle.root);
    return run(SetClaim::take(set, bundle.outputRoot()), filter, cancellation);
}

RunSummary CaptureRunner::run(SetClaim claim, const MatrixFilter& filter, const Cancellation& cancellation) const {
    const Project& project = bundle.project;
    const std::string& bundleID = project.app.bundleID;
    const std::string set = claim.set();

    const std::vector<Cell> cells = project.cells(set, filter);
    const std::optional<std::string> profileName = project.sets.at(set).profile;
    const fs::path outputRoot = bundle.outputRoot();
    if (claim.outputRoot() != outputRoot) throw std::invalid_argument("The set's claim is of another output folder.");
    ProjectFolderGone::require(bundle.root);
    refuseFramedFolder(outputRoot, set);

    // Declared in this order so they go in the reverse one: work directory,
    // activity, lease; the claim, a parameter, goes after them all.
    RunLease lease = RunLease::take(set, outputRoot);
    KeepAwake activity = keepsMacAwake ? KeepAwake::begin(activityReason) : KeepAwake{};

    std::optional<Profile> profile;
    if (profileName) {
        if (auto found = project.profiles.find(*profileName); found != project.profiles.end()) profile = found->second;
    }

    // The app clock, unless an earlier run found the app signing out under it.
    std::optional<ClockPlan> clock;
    const fs::path noteFile = ClockNote::url(outputRoot);
    if (retryClock) {
        std::error_code ignored;
        fs::remove(noteFile, ignored);
    }
    if (profile && profile->appClock) {
        if (auto setting = AppClock::Setting::parse(*profile->appClock)) {
            const std::optional<ClockNote> note = ClockNote::load(noteFile);
            if (note && note->bundleId == bundleID) {
                log(std::string(warningSign) + " App clock off: " + bundleID + " signed out when its clock was set (" +
                    localMoment(note->signedOutAt) + ").");
            } else {
                const fs::path library = AppClock::library(simctl.runner(), clockLibraryCache, cancellation);
                clock = ClockPlan{*setting, profile->statusBar, library};
            }
        }
    }

    // Named for this process ("veltrix-<pid>.<UUID>"), so the next run clears
    // the full-size screenshots a killed one left.
    WorkDirectory work(makeProcessFolder(QDir::tempPath().toStdString(), "veltrix-"));

    const fs::path manifestFile = RunManifest::url(outputRoot, set);
    OpenedManifest opened =
        RunManifest::exclusively(outputRoot, set, [&] { return RunManifest::openForRun(manifestFile, set); });
    RunManifest manifest = std::move(opened.manifest);
    if (opened.keptAside) {
        log(std::string(warningSign) + " Couldn't read " + std::string(RunManifest::fileName) +
            ", so this run starts a new one. The old one is kept as " + opened.keptAside->filename().string() + ".");
    }

    // Every save reloads the file under the lock, so records other processes
    // wrote meanwhile stay; a damaged file gives way to the run's own copy.
    // With `keepPictures`, a record whose cell has pictures on record stays
    // out; the records that went in are answered.
    auto saveKeeping = [&](const std::vector<CellRecord>& records, bool keepPictures) {
        std::vector<CellRecord> saved;
        ProjectFolderGone::require(bundle.root);
        RunManifest::exclusively(outputRoot, set, [&] {
            try {
                manifest = RunManifest::load(manifestFile, set);
            } catch (const RecordFileError&) {
            } catch (const json::DecodingError&) {
            }
            for (const CellRecord& record : records) {
                const auto held = std::find_if(manifest.cells.begin(), manifest.cells.end(),
                                               [&](const CellRecord& old) { return old.id == record.id; });
                if (!keepPictures || held == manifest.cells.end() || held->outputs.empty()) saved.push_back(record);
            }
            manifest.merge(saved, ManifestDates::now());
            manifest.write(manifestFile);
        });
        return saved;
    };
    auto save = [&](const std::vector<CellRecord>& records) { saveKeeping(records, false); };
    const std::function<void(const CellRecord&)> recordUnfinished = [&](const CellRecord& record) { save({record}); };

    std::vector<std::string> deviceKeys;
    for (const Cell& cell : cells)
        if (std::find(deviceKeys.begin(), deviceKeys.end(), cell.deviceKey) == deviceKeys.end())
            deviceKeys.push_back(cell.deviceKey);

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

    auto finish = [&](const std::vector<CellRecord>& finished) {
        for (const CellRecord& record : finished) onEvent(RunEvent::cellFinished(record));
    };

    try {
        for (const std::string& key : deviceKeys) {
            std::vector<Cell> deviceCells;
            std::copy_if(cells.begin(), cells.end(), std::back_inserter(deviceCells),
                         [&](const Cell& cell) { return cell.deviceKey == key; });

            std::optional<DeviceContext> context;
            simulatorClaim.reset();
            std::exception_ptr failure;
            try {
                ProjectFolderGone::require(bundle.root);
                const auto slot = project.devices.find(key);
                // Validation refuses such a project; a run of one records the device as failed.
                if (slot == project.devices.end())
                    throw CaptureFailure("project.json has no device named " + key + ".");
                context = prepare(key, slot->second, profile, profileName, bootedHere, cancellation, &simulatorClaim);
            } catch (const Cancelled&) {
                throw Cancelled();
            } catch (const ProjectFolderGone&) {
                throw;
            } catch (...) {
                if (cancellation.isCancelled()) throw Cancelled();
                failure = std::current_exception();
            }

            if (!context) {
                const std::string text = textOf(failure);
                const FailureReason reason = FailureReason::of(failure);
                log("\u2717 " + key + ": " + text);
                onEvent(RunEvent::deviceFailed(key, text, reason));
                failedDevices.push_back(key);
                std::vector<CellRecord> failed;
                for (const Cell& cell : deviceCells) {
                    CellRecord record = identifyingRecord(bundleID, cell, std::nullopt, InstalledApp{}, profileName);
                    record.status = CellRecord::Status::failed;
                    record.error = text;
                    record.failure = reason;
                    record.capturedAt = ManifestDates::now();
                    failed.push_back(std::move(record));
                }
                // The capture never began, so a picture already on record
                // stays as it was; the device's failure is the run's to tell.
                const std::vector<CellRecord> saved = saveKeeping(failed, true);
                kept += static_cast<int>(failed.size() - saved.size());
                records.insert(records.end(), saved.begin(), saved.end());
                finish(saved);
                continue;
            }

            const std::string& udid = context->device.udid;
            for (std::size_t index = 0; index < deviceCells.size(); ++index) {
                const Cell& cell = deviceCells[index];
                cancellation.check();
                ProjectFolderGone::require(bundle.root);
                currentCell = cell;
                onEvent(RunEvent::cellStarted(cell));

                CellOutcome outcome = capture(cell, *context, profileName, clock, seenSignedIn.contains(udid),
                                              work.path(), recordUnfinished, cancellation);
                const bool clockBlamed = outcome.signedOut && clock && seenSignedIn.contains(udid);
                if (outcome.signedIn) seenSignedIn.insert(udid);
                CellRecord& record = outcome.record;
                if (record.signedOut) record.signedOut->clockTurnedOff = clockBlamed;

                records.push_back(record);
                save({record});
                currentCell.reset();
                onEvent(RunEvent::cellFinished(record));
                if (!outcome.signedOut) continue;

                if (clockBlamed) {
                    ClockNote{bundleID, ManifestDates::now(), context->device.name}.write(noteFile);
                    clock.reset();
                    log(std::string(warningSign) + " App clock turned off for " + bundleID +
                        ": it signed out with its clock set.");
                }
                const std::string message = "Skipped: the app signed out on " + context->device.name +
                                            ". Sign in again there, then re-run the failures.";
                std::vector<CellRecord> skipped;
                for (std::size_t later = index + 1; later < deviceCells.size(); ++later) {
                    CellRecord skip = identifyingRecord(deviceCells[later], *context, profileName);
                    skip.status = CellRecord::Status::skipped;
                    skip.error = message;
                    skip.failure = FailureReason::of(CaptureFailure(message));
                    skip.signedOut = SignedOutEvidence{record.id, context->device.name, std::nullopt, clockBlamed,
                                                       record.signedOut ? record.signedOut->clockWasOn : std::nullopt};
                    skip.capturedAt = ManifestDates::now();
                    skipped.push_back(std::move(skip));
                }
                if (!skipped.empty()) log("    \u23ED " + message);
                records.insert(records.end(), skipped.begin(), skipped.end());
                save(skipped);
                finish(skipped);
                break;
            }
            if (simulatorClaim && shutsDownWhatItBoots &&
                std::find(bootedHere.begin(), bootedHere.end(), udid) != bootedHere.end())
                heldForShutDown.push_back(std::move(*simulatorClaim));
        }
    } catch (...) {
        if (currentCell) onEvent(RunEvent::cellAbandoned(*currentCell));
        shutDown(bootedHere);
        throw;
    }

    shutDown(bootedHere);
    return RunSummary{std::move(records), manifestFile, std::move(failedDevices), kept};
}

}  // namespace veltrix
