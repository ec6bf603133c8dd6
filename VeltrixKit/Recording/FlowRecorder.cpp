/*
 * Drives one cell's app on a simulator and turns each action into a reading of the resulting
 * screen. prepare comes first: it locks and boots the simulator, applies the cell's settings and
 * stores the device, clock and package that later calls use. play restarts the app, performs the
 * steps through a FlowPlayer and, like tap and swipe, ends in settledScreen, which waits for the
 * picture to hold still before reading the accessibility tree. The mutex is recursive because
 * these methods call one another while holding it.
 */
#include "VeltrixKit/Recording/FlowRecorder.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/ProcessFolder.h"
#include "VeltrixKit/Core/Text.h"

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Capture/SettleDetector.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Simulator/AppClock.h"
#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixKit/Simulator/DeviceSetup.h"

#include <QDateTime>
#include <QUuid>

namespace veltrix {

namespace {

// Removes the settle folder however the read ends.
struct TemporaryFolder {
    std::filesystem::path path;
    explicit TemporaryFolder(const std::string& prefix) {
        path = temporaryFolder() / (prefix + freshUUID());
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder() {
        // With an error_code, a failed removal is not thrown; an exception leaving a destructor
        // would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

FlowRecorder::FlowRecorder(ProjectBundle bundle, Cell cell, Simctl simctl,
                           std::shared_ptr<AccessibilityDriver> accessibility, Log log)
    : bundle(std::move(bundle)),
      cell(std::move(cell)),
      simctl(std::move(simctl)),
      accessibility(std::move(accessibility)),
      log(std::move(log)) {
    // The parameter of the same name has been moved from and is null by now, so this-> is needed
    // to test the member. The same goes for simctl below.
    if (!this->accessibility)
        this->accessibility = std::make_shared<AXeDriver>(std::nullopt, this->simctl.sharedRunner());
}

SimulatorDevice FlowRecorder::prepare(const Cancellation& cancellation) {
    std::lock_guard lock(mutex_);
    const auto slot = project().devices.find(cell.deviceKey);
    if (slot == project().devices.end()) throw VeltrixError::unknownName("device", cell.deviceKey);
    SimulatorDevice found = simctl.resolve(slot->second, cell.deviceKey, cancellation);
    // A second prepare of the same simulator keeps the lock it holds.
    if (!simulatorLock_ || !device || device->udid != found.udid) {
        // Released before the new one is taken. A prepare that failed midway can leave a lock with
        // no device set, and take would then meet this recorder's own lock.
        simulatorLock_.reset();
        simulatorLock_ = SimulatorLock::take(found);
    }
    say("▸ " + cell.deviceKey + ": " + found.name + " (" + found.udid + ")");
    simctl.startBoot(found.udid, cancellation);
    simctl.waitUntilBooted(found.udid, cancellation);
    // Said here, by name, rather than as the launch command's failure on the first replay.
    simctl.appContainer(found.udid, bundleID(), "app", cancellation);

    // A missing set, a set without a profile and an unknown profile name all leave the profile
    // empty; its setup is then skipped without an error.
    const auto set = project().sets.find(cell.setName);
    std::optional<Profile> profile;
    if (set != project().sets.end() && set->second.profile) {
        const auto named = project().profiles.find(*set->second.profile);
        if (named != project().profiles.end()) profile = named->second;
    }
    if (profile) DeviceSetup{simctl}.apply(*profile, found.udid, cancellation);
    simctl.setAppearance(found.udid, cell.appearance, cancellation);
    const std::optional<PackageSettings> setPackage =
        set != project().sets.end() ? set->second.package : std::optional<PackageSettings>{};
    package = setPackage.value_or(PackageSettings{}).merged(cell.frame.package);

    if (profile && profile->appClock) {
        if (const auto setting = AppClock::Setting::parse(*profile->appClock)) {
            const auto note = ClockNote::load(ClockNote::file(bundle.outputRoot()));
            // A note for this bundle ID leaves the clock plan unset here; a note for another app
            // does not.
            if (!note || note->bundleId != bundleID()) {
                const auto library = AppClock::library(simctl.runner(), clockLibraryCache, cancellation);
                clock = ClockPlan{*setting, profile->statusBar, library};
            }
        }
    }
    // Stored last, so if a step above throws on the first prepare, udid() stays empty.
    device = found;
    return found;
}

// Only the lock goes. The device is kept, and a later prepare takes a new lock even for the same
// simulator.
void FlowRecorder::releaseSimulator() {
    std::lock_guard lock(mutex_);
    simulatorLock_.reset();
}

FlowPlayer::LaunchEnvironment FlowRecorder::environment() const {
    // Captures copies, so the function stays usable after the recorder is gone and does not see a
    // later prepare.
    return [clock = clock, package = package](const LaunchStep& step) {
        Environment out = step.environment;
        // emplace leaves a name that is already there alone, so a variable set by the step wins
        // over the package's.
        for (const auto& [name, value] : package.environment()) out.emplace(name, value);
        return clock ? clock->environment(std::move(out)) : out;
    };
}

void FlowRecorder::freshStart(const Cancellation& cancellation) {
    std::lock_guard lock(mutex_);
    // The app is stopped before its state is restored, so it isn't running while its data is
    // replaced. Without a named state, stopping it is all that happens.
    simctl.terminate(udid(), bundleID(), cancellation);
    if (!cell.frame.state || !device) return;
    const auto folder = bundle.stateFolder(*cell.frame.state);
    for (const std::string& warning :
         CaptureStateStore(simctl).restore(bundleID(), *device, folder, QDateTime::currentDateTimeUtc(), cancellation))
        say("    \u26A0\uFE0E " + warning);
}

FlowPlayer FlowRecorder::player(double linkClaimTimeout) const {
    FlowPlayer out(simctl, accessibility, bundleID());
    out.linkClaimTimeout = linkClaimTimeout;
    out.udid = udid();
    out.note = [log = log](const std::string& remark) {
        // Calling an empty std::function throws, hence the test.
        if (log) log("    " + remark);
    };
    out.clock = flowClock;
    return out;
}

RecordedScreen FlowRecorder::play(const std::vector<FlowStep>& steps, const Cancellation& cancellation) {
    std::lock_guard lock(mutex_);
    freshStart(cancellation);
    const FlowPlayer flowPlayer = player(flowLinkClaimTimeout);
    const auto launchEnvironment = environment();
    for (const FlowStep& step : steps) {
        cancellation.check();
        flowPlayer.perform(step, cell.locale, launchEnvironment, cancellation);
    }
    return settledScreen(cancellation);
}

RecordedScreen FlowRecorder::tap(QPointF point, const Cancellation& cancellation) {
    std::lock_guard lock(mutex_);
    accessibility->tap(udid(), point, cancellation);
    return settledScreen(cancellation);
}

RecordedScreen FlowRecorder::swipe(QPointF from, QPointF to, const Cancellation& cancellation) {
    std::lock_guard lock(mutex_);
    accessibility->swipe(udid(), from, to, cancellation);
    // Comes on top of the settle wait; a tap goes straight to that wait.
    flowClock->sleep(swipePause, cancellation);
    return settledScreen(cancellation);
}

RecordedScreen FlowRecorder::settledScreen(const Cancellation& cancellation) {
    std::lock_guard lock(mutex_);
    const TemporaryFolder folder("veltrix-record-");
    SettleDetector detector;
    detector.options = settle;
    detector.takeScreenshot = [&](const std::filesystem::path& file, const Cancellation& c) {
        simctl.screenshot(udid(), file.string(), c);
    };
    detector.now = [clock = flowClock] { return clock->now(); };
    detector.pause = [clock = flowClock](std::chrono::duration<double> d, const Cancellation& c) {
        clock->sleep(d.count(), c);
    };
    detector.waitForSettle(folder.path, cancellation);

    // read holds the current attempt, remembered the latest tree with fewer than two elements. If
    // attempt 1 gives one element and attempts 2 and 3 throw, the tree from attempt 1 is used.
    std::optional<AccessibilitySnapshot> read, remembered;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        cancellation.check();
        read.reset();
        try {
            read = accessibility->snapshot(udid(), cancellation);
        } catch (const Cancelled&) {
            // Passed on ahead of the general handler, so that cancelling ends the read instead of
            // counting as a failed attempt.
            throw;
        } catch (const std::exception&) {}
        if (read && read->elements.size() >= 2) break;
        if (read) remembered = read;
        // No pause after the last attempt, so three attempts wait at most 2 × 0.4 = 0.8 seconds
        // between them.
        if (attempt < 3) flowClock->sleep(readPause, cancellation);
    }
    if (!read) read = remembered;
    if (!read) throw CaptureFailure("Couldn't read the screen's accessibility tree");

    // Stays empty when the lookup fails, and an app in front then counts as another app.
    std::optional<std::int32_t> pid;
    try {
        pid = simctl.runningPID(udid(), bundleID(), cancellation);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {}
    cancellation.check();

    std::optional<std::string> otherApp;
    // With pid 412, a front app of pid 412 is the app under capture and otherApp stays empty; pid
    // 98 in front is reported by name.
    if (const auto front = read->frontmostApp(); front && !(pid && *pid == front->pid)) {
        // The empty string differs from no value: it says another app is in front but has no name.
        if (!front->name) return RecordedScreen{read->elements, std::string()};
        otherApp = std::string(text::trimmedOfWhiteSpace(*front->name));
    }
    // A single element is accepted only with another app in front; otherwise so small a tree
    // counts as a failed read.
    if (read->elements.size() > 1 || otherApp) return RecordedScreen{read->elements, otherApp};
    throw CaptureFailure("Couldn't read the screen's accessibility tree: it came back empty three times");
}

}  // namespace veltrix
