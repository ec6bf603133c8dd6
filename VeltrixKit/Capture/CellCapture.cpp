/*
 * Takes one cell from a prepared simulator to a stored PNG and a record that describes it. The
 * capture method sets up the app, plays the flow, waits for the picture to settle, checks the
 * screen, and only then hands the frame to storeCapture. Files beside the picture, and the record
 * itself, come after the picture is on disk. What is thrown inside its try block goes to
 * failCapture together with the step that was under way. Both the unfinished record written during
 * a replacement and the final one start from identifyingRecord, so they name the same cell.
 */
#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/SettleDetector.h"
#include "VeltrixKit/Capture/SettledScreenCheck.h"
#include "VeltrixKit/Core/FileErrorText.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/ProjectFolderGone.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/CaptureFile.h"
#include "VeltrixKit/Simulator/CaptureState.h"

#include <QDateTime>

namespace veltrix {

namespace {

// The data container, or nothing; a failed question only means no package report.
std::optional<std::string> dataContainer(const Simctl& simctl, const std::string& udid, const std::string& bundleID,
                                         const Cancellation& cancellation) {
    // An empty answer and an ordinary error both end as nullopt. Cancelled has its own handler
    // first, so that the general one cannot turn a cancelled run into a missing container.
    try {
        std::string folder = simctl.appContainer(udid, bundleID, "data", cancellation);
        if (!folder.empty()) return folder;
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {}
    return std::nullopt;
}

}  // namespace

// Fills only what is known whatever the outcome. Status, error and outputs are left to the caller,
// which sets them once it knows how the capture went.
CellRecord CaptureRunner::identifyingRecord(const std::string& bundleID, const Cell& cell,
                                            const std::optional<SimulatorDevice>& simulator, const InstalledApp& app,
                                            const std::optional<std::string>& profileName) {
    CellRecord record;
    record.id = cell.id();
    record.frame = cell.frame.name;
    record.position = cell.position;
    record.locale = cell.locale;
    record.device = cell.deviceKey;
    record.appearance = cell.appearance;
    record.profile = profileName;
    record.state = cell.frame.state;
    // Without a known simulator the field stays unset, rather than holding empty names.
    if (simulator) record.simulator = CellRecord::Simulator{simulator->name, simulator->udid, simulator->runtime};
    record.app = CellRecord::App{bundleID, app.version, app.build, app.name};
    record.capturedAt = QDateTime::currentDateTimeUtc();
    return record;
}

CellRecord CaptureRunner::identifyingRecord(const Cell& cell, const DeviceContext& context,
                                            const std::optional<std::string>& profileName) const {
    return identifyingRecord(bundle.project.app.bundleID, cell, context.device, context.version, profileName);
}

CaptureRunner::StoredCapture CaptureRunner::storeCapture(
    const Cell& cell, const DeviceContext& context, const std::optional<std::string>& profileName, QImage lastFrame,
    const std::function<void(const CellRecord&)>& recordUnfinished) const {
    // The size is read here because the image is moved into the writer further down.
    const PixelSize size = Images::size(lastFrame);
    // A slot without an expected size accepts what the simulator gives. With one, both sides must
    // match: a slot expecting 1200 x 2600 refuses a 2600 x 1200 frame, before any folder is made
    // or file written.
    if (context.slot.expectedSize && *context.slot.expectedSize != size)
        throw VeltrixError::sizeMismatch(*context.slot.expectedSize, size);

    // This check and the two around it stand outside the try block, so their errors keep their own
    // types instead of becoming PictureNotStored.
    ProjectFolderGone::require(bundle.root);
    // Readers refuse a capture reached through a link, so nothing is written through one.
    const PathBelow checked = checkPathBelow(bundle.outputRoot(), cell.relativePath(), LastPiece::linkItself);
    if (!checked) throw CaptureFailure("The capture wasn't saved: " + checked.refusal);
    const std::filesystem::path& destination = checked.path;
    try {
        std::filesystem::create_directories(destination.parent_path());
        // The callback runs inside the writer. For a first capture there is no PNG to replace, so
        // it returns without recording anything; otherwise the old picture's record is marked
        // failed before the new file takes its place.
        std::string digest = Images::writeOpaquePNG(std::move(lastFrame), destination, [&] {
            if (!entryExists(destination)) return;
            CellRecord unfinished = identifyingRecord(cell, context, profileName);
            unfinished.status = CellRecord::Status::failed;
            unfinished.error = std::string(CellRecord::interruptedSentence);
            unfinished.failure = FailureReason{FailureReason::Other{}};
            recordUnfinished(unfinished);
        });
        return {size, std::move(digest)};
    } catch (const Cancelled&) {
        throw;
    } catch (const std::filesystem::filesystem_error& error) {
        // filesystem_error is itself a std::exception, so it has to be caught before the general
        // handler to get its own sentence.
        throw PictureNotStored(fileErrorSentence(error));
    } catch (const std::exception& error) {
        throw PictureNotStored(error.what());
    }
}

CaptureRunner::CellOutcome CaptureRunner::capture(const Cell& cell, const DeviceContext& context,
                                                  const std::optional<std::string>& profileName,
                                                  const std::optional<ClockPlan>& clock, bool seenSignedIn,
                                                  const std::filesystem::path& workDirectory,
                                                  const std::function<void(const CellRecord&)>& recordUnfinished,
                                                  const Cancellation& cancellation) const {
    log("  \u2022 " + cell.locale + " " + (cell.appearance == Appearance::dark ? "dark" : "light") + " " +
        cell.frame.name);
    // Gathered before the app is touched and kept until the record is built, so the record tells
    // what the capture started from.
    CaptureInputs captureInputs = inputs(cell);
    captureInputs.clock = clock.has_value();

    const Project& project = bundle.project;
    const std::string& udid = context.device.udid;
    const std::string& bundleID = project.app.bundleID;
    const auto set = project.sets.find(cell.setName);
    const CaptureSet* captureSet = set == project.sets.end() ? nullptr : &set->second;
    // A cell whose set is not in the project still gets settings: the defaults merged with the
    // frame's own.
    const PackageSettings package =
        captureSet ? captureSet->packageSettings(cell.frame) : PackageSettings{}.merged(cell.frame.package);
    const auto flow = project.flows.find(cell.frame.flow);
    // A missing flow gives an empty list here and is reported inside the try block, where it can
    // become a failed record.
    const std::vector<FlowStep> steps = flow == project.flows.end() ? std::vector<FlowStep>{} : flow->second;

    // Declared outside the try block so that the catch can still read it.
    int failingStep = 0;
    try {
        // The app is stopped first, so it is not running while its appearance and saved state are
        // changed.
        simctl.terminate(udid, bundleID, cancellation);
        simctl.setAppearance(udid, cell.appearance, cancellation);
        if (cell.frame.state) {
            const std::filesystem::path folder = bundle.stateFolder(*cell.frame.state);
            for (const std::string& warning : CaptureStateStore(simctl).restore(
                     bundleID, context.device, folder, QDateTime::currentDateTimeUtc(), cancellation))
                log("    \u26A0\uFE0E " + warning);
        }
        // Asked once, then used both to clear the old report and to read the new one. With nullopt
        // both are skipped and the record has no package report.
        const std::optional<std::string> container = dataContainer(simctl, udid, bundleID, cancellation);
        // Only a report written during this capture may be read afterwards.
        if (container) PackageReport::clear(*container);
        // A validated project never gets here; an unchecked one gets a sentence.
        if (flow == project.flows.end())
            throw CaptureFailure("The frame's flow \"" + cell.frame.flow + "\" isn't in the project.");

        const int count = int(steps.size());
        for (int i = 0; i < count; ++i) {
            // Set before the step runs, so a throw from perform names that step. With three steps
            // it goes 0, 1, 2.
            failingStep = i;
            onEvent(RunEvent::flowStep(cell, i, count, steps[std::size_t(i)].summary()));
            perform(steps[std::size_t(i)], cell, udid, clock, package, cancellation);
        }
        // Failures while settling, checking or storing are counted against the last step: index 2
        // of three steps, or 0 for an empty flow.
        failingStep = count > 0 ? count - 1 : 0;

        SettleDetector detector;
        detector.options = project.settle;
        detector.takeScreenshot = [&](const std::filesystem::path& file, const Cancellation& c) {
            simctl.screenshot(udid, file.string(), c);
        };
        detector.onFrame = [&](const SettleProgress& progress) { onEvent(RunEvent::settling(cell, progress)); };
        SettleOutcome settled = detector.waitForSettle(workDirectory, cancellation);

        // An app that ended stays listed with "-" for its process; only a process number means it runs.
        if (!simctl.runningPID(udid, bundleID, cancellation)) throw AppQuit();
        // Runs before storeCapture, so a screen that is refused here leaves the earlier PNG and
        // its record untouched.
        const SettledScreenCheck check{.simctl = simctl, .driver = *accessibility, .log = log};
        const SettledScreen screen = check.check(udid, bundleID, steps, cancellation);

        const StoredCapture stored =
            storeCapture(cell, context, profileName, std::move(settled.picture), recordUnfinished);
        const PixelSize size = stored.size;
        std::error_code ignored;
        // The picture is already stored, so a working frame that cannot be removed must not fail
        // the capture.
        std::filesystem::remove(settled.frame, ignored);
        // Saved after the picture, so a capture that fails earlier does not replace the tree
        // belonging to the old PNG.
        const std::optional<std::string> tree = saveTree(screen.tree, cell);
        const std::optional<PackageReport> report =
            container ? PackageReport::read(*container) : std::optional<PackageReport>{};
        // Only a warning; the picture is kept and the record simply carries no report.
        if (package.usesFeatures() && !report)
            log("    \u26A0\uFE0E this build doesn't include the Veltrix package, so its settings were ignored");
        if (settled.result.settled)
            log("    \u2713 " + cell.relativePath() + " (settled in " + secondsText(settled.result.seconds) + "s)");
        else
            log("    \u26A0\uFE0E " + cell.relativePath() + ": still changing after " +
                secondsText(project.settle.timeout) + "s; saved the last frame");

        CellRecord record = identifyingRecord(cell, context, profileName);
        // A screen still moving at the timeout is not a failure: its last frame is stored like a
        // settled one, and only the status tells them apart.
        record.status = settled.result.settled ? CellRecord::Status::captured : CellRecord::Status::unsettled;
        record.outputs = {CellRecord::Output{std::string(CellRecord::Output::screenshotKind), cell.relativePath(),
                                             size.width, size.height, stored.sha256}};
        // Given the path of the finished file, so it has to come after storeCapture.
        CaptureFile::stamp(record.outputs.front(), bundle.outputRoot() / cell.relativePath());
        record.settle = settled.result;
        record.accessibilityTree = tree;
        // The status bar is recorded only when the set names a profile the project has. A profile
        // that leaves it out is recorded with a default StatusBar.
        if (captureSet && captureSet->profile) {
            if (auto profile = project.profiles.find(*captureSet->profile); profile != project.profiles.end())
                record.statusBar = profile->second.statusBar.value_or(StatusBar{});
        }
        record.inputs = captureInputs;
        record.package = report;
        // The false is signedOut, since this is the success path; pictureKept keeps its default
        // because the new picture was stored.
        return {record, false, screen.signedIn};
    } catch (...) {
        return failCapture(std::current_exception(), failingStep, cell, context, profileName, clock, seenSignedIn,
                           cancellation);
    }
}

}  // namespace veltrix
