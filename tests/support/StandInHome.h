#pragma once
// A stand-in simulator of a test's own: HOME in a temporary folder, the
// stand-in tools of this build, and one booted device with an app installed.
// Everything is given back when it goes.

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/RequireBuilt.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>

namespace veltrix::testing {

inline const std::string standInTools = buildPath("/standins/bin");

class StandInHome {
public:
    // Whether this build has the stand-in tools and `app` (see VELTRIX_REQUIRE_BUILT).
    static bool available(const std::string& app) {
        return std::filesystem::exists(standInTools + "/axe") && std::filesystem::exists(app);
    }

    StandInHome() = default;
    StandInHome(const StandInHome&) = delete;
    StandInHome& operator=(const StandInHome&) = delete;
    ~StandInHome() {
        if (!udid.empty()) simctl.shutdown(udid);
        if (!savedHome.isNull()) qputenv("HOME", savedHome);
        if (pointed) qunsetenv("LUMENO_TOOLS");
    }

    // Points HOME and the tools here, then creates `deviceName`, boots it and installs `app`.
    void boot(const std::string& deviceName, const std::string& app) {
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("LUMENO_TOOLS", QByteArray::fromStdString(standInTools));
        pointed = true;
        udid = simctl.create(deviceName, "iPhone 16 Pro Max", "com.apple.CoreSimulator.SimRuntime.iOS-18-2");
        simctl.boot(udid);
        simctl.install(udid, app);
    }

    // Points HOME and the tools here, then boots the stand-in's own device of
    // that name (projects name it) and installs `app` on it.
    void bootListed(const std::string& deviceName, const std::string& app) {
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("LUMENO_TOOLS", QByteArray::fromStdString(standInTools));
        pointed = true;
        for (const SimulatorDevice& device : simctl.availableDevices())
            if (device.name == deviceName) udid = device.udid;
        simctl.boot(udid);
        simctl.install(udid, app);
    }

    QTemporaryDir home;
    std::shared_ptr<SystemProcessRunner> runner = std::make_shared<SystemProcessRunner>();
    Simctl simctl{runner};
    AXeDriver driver{standInTools + "/axe", runner};
    std::string udid;

private:
    QByteArray savedHome;
    bool pointed = false;
};

}  // namespace veltrix::testing
