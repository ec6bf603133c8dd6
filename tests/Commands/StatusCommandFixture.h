/*
 * Gives the status tests a temporary project on disk, and a process whose command runner and HOME
 * lead to it. StatusMac swaps both in for its lifetime and fills one folder with the project, the
 * demo state and the installed apps. Its helpers load that project afresh and hand it to
 * capturedRecord(), which writes a cell's PNG and returns the matching record, and to
 * writeRecords(), which saves records as the manifest. A record describes the project as it stands
 * when it's made, so a test captures first and edits afterwards. The runner and HOME belong to the
 * whole process, so nested objects must end in reverse order.
 */
#pragma once
// A project with saved captures, a capture state and a scripted Mac whose
// simulators hold the app, for the status command.

#include "Commands/DeviceResolution.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/CaptureFile.h"
#include "VeltrixKit/Records/EnvironmentFacts.h"
#include "VeltrixKit/Records/FreshnessChecker.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Simulator/CaptureState.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"
#include "tests/support/ClaimedSizePng.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace veltrix::statusfixtures {

inline const std::string phoneUDID = "11111111-2222-3333-4444-555555555555";
inline const std::string ipadUDID = "AAAAAAAA-2222-3333-4444-555555555555";

// Two devices, one locale and two frames make four cells; the list frame alone uses the demo
// state. Tests edit this text by searching for exact pieces such as "iPad Air", and
// std::string::replace throws when the search finds nothing, so a change of spacing or wording
// here can break them.
inline const std::string projectText = R"({
  "schemaVersion": 1,
  "app": {"bundleId": "com.example.garden"},
  "devices": {"phone": {"simulator": "iPhone 16"}, "ipad": {"simulator": "iPad Air"}},
  "profiles": {"clean": {"statusBar": {"time": "9:41"}}},
  "states": {"demo": {"path": "states/demo"}},
  "flows": {"home": [{"launch": {}}], "list": [{"launch": {}}, {"waitFor": {"identifier": "list"}}]},
  "sets": {"store": {"devices": ["phone", "ipad"], "locales": ["en-US"], "profile": "clean",
                     "frames": [{"flow": "home", "name": "home"}, {"flow": "list", "name": "list", "state": "demo"}]}}
})";

// A captured record of the cell as a capture of the current project makes
// it (app version 1.2, build 7), with its PNG on disk.
inline CellRecord capturedRecord(const ProjectBundle& bundle, const Cell& cell) {
    EnvironmentFacts facts;
    for (const auto& [name, state] : bundle.project.states) {
        if (auto read = EnvironmentFacts::StateFacts::at(bundle.stateFolder(name))) facts.states[name] = *read;
    }
    FreshnessChecker checker(bundle.project, facts, QDateTime::currentDateTimeUtc());
    CellRecord record =
        CaptureRunner::identifyingRecord(bundle.project.app.bundleID, cell, std::nullopt, {"1.2", "7", std::nullopt},
                                         bundle.project.sets.at(cell.setName).profile);
    record.status = CellRecord::Status::captured;
    // The record claims 1320 × 2868 while the picture written below is 4 × 4, so the size here
    // isn't taken from the file.
    record.outputs = {{"screenshot", cell.relativePath(), 1320, 2868, std::nullopt}};
    record.inputs = checker.inputs(cell.setName, cell.frame);
    record.inputs->clock = false;
    // A fixed moment, not the time of the call: a test that needs a record made during its own run
    // sets capturedAt itself.
    record.capturedAt = *ManifestDates::parse("2026-01-14T09:41:00.000Z");
    const std::filesystem::path png = bundle.outputRoot() / cell.relativePath();
    // A real picture, stamped as the capture stamps it: a file that doesn't
    // hold its record is out of date. Too small for a status-bar strip.
    testing::writeWidePng(png, 4, 4);
    CaptureFile::stamp(record.outputs.front(), png);
    return record;
}

// The set's manifest, replaced whole.
inline void writeRecords(const ProjectBundle& bundle, const std::string& set, const std::vector<CellRecord>& records) {
    RunManifest::make(set, QDateTime::currentDateTimeUtc(), records).write(RunManifest::file(bundle.outputRoot(), set));
}

// HOME points into the folder for the object's life, so the simulators' disks are its own.
struct StatusMac {
    std::shared_ptr<fixtures::ScriptedRunner> runner = std::make_shared<fixtures::ScriptedRunner>();
    // Read by its initializer before the constructor's body puts the scripted runner in place;
    // previousHome below works the same way.
    std::shared_ptr<ProcessRunner> previousRunner = commandRunner();
    fixtures::TempFolder folder;
    std::string previousHome = std::getenv("HOME") ? std::getenv("HOME") : "";

    StatusMac() {
        commandRunner() = runner;
        ::setenv("HOME", folder.path().c_str(), 1);
        runner->on("/usr/bin/xcode-select -p", 0, "/Applications/Xcode.app/Contents/Developer\n");
        // The names match the simulators in projectText, which is how a device slot finds its
        // UDID; the same UDIDs name the device folders that install() fills.
        runner->on("/usr/bin/xcrun simctl list devices available -j", 0,
                   R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-2": [
                      {"udid": ")" +
                       phoneUDID + R"(", "name": "iPhone 16", "state": "Shutdown"},
                      {"udid": ")" +
                       ipadUDID + R"(", "name": "iPad Air", "state": "Shutdown"}]}})");
        runner->on("/usr/bin/xcrun simctl list runtimes -j", 0, R"({"runtimes": []})");
        install(phoneUDID, "1.2", "7");
        install(ipadUDID, "1.2", "7");
        writeProject(projectText);
        saveState(3600);
    }
    // The body runs before the members are destroyed, so the runner and HOME are put back while
    // folder still exists.
    ~StatusMac() {
        commandRunner() = previousRunner;
        ::setenv("HOME", previousHome.c_str(), 1);
    }

    std::string project() const { return folder.path().string(); }
    std::filesystem::path outputRoot() const { return folder / "captures"; }
    std::filesystem::path devicesRoot() const { return folder / "Library/Developer/CoreSimulator/Devices"; }

    void writeProject(const std::string& text) const { std::ofstream(folder / "project.json") << text; }

    void install(const std::string& udid, const std::string& version, const std::string& build) const {
        // Clearing the device's whole folder first leaves one copy of the app, so a second install
        // replaces the version rather than adding to it.
        std::filesystem::remove_all(devicesRoot() / udid);
        fixtures::addUserApp(devicesRoot(), udid, "C", "com.example.garden",
                             fixtures::key("CFBundleIdentifier", "com.example.garden") +
                                 fixtures::key("CFBundleShortVersionString", version) +
                                 fixtures::key("CFBundleVersion", build),
                             "Garden");
    }
    void uninstall(const std::string& udid) const { std::filesystem::remove_all(devicesRoot() / udid); }

    // Saved this many seconds ago; states grow old after two weeks.
    void saveState(qint64 secondsAgo) const {
        // 3600 gives a state an hour old, 0 one saved now; two weeks would be 1,209,600. Each call
        // overwrites state.json, which is how a test saves the state again.
        const QDateTime createdAt = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
        CaptureStateMetadata metadata{"com.example.garden", createdAt, "iPhone 16", "iOS 18.2", "1.2", "7", {}};
        std::filesystem::create_directories(folder / "states/demo");
        QByteArray bytes = encodedStateFile(metadata);
        std::ofstream(folder / "states/demo/state.json", std::ios::binary) << bytes.toStdString();
    }

    ProjectBundle bundle() const { return ProjectBundle::load(project()); }

    // The cells of the set in matrix order.
    std::vector<Cell> cells() const { return bundle().project.cells("store", MatrixFilter{}); }

    // Also writes the cell's PNG, so a call made after a test has damaged or deleted that file
    // puts a good one back.
    CellRecord captured(const Cell& cell) const { return capturedRecord(bundle(), cell); }
    void writeManifest(const std::vector<CellRecord>& records) const { writeRecords(bundle(), "store", records); }
};

}  // namespace veltrix::statusfixtures
