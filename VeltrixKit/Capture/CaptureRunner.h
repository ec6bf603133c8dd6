#pragma once
// Runs one capture set on its simulators. This part holds the runner's
// settings and turns a device slot into a ready simulator for its cells.

#include "VeltrixKit/Capture/AccessibilityDriver.h"
#include "VeltrixKit/Capture/ClockPlan.h"
#include "VeltrixKit/Capture/FlowPlayer.h"
#include "VeltrixKit/Capture/RunEvent.h"
#include "VeltrixKit/Capture/RunSummary.h"
#include "VeltrixKit/Capture/SetClaim.h"
#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/DeviceSlot.h"
#include "VeltrixKit/Project/PackageSettings.h"
#include "VeltrixKit/Project/Profile.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/CaptureInputs.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixKit/Simulator/SimulatorApps.h"

#include <QImage>
#include "VeltrixKit/Simulator/SimulatorLock.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct CaptureRunner {
    using Log = std::function<void(const std::string&)>;
    using OnEvent = std::function<void(const RunEvent&)>;

    static constexpr const char* activityReason = "Veltrix is capturing screenshots";

    // What every cell capture of one prepared device slot receives.
    struct DeviceContext {
        std::string key;
        DeviceSlot slot;
        SimulatorDevice device;
        InstalledApp version;
        bool operator==(const DeviceContext&) const = default;
    };

    // Without a driver the runner reads the screen with AXe over the simulator's runner.
    CaptureRunner(ProjectBundle bundle, Simctl simctl, std::shared_ptr<AccessibilityDriver> accessibility, Log log);

    ProjectBundle bundle;
    Simctl simctl;
    std::shared_ptr<AccessibilityDriver> accessibility;
    Log log;
    OnEvent onEvent = [](const RunEvent&) {};
    bool retryClock = false;
    std::optional<std::filesystem::path> clockLibraryCache = std::nullopt;
    bool keepsMacAwake = true;
    bool shutsDownWhatItBoots = false;
    double linkClaimTimeout = 60;  // seconds

    // Resolves, boots, applies the profile and reads the installed app. A udid
    // joins `bootedHere` only when this call booted a shut-down simulator.
    // With `claim`, the simulator's lock is taken into it before anything on
    // the simulator changes; a simulator another process holds throws SimulatorBusy.
    DeviceContext prepare(const std::string& deviceKey, const DeviceSlot& slot, const std::optional<Profile>& profile,
                          const std::optional<std::string>& profileName, std::vector<std::string>& bootedHere,
                          const Cancellation& cancellation = {}, std::optional<SimulatorLock>* claim = nullptr) const;
    // What a failure keeps of the failing screen's tree.
    struct FailureTree {
        std::optional<std::string> path;  // relative to the output root
        std::optional<QByteArray> raw;
        std::optional<std::vector<AccessibilityElement>> elements;
        std::optional<AccessibilityElement> secureField;
        std::optional<int> secureFieldIndex;
    };

    // "_trees/" + the capture's path with ".png" turned into ".accessibility.json";
    // without data, a tree left from an earlier capture is removed. Never throws.
    std::optional<std::string> saveTree(const std::optional<QByteArray>& tree, const Cell& cell) const;
    // Evidence under "_failures/"; what cannot be saved is left out, silently.
    std::optional<std::string> saveFailureScreenshot(const Cell& cell, const std::string& udid,
                                                     const Cancellation& cancellation = {}) const;
    FailureTree saveFailureTree(const Cell& cell, const std::string& udid, const std::optional<QByteArray>& known,
                                const Cancellation& cancellation = {}) const;
    // The password field that shows the app signed out: on the failing screen,
    // not asked for by the flow, and not in front of the app by another app.
    std::optional<AccessibilityElement> signOutField(const FailureTree& tree, const std::vector<FlowStep>& steps,
                                                     const std::string& udid,
                                                     const Cancellation& cancellation = {}) const;
    // The error of a record skipped because the app signed out.
    static std::string signOutSentence(const std::string& errorText, bool clockWasOn, bool seenSignedIn);
    // Shortest round-trip form, always with a fractional part: 2 is "2.0".
    static std::string secondsText(double seconds);

    // A flow player for one cell: its notes go to the log and out as progress events.
    FlowPlayer player(const Cell& cell, const std::string& udid) const;

    // The environment of a launch step: the step's own variables win over the
    // package's; the clock plan adds its own, rebuilding a deleted library first.
    Environment launchEnvironment(const LaunchStep& step, const std::optional<ClockPlan>& clock,
                                  const PackageSettings& package, const Cancellation& cancellation = {}) const;
    // Plays one step of a cell's flow in the cell's locale.
    void perform(const FlowStep& step, const Cell& cell, const std::string& udid, const std::optional<ClockPlan>& clock,
                 const PackageSettings& package, const Cancellation& cancellation = {}) const;

    // The fields that name a cell's capture, shared by every record of it.
    CellRecord identifyingRecord(const Cell& cell, const DeviceContext& context,
                                 const std::optional<std::string>& profileName) const;
    // The same from the facts alone: the project's bundle identifier, the
    // simulator (if known) and the installed app; captured now.
    static CellRecord identifyingRecord(const std::string& bundleID, const Cell& cell,
                                        const std::optional<SimulatorDevice>& simulator, const InstalledApp& app,
                                        const std::optional<std::string>& profileName);
    // Stores the settled frame, decoded, as the cell's PNG after its size check
    // and a check that no symbolic link is on its way. The new file is written
    // whole beside the old one; only then does a PNG that is being replaced
    // get an "interrupted" record through `recordUnfinished`, so a crash never
    // leaves an old record beside a new picture, and a full disk never costs
    // the old picture its record. What fails from the writing on throws
    // PictureNotStored, the old PNG as it was. Returns the written size and
    // the file's SHA-256, which the record keeps so that an export knows the
    // picture whole by its bytes.
    struct StoredCapture {
        PixelSize size;
        std::string sha256;
    };
    StoredCapture storeCapture(const Cell& cell, const DeviceContext& context,
                               const std::optional<std::string>& profileName, QImage lastFrame,
                               const std::function<void(const CellRecord&)>& recordUnfinished) const;

    // The answer of one cell capture.
    struct CellOutcome {
        CellRecord record;
        bool signedOut = false;  // the failure was taken for the app having signed out
        bool signedIn = false;   // on success, what the settled-screen check saw
        // The new picture could not be stored, so the earlier one, and its record, stay.
        bool pictureKept = false;
        bool operator==(const CellOutcome&) const = default;
    };

    // Captures one cell on its prepared device. Every failure becomes the
    // record; only cancellation escapes, as Cancelled.
    CellOutcome capture(const Cell& cell, const DeviceContext& context, const std::optional<std::string>& profileName,
                        const std::optional<ClockPlan>& clock, bool seenSignedIn,
                        const std::filesystem::path& workDirectory,
                        const std::function<void(const CellRecord&)>& recordUnfinished,
                        const Cancellation& cancellation = {}) const;
    // The failure branch of `capture`: evidence, the failed (or skipped) record.
    CellOutcome failCapture(std::exception_ptr error, int failingStep, const Cell& cell, const DeviceContext& context,
                            const std::optional<std::string>& profileName, const std::optional<ClockPlan>& clock,
                            bool seenSignedIn, const Cancellation& cancellation = {}) const;
    // What a record says the capture was made of (state facts only, no installed apps).
    CaptureInputs inputs(const Cell& cell) const;

    // Captures every cell of `set` that `filter` keeps, saving each record
    // into the set's manifest as soon as it is made. Takes the set's claim
    // first: SetBeingCaptured while another run has it. Throws
    // ProjectFolderGone when the project folder is not (or no longer) there,
    // and Cancelled when cancelled. A device that cannot be prepared leaves
    // every picture on record as it was.
    RunSummary run(const std::string& set, const MatrixFilter& filter, const Cancellation& cancellation = {}) const;
    // The same with the claim taken before (the command line holds it through its setup check).
    RunSummary run(SetClaim claim, const MatrixFilter& filter, const Cancellation& cancellation = {}) const;

    // Tries every shutdown even when the run was cancelled; never throws.
    void shutDown(const std::vector<std::string>& udids) const;
};

}  // namespace veltrix
