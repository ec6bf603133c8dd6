#pragma once
// A Mac as the setup checks see it, scripted: Xcode selected and licensed, an
// iOS 18.2 runtime, one "iPhone 16 Pro Max" simulator (udid P1), and the
// simulators' folders under a test's own devices root, where an install puts
// the app. Calls come from the task pool, so everything is under one lock; a
// held command line waits until released (or cancelled).

#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "VeltrixKit/Simulator/SetupChecker.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui::testing {

inline const std::string selectLine = "/usr/bin/xcode-select -p";
inline const std::string licenceLine = "/usr/bin/xcrun xcodebuild -license check";
inline const std::string devicesLine = "/usr/bin/xcrun simctl list devices available -j";
inline const std::string runtimesLine = "/usr/bin/xcrun simctl list runtimes -j";
inline const std::string typesLine = "/usr/bin/xcrun simctl list devicetypes -j";

class ScriptedMac final : public ProcessRunner {
public:
    using ProcessRunner::run;
    using Action = std::function<ProcessResult(const std::vector<std::string>& arguments)>;

    explicit ScriptedMac(std::filesystem::path devicesRoot) : devicesRoot_(std::move(devicesRoot)) {
        set(selectLine, 0, "/Applications/Xcode.app/Contents/Developer\n");
        set("/usr/bin/xcrun xcodebuild -version", 0, "Xcode 16.2\nBuild version 16C5032a\n");
        setDevices(R"([{"udid": "P1", "name": "iPhone 16 Pro Max", "state": "Shutdown"}])");
        set(runtimesLine, 0, R"({"runtimes": [
            {"identifier": "com.apple.CoreSimulator.SimRuntime.iOS-18-2", "name": "iOS 18.2", "version": "18.2",
             "isAvailable": true, "runtimeRoot": "/nonexistent/runtime",
             "supportedDeviceTypes": [{"identifier": "t.16pm"}]}]})");
        set(typesLine, 0, R"({"devicetypes": [{"identifier": "t.16pm", "name": "iPhone 16 Pro Max",
            "productFamily": "iPhone"}]})");
    }

    void set(const std::string& line, int exitCode, std::string out = {}, std::string err = {}) {
        std::lock_guard lock(mutex_);
        answers_[line] = ProcessResult{exitCode, std::move(out), std::move(err)};
    }
    // The iOS 18.2 devices the tool lists, as JSON objects.
    void setDevices(const std::string& objects) {
        set(devicesLine, 0, R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-2": )" + objects + "}}");
    }
    // Called instead of the script for a command line that starts so.
    void onCall(const std::string& prefix, Action action) {
        std::lock_guard lock(mutex_);
        actions_[prefix] = std::move(action);
    }
    // Installs land in the simulator's folders, as the checks read them.
    void installsFor(const std::string& bundleID) {
        onCall("/usr/bin/xcrun simctl install", [this, bundleID](const std::vector<std::string>& arguments) {
            fixtures::addUserApp(
                devicesRoot_, arguments.at(2), "C1", bundleID,
                fixtures::key("CFBundleIdentifier", bundleID) + fixtures::key("CFBundleName", "Garden"), "Garden");
            return ProcessResult{0, {}, {}};
        });
    }

    void hold(const std::string& line) {
        std::lock_guard lock(mutex_);
        held_.insert(line);
    }
    // That call of the line (1 the first) waits until released, cancelled or
    // not, as a tool still running would.
    void holdCall(const std::string& line, int number) {
        std::lock_guard lock(mutex_);
        heldCalls_[line] = number;
    }
    void release() {
        std::lock_guard lock(mutex_);
        held_.clear();
        heldCalls_.clear();
        changed_.notify_all();
    }
    // Until `count` calls of the line have arrived.
    bool waitForCalls(const std::string& line, int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_[line] >= count; });
    }
    int calls(const std::string& line) {
        std::lock_guard lock(mutex_);
        return calls_[line];
    }

    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments, const Environment&,
                      const Cancellation& cancellation) override {
        cancellation.check();
        const std::string line = commandLine(executable, arguments);
        Action action;
        ProcessResult answer{0, {}, {}};
        {
            std::unique_lock lock(mutex_);
            const int number = ++calls_[line];
            changed_.notify_all();
            // A held call wakes up to see a cancellation, as a killed tool would.
            while (held_.contains(line) && !cancellation.isCancelled())
                changed_.wait_for(lock, std::chrono::milliseconds(20));
            changed_.wait(lock, [&] {
                const auto held = heldCalls_.find(line);
                return held == heldCalls_.end() || held->second != number;
            });
            for (const auto& [prefix, found] : actions_)
                if (line.starts_with(prefix)) action = found;
            if (const auto found = answers_.find(line); found != answers_.end()) answer = found->second;
        }
        cancellation.check();
        return action ? action(arguments) : answer;
    }

private:
    std::filesystem::path devicesRoot_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, ProcessResult> answers_;
    std::map<std::string, Action> actions_;
    std::set<std::string> held_;
    std::map<std::string, int> heldCalls_;
    std::map<std::string, int> calls_;
};

}  // namespace veltrix::ui::testing
