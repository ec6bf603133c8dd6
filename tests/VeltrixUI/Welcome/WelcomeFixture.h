/*
 * Builds the world the welcome and new-project tests run in, from real files in temporary folders
 * and scripted answers of the simulator tool. A ScriptedMachine turns a short list of simulators
 * into the tool's JSON and the device type bundles it points to, and hands out a discovery that
 * reads both. For projects, welcomeSet and record make the parts, projectWith joins sets into a
 * complete project, and FixtureProject writes project and manifests where the code under test
 * looks for them. Temporary folders go with their owners, so a fixture must outlive whatever still
 * reads its paths.
 */
#pragma once
// What the welcome window's and the new-project flow's tests share: a
// scripted machine (Xcode, iOS 18.2, simulators whose device types have
// screen sizes, apps in their folders), simulator choices made by hand,
// project folders with run manifests, and a home of the test's own.

#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Simulator/NewProjectPlanner.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"
#include "tests/VeltrixUI/Setup/ScriptedMac.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <QTimeZone>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui::testing::welcome {

namespace fs = std::filesystem;

inline SimulatorChoice simulatorChoice(const std::string& udid, const std::string& name,
                                       std::optional<PixelSize> screen, const std::string& runtime = "iOS 18.2") {
    // The device type is t. plus the udid, the same pattern ScriptedMachine uses, so each
    // simulator has a type of its own.
    return {SimulatorDevice{udid, name, "Shutdown", runtime, "t." + udid}, "iPhone", screen};
}

inline const PixelSize iphone69{1320, 2868};
inline const PixelSize iphone69Plus{1290, 2796};
inline const PixelSize ipad13{2064, 2752};

// A machine whose simulator tool lists these simulators, each of a device
// type of its own with that screen size, and whose apps are in `devices`.
struct ScriptedMachine {
    struct Simulator {
        std::string udid;
        std::string name;
        // Without a size the device type is listed with no bundle path, so there is no screen size
        // to find for it.
        std::optional<PixelSize> screen;
        std::string family = "iPhone";
    };

    explicit ScriptedMachine(const std::vector<Simulator>& simulators) : mac(std::make_shared<ScriptedMac>(devices())) {
        std::string listed, types;
        for (const Simulator& s : simulators) {
            if (!listed.empty()) listed += ",";
            // The JSON is joined by hand without escaping, so a udid or name must not contain
            // quotes or backslashes. Simulator P1 gets device type t.P1, and the entry in the
            // types list below repeats that identifier to tie the two together.
            listed += R"({"udid": ")" + s.udid + R"(", "name": ")" + s.name +
                      R"(", "state": "Shutdown", "deviceTypeIdentifier": "t.)" + s.udid + R"("})";
            std::string bundle;
            if (s.screen) {
                // The screen size is not in the JSON. It goes into a capabilities file inside a
                // bundle on disk, and the JSON only carries the bundle's path.
                const fs::path type = root() / "types" / (s.udid + ".simdevicetype");
                fixtures::writePlist(type / "Contents/Resources/capabilities.plist",
                                     "<key>capabilities</key><dict><key>displays</key><array><dict><key>width</key>"
                                     "<integer>" +
                                         std::to_string(s.screen->width) + "</integer><key>height</key><integer>" +
                                         std::to_string(s.screen->height) + "</integer></dict></array></dict>");
                bundle = R"(, "bundlePath": ")" + type.string() + "\"";
            }
            if (!types.empty()) types += ",";
            types += R"({"identifier": "t.)" + s.udid + R"(", "name": ")" + s.name + R"(", "productFamily": ")" +
                     s.family + "\"" + bundle + "}";
        }
        mac->setDevices("[" + listed + "]");
        mac->set(typesLine, 0, R"({"devicetypes": [)" + types + "]}");
    }

    fs::path root() const { return dir.path().toStdString(); }
    fs::path devices() const { return root() / "Devices"; }
    // Each call makes a new discovery over the same scripted tool and the same app folder.
    ProjectDiscovery discovery() const { return {Simctl(mac), SimulatorApps{devices()}}; }
    void addApp(const std::string& udid, const std::string& bundleID, const std::string& name) {
        // The container is named after the bundle ID, so two apps on one simulator do not share a
        // folder.
        fixtures::addUserApp(devices(), udid, "C-" + bundleID, bundleID, fixtures::key("CFBundleDisplayName", name));
    }

    // Must stay above mac: the constructor initialises mac from devices(), which reads this
    // folder's path, and members are built in the order they are declared.
    QTemporaryDir dir;
    std::shared_ptr<ScriptedMac> mac;
};

// A project folder with manifests of its own making.
class FixtureProject {
public:
    fs::path root() const { return dir.path().toStdString(); }
    void write(const Project& project) const { put("project.json", project.encoded().toStdString()); }
    // The path must be relative, since joining an absolute one would drop the project folder. An
    // existing file is replaced, and the stream closes at the end of its statement, so the next
    // read sees the whole text.
    void put(const std::string& relative, const std::string& text) const {
        const fs::path file = root() / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    // The output folder is passed in and not taken from the project, because some tests keep it
    // elsewhere. A second manifest for the same set and folder takes the place of the first.
    void manifest(const fs::path& outputRoot, const std::string& set, std::vector<CellRecord> records,
                  const QDateTime& updatedAt) const {
        RunManifest::make(set, updatedAt, std::move(records)).write(RunManifest::file(outputRoot, set));
    }

    QTemporaryDir dir;
};

// One locale and device, light then dark, the frames in order.
inline CaptureSet welcomeSet(std::vector<std::string> frames, std::vector<std::string> devices = {"phone"},
                             std::vector<std::string> locales = {"en-US"},
                             std::vector<veltrix::Appearance> appearances = {veltrix::Appearance::light}) {
    CaptureSet set;
    set.locales = std::move(locales);
    set.devices = std::move(devices);
    set.appearances = std::move(appearances);
    for (const std::string& frame : frames) set.frames.push_back(Frame{frame, frame, std::nullopt, std::nullopt});
    return set;
}

inline Project projectWith(std::map<std::string, CaptureSet> sets) {
    Project project;
    project.app.bundleID = "com.example.garden";
    // Each device and flow that a set names gets an entry, so no set refers to something the
    // project lacks. The sets are moved into the project only after this loop has read them.
    for (const auto& [name, set] : sets) {
        for (const std::string& device : set.devices) project.devices[device].simulator = "iPhone 16 Pro Max";
        for (const Frame& frame : set.frames) project.flows[frame.flow] = {FlowStep::launch()};
    }
    project.sets = std::move(sets);
    project.output = "captures";
    return project;
}

inline CellRecord record(const std::string& set, const std::string& frame, int position, CellRecord::Status status,
                         std::optional<std::string> path = {}, const std::string& locale = "en-US",
                         const std::string& device = "phone",
                         veltrix::Appearance appearance = veltrix::Appearance::light) {
    CellRecord r;
    // Set, locale, device, appearance and frame in that order, for example
    // app-store/en-US/phone/light/home.
    r.id = set + "/" + locale + "/" + device + "/" + (appearance == veltrix::Appearance::light ? "light" : "dark") +
           "/" + frame;
    r.frame = frame;
    r.position = position;
    r.locale = locale;
    r.device = device;
    r.appearance = appearance;
    r.status = status;
    r.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    // Without a path the record has no outputs, even when its status is captured; tests use this
    // for a capture that counts but has no picture.
    if (path) r.outputs.push_back({"screenshot", *path, 10, 20, std::nullopt});
    return r;
}

// HOME in a folder of the test's own, and back when it goes.
class OwnHome {
public:
    OwnHome() : saved_(qgetenv("HOME")) { qputenv("HOME", dir.path().toUtf8()); }
    // Runs before the members are destroyed, so HOME points back to its old value before the
    // temporary folder is removed.
    ~OwnHome() { qputenv("HOME", saved_); }
    fs::path path() const { return dir.path().toStdString(); }
    QTemporaryDir dir;

private:
    QByteArray saved_;
};

}  // namespace veltrix::ui::testing::welcome
