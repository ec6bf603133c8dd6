#pragma once
// Planning a new project from what the machine has: the simulators and the
// apps on them offered as choices, slot keys and defaults proposed, the
// user's picks checked, and a starter project.json written.

#include "VeltrixKit/Project/AppStoreSizes.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixKit/Simulator/SimulatorApps.h"

#include <QLocale>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix {

struct SimulatorChoice {
    SimulatorDevice device;
    std::string family;
    std::optional<PixelSize> screen;

    const std::string& id() const { return device.udid; }
    std::optional<AppStoreSizes::Category> category() const;
    bool operator==(const SimulatorChoice&) const = default;
};

struct AppChoice {
    std::string bundleID;
    std::string name;
    bool onBootedSimulator = false;
    std::set<std::string> simulators = {};  // the UDIDs of those that hold it

    const std::string& id() const { return bundleID; }
    bool operator==(const AppChoice&) const = default;
};

struct ProjectDiscovery {
    Simctl simctl;
    SimulatorApps apps;

    // iPhone and iPad simulators, newest runtime first; fails when a listing fails.
    std::vector<SimulatorChoice> simulators(const Cancellation& cancellation = {}) const;
    // User apps merged across simulators; apps on a booted simulator first.
    std::vector<AppChoice> installedApps(const std::vector<SimulatorDevice>& devices) const;
};

struct NewProjectPlan {
    struct Device {
        std::string key;
        DeviceSlot slot;
        bool operator==(const Device&) const = default;
    };

    static constexpr const char* setName = "app-store";
    static constexpr const char* profileName = "marketing-clean";
    static constexpr const char* frameName = "home";
    static StatusBar cleanStatusBar();

    std::string bundleID;
    std::vector<Device> devices;
    std::vector<std::string> locales;
    SettleOptions settle;

    static std::vector<std::string> slotKeys(const std::vector<SimulatorChoice>& choices);
    static DeviceSlot slot(const SimulatorChoice& choice, const std::vector<SimulatorDevice>& among);
    // Among alike simulators, one of `holding` (UDIDs that hold the app) first.
    static std::vector<SimulatorChoice> defaultDevices(const std::vector<SimulatorChoice>& choices,
                                                       const std::set<std::string>& holding = {});
    static std::string defaultLocale(const QLocale& locale);
    static bool isBundleID(std::string_view text);

    std::vector<std::string> problems() const;
    Project project() const;
    // Writes project.json into `folder` and nothing else; never overwrites.
    void write(const std::filesystem::path& folder) const;

    bool operator==(const NewProjectPlan&) const = default;
};

}  // namespace veltrix
