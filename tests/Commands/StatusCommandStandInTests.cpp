#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "tests/Commands/StatusCommandFixture.h"
#include "tests/support/BuildPaths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace veltrix {
namespace {

const std::string tools = veltrix::testing::buildPath("/standins/bin");

// The built program and the stand-in simulator, with their own home folder.
struct StandInMac {
    fixtures::TempFolder home;
    SystemProcessRunner runner;
    // Built from home, which must stay declared above it: members are initialised in the order of
    // their declaration.
    Environment environment{{"HOME", home.path().string()}, {"LUMENO_TOOLS", tools}};

    ProcessResult xcrun(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{"simctl"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return runner.run(tools + "/xcrun", all, environment, {});
    }
    ProcessResult veltrix(const std::vector<std::string>& arguments) {
        return runner.run(veltrix::testing::buildPath("/bin/veltrix"), arguments, environment, {});
    }
    // Looks through the runtimes in turn and returns the first device of that name; an unknown
    // name gives an empty string, which the caller must check.
    std::string udidOf(const std::string& name) {
        const json::Value listing =
            json::Value::parse(QByteArray::fromStdString(xcrun({"list", "devices", "available", "-j"}).stdout));
        for (const auto& [runtime, devices] : listing.required("devices").members()) {
            for (const json::Value& device : devices.array()) {
                if (device.required("name").string() == name) return device.required("udid").string();
            }
        }
        return {};
    }
    // A minimal app bundle of the given version, installed over the last.
    void install(const std::string& udid, const std::string& version) {
        const auto app = home / "Garden.app";
        fixtures::writePlist(app / "Info.plist", fixtures::key("CFBundleIdentifier", "com.example.garden") +
                                                     fixtures::key("CFBundleShortVersionString", version) +
                                                     fixtures::key("CFBundleVersion", "7") +
                                                     fixtures::key("CFBundleExecutable", "Garden"));
        // The plist names this file as the executable, and a stream creates files without the
        // execute bit, so the permissions are set afterwards.
        std::ofstream(app / "Garden") << "#!/bin/sh\n";
        std::filesystem::permissions(app / "Garden", std::filesystem::perms::owner_all);
        // simctl installs on a booted device; -b boots it if needed and waits. ASSERT_EQ returns
        // from this helper alone, so the test goes on after a failure here.
        ASSERT_EQ(xcrun({"bootstatus", udid, "-b"}).exitCode, 0);
        auto installed = xcrun({"install", udid, app.string()});
        ASSERT_EQ(installed.exitCode, 0) << installed.stderr;
    }
};

TEST(StatusStandIn, InstalledVersionOnTheStandInSimulator) {
    ASSERT_TRUE(QFile::exists(QString::fromStdString(veltrix::testing::buildPath("/bin/veltrix"))) &&
                QFile::exists(QString::fromStdString(veltrix::testing::buildPath("/standins/bin/xcrun"))))
        << "build the veltrix and standin-tool targets first";
    StandInMac mac;
    const std::string udid = mac.udidOf("iPhone 16 Pro Max");
    ASSERT_FALSE(udid.empty());
    const auto projectFolder = mac.home / "project";
    std::filesystem::create_directories(projectFolder);
    std::ofstream(projectFolder / "project.json") << R"({
  "schemaVersion": 1,
  "app": {"bundleId": "com.example.garden"},
  "devices": {"phone": {"simulator": "iPhone 16 Pro Max"}},
  "flows": {"home": [{"launch": {}}]},
  "sets": {"store": {"devices": ["phone"], "locales": ["en-US"], "frames": [{"flow": "home", "name": "home"}]}}
})";
    const ProjectBundle bundle = ProjectBundle::load(projectFolder.string());
    // The record says version 1.2, build 7. install() keeps build 7, so the version alone can
    // differ.
    statusfixtures::writeRecords(bundle, "store",
                                 {statusfixtures::capturedRecord(bundle, bundle.project.cells("store", {}).front())});

    mac.install(udid, "1.3");
    auto stale = mac.veltrix({"status", "-p", projectFolder.string()});
    EXPECT_EQ(stale.exitCode, 1) << stale.stderr;
    EXPECT_EQ(stale.stdout,
              "out of date   store/en-US/phone/light/home\n"
              "    Captured with garden 1.2; the simulator now has 1.3\n"
              "0 of 1 current and captured.\n");

    // Installing 1.2 again makes the old capture current without a new one: status compares it
    // with what's installed now.
    mac.install(udid, "1.2");
    auto current = mac.veltrix({"status", "-p", projectFolder.string()});
    EXPECT_EQ(current.exitCode, 0) << current.stdout << current.stderr;
    EXPECT_EQ(current.stdout, "captured      store/en-US/phone/light/home\n1 of 1 current and captured.\n");
}

}  // namespace
}  // namespace veltrix
