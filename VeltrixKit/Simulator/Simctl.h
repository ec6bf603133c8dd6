#pragma once
// The facade over Xcode's simulator tool, always run as /usr/bin/xcrun with
// simctl first. It holds no state: every operation asks the tool afresh.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/ContentSize.h"
#include "VeltrixKit/Project/DeviceSlot.h"
#include "VeltrixKit/Project/PixelSize.h"
#include "VeltrixKit/Project/StatusBar.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "VeltrixKit/Simulator/SimulatorApps.h"

#include <QTimeZone>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltrix {

// A screenshot the simulator could not take, in one sentence with the
// tool's own reason: not the command line and the picture's temporary path.
class ScreenshotFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SimulatorDevice {
    std::string udid;
    std::string name;
    std::string state;    // the tool's word: Booted, Shutdown, ...
    std::string runtime;  // display name, e.g. "iOS 18.2"
    std::optional<std::string> deviceType;

    bool isBooted() const { return state == "Booted"; }
    // com.apple.CoreSimulator.SimRuntime.iOS-18-2 -> "iOS 18.2"
    static std::string runtimeName(const std::string& identifier);
    bool operator==(const SimulatorDevice&) const = default;
};

struct SimulatorRuntime {
    std::string identifier;
    std::string name;
    std::string version;
    std::set<std::string> supportedDeviceTypes;
    std::optional<std::string> root;
    bool operator==(const SimulatorRuntime&) const = default;
};

struct SimulatorDeviceType {
    std::string identifier;
    std::string name;
    std::string family;  // "iPhone" or "iPad"
    std::optional<PixelSize> screen;
    bool operator==(const SimulatorDeviceType&) const = default;
};

// Newest version first, digit runs compared as numbers; stable.
void sortByRuntimeOrder(std::vector<SimulatorRuntime>& runtimes);
// Text comparison in which digit runs count as whole numbers (17.10 > 17.9).
int compareNumerically(const std::string& a, const std::string& b);

class Simctl {
public:
    static constexpr const char* xcrun = "/usr/bin/xcrun";
    static constexpr const char* safariBundleID = "com.apple.mobilesafari";

    explicit Simctl(std::shared_ptr<ProcessRunner> runner) : runner_(std::move(runner)) {}

    // The pause between the process checks of stop().
    std::chrono::milliseconds stopPause{200};
    ProcessRunner& runner() const { return *runner_; }
    const std::shared_ptr<ProcessRunner>& sharedRunner() const { return runner_; }

    // Devices
    std::vector<SimulatorDevice> availableDevices(const Cancellation& c = {}) const;
    static std::vector<SimulatorDevice> match(const DeviceSlot& slot, const std::vector<SimulatorDevice>& devices);
    SimulatorDevice resolve(const DeviceSlot& slot, const std::string& key, const Cancellation& c = {}) const;
    bool startBoot(const std::string& udid, const Cancellation& c = {}) const;
    void waitUntilBooted(const std::string& udid, const Cancellation& c = {}) const;
    void boot(const std::string& udid, const Cancellation& c = {}) const;
    void shutdown(const std::string& udid, const Cancellation& c = {}) const;
    std::string create(const std::string& name, const std::string& deviceType, const std::string& runtime,
                       const Cancellation& c = {}) const;
    bool hasDeveloperTools(const Cancellation& c = {}) const;

    // Apps and screen
    void install(const std::string& udid, const std::string& app, const Cancellation& c = {}) const;
    void launch(const std::string& udid, const std::string& bundleID, const std::vector<std::string>& arguments,
                const Environment& environment, const Cancellation& c = {}) const;
    void terminate(const std::string& udid, const std::string& bundleID, const Cancellation& c = {}) const;
    void openURL(const std::string& udid, const std::string& url, const Cancellation& c = {}) const;
    std::string appContainer(const std::string& udid, const std::string& bundleID, const std::string& kind,
                             const Cancellation& c = {}) const;
    std::map<std::string, std::string> groupContainers(const std::string& udid, const std::string& bundleID,
                                                       const Cancellation& c = {}) const;
    InstalledApp installedVersion(const std::string& udid, const std::string& bundleID,
                                  const Cancellation& c = {}) const;
    bool isRunning(const std::string& udid, const std::string& bundleID, const Cancellation& c = {}) const;
    std::optional<std::int32_t> runningPID(const std::string& udid, const std::string& bundleID,
                                           const Cancellation& c = {}) const;
    // Whether the app runs, as the service list says: none when the list is
    // empty and so says nothing either way.
    std::optional<bool> appRuns(const std::string& udid, const std::string& bundleID, const Cancellation& c = {}) const;
    // Terminates and returns once no process of the app runs.
    void stop(const std::string& udid, const std::string& bundleID, const Cancellation& c = {}) const;
    void screenshot(const std::string& udid, const std::string& path, const Cancellation& c = {}) const;
    void overrideStatusBar(const std::string& udid, const StatusBar& statusBar,
                           const QTimeZone& timeZone = QTimeZone::systemTimeZone(), const Cancellation& c = {}) const;
    void setAppearance(const std::string& udid, Appearance appearance, const Cancellation& c = {}) const;
    void setContentSize(const std::string& udid, ContentSize size, const Cancellation& c = {}) const;

    // Runtimes and device types
    std::vector<SimulatorRuntime> availableRuntimes(const Cancellation& c = {}) const;
    std::vector<SimulatorDeviceType> availableDeviceTypes(const Cancellation& c = {}) const;
    static std::optional<PixelSize> screenSize(const std::string& bundlePath);

private:
    ProcessResult simctl(std::vector<std::string> arguments, const Cancellation& c,
                         const Environment& environment = {}) const;
    ProcessResult tolerant(std::vector<std::string> arguments, const Cancellation& c) const;

    std::shared_ptr<ProcessRunner> runner_;
};

}  // namespace veltrix
