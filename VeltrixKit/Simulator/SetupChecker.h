#pragma once
// Checks this machine for what a project's runs need and reports each finding
// as a row. It never throws: whatever cannot be inspected becomes a row.

#include "VeltrixKit/Project/InstallReaderCommand.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Simulator/Setup.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixKit/Simulator/SimulatorApps.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

struct SetupChecker {
    static constexpr std::string_view selectXcodeCommand = "sudo xcode-select -s /Applications/Xcode.app";
    static constexpr std::string_view acceptLicenceCommand = "sudo xcodebuild -license accept";
    static constexpr std::string_view installReaderCommand = veltrix::installReaderCommand;
    static constexpr std::string_view xcodeDownload = "https://developer.apple.com/xcode/";

    Simctl simctl;
    SimulatorApps apps;
    std::function<std::optional<std::string>()> locateReader;

    // locateReader defaults to the AXe search over this process's environment.
    SetupChecker(Simctl simctl, SimulatorApps apps, std::function<std::optional<std::string>()> locateReader = {});

    SetupCheck checkXcode(const Cancellation& cancellation = {}) const;
    SetupReport check(const Project& project, const Cancellation& cancellation = {}) const;

    static std::optional<std::string> xcodeVersion(std::string_view output);
    static std::optional<std::string> root(const SimulatorDevice& device,
                                           const std::vector<SimulatorRuntime>& runtimes);
    static SetupReport incomplete(std::vector<SetupCheck> rows, const Project& project);

    static std::optional<std::pair<DeviceTypeChoice, RuntimeChoice>> creation(
        const DeviceSlot& slot, const std::string& name, const std::vector<SimulatorDeviceType>& types,
        const std::vector<SimulatorRuntime>& runtimes);
    // Throws SetupFixError before touching the simulator, then takes its
    // cross-process lock (SimulatorBusy while another holds it), boots it and installs.
    void install(const std::filesystem::path& build, const SimulatorDevice& simulator, const std::string& bundleID,
                 const Cancellation& cancellation = {}) const;
    // The same for a simulator known by its udid alone, which then names it.
    void install(const std::filesystem::path& build, const std::string& udid, const std::string& bundleID,
                 const Cancellation& cancellation = {}) const {
        install(build, SimulatorDevice{udid, udid, {}, {}, std::nullopt}, bundleID, cancellation);
    }

private:
    // The rows after Xcode's, in the report's order: a refused licence (which
    // ends the report), the runtimes, the screen reader and each slot's
    // simulator and app.
    std::optional<SetupCheck> licenceProblem(const Cancellation& cancellation) const;
    static std::vector<SetupCheck> runtimeRows(const Project& project, const std::vector<std::string>& keys,
                                               const std::vector<SimulatorDevice>& devices,
                                               const std::vector<SimulatorRuntime>& runtimes);
    std::optional<SetupCheck> readerRow(const Project& project) const;
    // Every slot's simulator row, then every slot's app row.
    std::vector<SetupCheck> slotRows(const Project& project, const std::vector<std::string>& keys,
                                     const std::vector<SimulatorDevice>& devices,
                                     const std::vector<SimulatorRuntime>& runtimes,
                                     const Cancellation& cancellation) const;
};

}  // namespace veltrix
