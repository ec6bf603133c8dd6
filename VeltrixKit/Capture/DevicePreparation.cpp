#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Simulator/DeviceSetup.h"

#include <algorithm>
#include <thread>

namespace veltrix {

CaptureRunner::CaptureRunner(ProjectBundle bundle, Simctl simctl, std::shared_ptr<AccessibilityDriver> accessibility,
                             Log log)
    : bundle(std::move(bundle)),
      simctl(std::move(simctl)),
      accessibility(std::move(accessibility)),
      log(std::move(log)) {
    if (!this->accessibility)
        this->accessibility = std::make_shared<AXeDriver>(std::nullopt, this->simctl.sharedRunner());
}

CaptureRunner::DeviceContext CaptureRunner::prepare(const std::string& deviceKey, const DeviceSlot& slot,
                                                    const std::optional<Profile>& profile,
                                                    const std::optional<std::string>& profileName,
                                                    std::vector<std::string>& bootedHere,
                                                    const Cancellation& cancellation,
                                                    std::optional<SimulatorLock>* claim) const {
    SimulatorDevice device = simctl.resolve(slot, deviceKey, cancellation);
    if (claim) *claim = SimulatorLock::take(device);
    log("▸ " + deviceKey + ": " + device.name + ", " + device.runtime + " (" + device.udid + ")");
    onEvent(RunEvent::deviceStarted(deviceKey, device));
    if (device.state != "Booted") log("  booting…");

    // Only a simulator that was shut down and that this call really booted is ours to shut down.
    bool added = false;
    if (device.state == "Shutdown" &&
        std::find(bootedHere.begin(), bootedHere.end(), device.udid) == bootedHere.end()) {
        bootedHere.push_back(device.udid);
        added = true;
    }
    if (!simctl.startBoot(device.udid, cancellation) && added) std::erase(bootedHere, device.udid);
    simctl.waitUntilBooted(device.udid, cancellation);

    if (profile) {
        DeviceSetup{simctl}.apply(*profile, device.udid, cancellation);
        log("  applied profile " + profileName.value_or(""));
    }
    const std::string& bundleID = bundle.project.app.bundleID;
    InstalledApp installed = simctl.installedVersion(device.udid, bundleID, cancellation);
    log("  " + bundleID + " " + installed.version.value_or("?") + " (" + installed.build.value_or("?") + ")");
    return DeviceContext{deviceKey, slot, device, installed};
}

void CaptureRunner::shutDown(const std::vector<std::string>& udids) const {
    if (!shutsDownWhatItBoots || udids.empty()) return;
    // Its own thread and a fresh token: cancelling the run must not stop the shutdowns.
    std::thread worker([&] {
        for (const auto& udid : udids) {
            try {
                simctl.shutdown(udid);
                log("▸ shut down " + udid);
            } catch (const std::exception& error) {
                log("⚠︎ Couldn't shut down " + udid + ": " + error.what());
            }
        }
    });
    worker.join();
}

}  // namespace veltrix
