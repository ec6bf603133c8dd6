/*
 * Replaces the process runner shared by the commands with a scripted one, and writes a small
 * project whose two device slots name simulators in the scripted list. A test makes one
 * ScriptedCommands, adds answers to its runner and then runs commands on project(). The runner and
 * the runtime folder variable are process-wide, so two of these objects must be destroyed in the
 * reverse order of their making.
 */
#pragma once
// A scripted simulator tool behind the commands, and a project folder to run them on.

#include "Commands/DeviceResolution.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <QByteArray>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <memory>

namespace veltrix::fixtures {

inline const std::string listDevicesLine = "/usr/bin/xcrun simctl list devices available -j";

// Three different states and a three-part runtime version, with iPhone ahead of iPad, so tests can
// see marking, column width and sorting.
inline const std::string twoDevices = R"({"devices": {
  "com.apple.CoreSimulator.SimRuntime.iOS-18-2": [
    {"udid": "11111111-2222-3333-4444-555555555555", "name": "iPhone 16", "state": "Booted"},
    {"udid": "AAAAAAAA-2222-3333-4444-555555555555", "name": "iPad Air", "state": "Shutdown"}],
  "com.apple.CoreSimulator.SimRuntime.visionOS-2-1-1": [
    {"udid": "V", "name": "Apple Vision Pro", "state": "Creating"}]}})";

// Puts a scripted runner behind every command for the life of the object.
struct ScriptedCommands {
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    // Saved by the member initializer, which runs before the constructor's body puts the scripted
    // runner in place.
    std::shared_ptr<ProcessRunner> previous = commandRunner();
    TempFolder folder;

    ScriptedCommands() {
        // Simulator locks of these made-up udids stay in this test's own folder.
        previousRuntime = qgetenv("XDG_RUNTIME_DIR");
        std::filesystem::create_directories(folder / "run");
        qputenv("XDG_RUNTIME_DIR", (folder / "run").string().c_str());
        commandRunner() = runner;
        runner->on(listDevicesLine, 0, twoDevices);
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before a command can read it.
        std::ofstream(folder / "project.json") << R"({
  "schemaVersion": 1,
  "app": {"bundleId": "com.example.garden"},
  "devices": {"phone": {"simulator": "iPhone 16"}, "ipad": {"simulator": "iPad Air"}},
  "profiles": {"clean": {"statusBar": {"time": "9:41"}, "contentSize": "large"}, "empty": {}},
  "states": {"demo": {"path": "states/demo"}},
  "flows": {"home": [{"launch": {}}]},
  "sets": {"app-store": {"devices": ["phone"], "frames": [{"flow": "home", "name": "home"}], "locales": ["en-US"]}}
})";
    }
    ~ScriptedCommands() {
        commandRunner() = previous;
        // qgetenv gives a null array for a variable that was not set. Telling that from an empty
        // value lets the destructor unset it again instead of leaving it empty.
        if (previousRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", previousRuntime);
    }
    QByteArray previousRuntime;
    std::string project() const { return folder.path().string(); }
};

}  // namespace veltrix::fixtures
