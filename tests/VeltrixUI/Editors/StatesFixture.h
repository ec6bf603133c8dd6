#pragma once
// A window's StatesModel over a store of a test's own folder, with a real
// claims register and a scripted simulator tool: one simulator, "iPhone 16
// Pro Max" on iOS 18.2, whose app has a real data container that ditto
// copies for real. A copy can be held at its first ditto until the test
// lets it go.

#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QTest>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

namespace veltrix::ui::testing {

inline const std::string appID = "org.example.app";
// When the states the tests write were saved.
inline const QDateTime stateCreated(QDate(2026, 1, 13), QTime(8, 41), QTimeZone::utc());

// Waits at every ditto while held.
class CopyGate {
public:
    void hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void open() {
        std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }
    void pass() {
        std::unique_lock lock(mutex_);
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !held_; });
    }
    bool reached() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return waiting_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    bool waiting_ = false;
};

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class StatesFixture : public StoreFolder {
protected:
    StatesFixture() {
        Project p = sampleProject();
        p.devices["phone"].simulator = "iPhone 16 Pro Max";
        p.devices["tablet"].simulator = "iPad Pro";
        write(p);
        store = open();
        states.simctl = Simctl(tool);
        const std::filesystem::path sim = simulator.path().toStdString();
        data = sim / "Data/D1";
        fixtures::writePlist(sim / "Bundle/App.app/Info.plist", fixtures::key("CFBundleShortVersionString", "2.1") +
                                                                    fixtures::key("CFBundleVersion", "77"));
        std::filesystem::create_directories(data / "Documents");
        std::ofstream(data / "Documents/garden.db") << "live data";
        tool->on("/usr/bin/xcrun simctl list devices available -j", 0, R"({"devices": {
            "com.apple.CoreSimulator.SimRuntime.iOS-18-2": [
                {"udid": "UDID-1", "name": "iPhone 16 Pro Max", "state": "Booted"}]}})");
        tool->on("/usr/bin/xcrun simctl get_app_container UDID-1 " + appID + " data", 0, data.string() + "\n");
        tool->on("/usr/bin/xcrun simctl get_app_container UDID-1 " + appID + " app", 0,
                 (sim / "Bundle/App.app").string() + "\n");
        tool->on("/usr/bin/xcrun simctl get_app_container UDID-1 " + appID + " groups", 0, "");
        tool->fallback = [this](const fixtures::Call& call) {
            if (call.executable != "/usr/bin/ditto") return ProcessResult{0, {}, {}};
            gate.pass();
            if (dittoFails) return ProcessResult{1, {}, "ditto: no space\n"};
            std::filesystem::create_directories(std::filesystem::path(call.arguments[1]).parent_path());
            std::filesystem::copy(call.arguments[0], call.arguments[1], std::filesystem::copy_options::recursive);
            return ProcessResult{0, {}, {}};
        };
    }
    ~StatesFixture() override { gate.open(); }

    DeviceSlot slot(const std::string& key = "phone") const { return store->project()->devices.at(key); }
    std::filesystem::path stateFolder(const std::string& name = "cart") const {
        return store->bundle()->stateFolder(name);
    }
    // Waits until the model's copy has ended.
    bool ended(const StatesModel& model) {
        return QTest::qWaitFor([&] { return !model.working(); }, 20'000);
    }
    // A state.json of this app in the state's folder, with its data.
    void writeState(const std::string& name, const std::string& runtime, const QDateTime& created) {
        const auto folder = stateFolder(name);
        std::filesystem::create_directories(folder / "data/Documents");
        std::ofstream(folder / "data/Documents/garden.db") << "saved data";
        CaptureStateMetadata metadata{appID, created, "iPhone 16 Pro Max", runtime, "2.1", "77", {}};
        std::ofstream(folder / "state.json", std::ios::binary) << encodedStateFile(metadata).toStdString();
    }

    QTemporaryDir simulator;
    std::filesystem::path data;
    std::shared_ptr<fixtures::ScriptedRunner> tool = std::make_shared<fixtures::ScriptedRunner>();
    CopyGate gate;
    bool dittoFails = false;
    std::unique_ptr<ProjectStore> store;
    StatesModel states;
};

}  // namespace veltrix::ui::testing
