/*
 * Inspects the Mac for everything a project's captures need and reports it as rows. The check runs
 * from the general to the particular: Xcode, its licence, the simulator and runtime lists, then
 * runtimes, the screen reader and each slot's simulator and app. Each of the first four steps is
 * needed by what follows, so a failure there ends the check early with the app rows marked
 * unchecked. Other errors become rows or fallbacks, but cancellation is always passed on.
 * Separately, install vets a build before it boots a simulator and installs into it.
 */
#include "VeltrixKit/Simulator/SetupChecker.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/AXeLocator.h"
#include "VeltrixKit/Simulator/Plist.h"
#include "VeltrixKit/Simulator/SimulatorLock.h"

#include <algorithm>
#include <map>

namespace veltrix {

namespace {

using Result = SetupCheck::Result;

// The error's own sentence, for inspection rows.
std::string describe(const std::exception& error) {
    // A VeltrixError has its own sentence in description(); the pointer form of the cast gives
    // null for other types, which fall through to what().
    if (auto* engine = dynamic_cast<const VeltrixError*>(&error)) return engine->description();
    return error.what();
}

SetupCheck failedXcode(std::optional<std::string> path) {
    return SetupCheck{SetupCheck::Xcode{std::move(path), std::nullopt},
                      Result::failed,
                      {},
                      {SetupFix{SetupFix::OpenXcodeDownload{}},
                       SetupFix{SetupFix::CopyCommand{std::string(SetupChecker::selectXcodeCommand)}}}};
}

SetupCheck inspectionFailed(std::string task, const std::exception& error) {
    return SetupCheck{SetupCheck::InspectionFailed{std::move(task), describe(error)}, Result::failed, {}, {}};
}

// One fixed order for the slots. It decides the order of the rows and also which of two slots
// sharing a simulator counts as the first.
std::vector<std::string> sortedKeys(const Project& project) {
    std::vector<std::string> keys;
    for (const auto& [key, slot] : project.devices) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

}  // namespace

SetupChecker::SetupChecker(Simctl simctl, SimulatorApps apps, std::function<std::optional<std::string>()> locateReader)
    : simctl(std::move(simctl)), apps(std::move(apps)), locateReader(std::move(locateReader)) {
    // An empty function means the default search. The this-> matters: the parameter has the same
    // name and was already moved from, so testing it would say nothing about the member.
    if (!this->locateReader) this->locateReader = [] { return AXeLocator::locate(AXeLocator::processEnvironment()); };
}

// Gives the first line with the build number in brackets: "Xcode 16.2" followed by "Build version
// 16C5032a" becomes "Xcode 16.2 (16C5032a)". Without a build line the first line stands alone, and
// empty output gives nothing.
std::optional<std::string> SetupChecker::xcodeVersion(std::string_view output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= output.size()) {
        size_t end = output.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = output.size();
        // Skips empty lines, which also covers the gap between the two characters of a CRLF
        // ending.
        if (end > start) lines.emplace_back(text::trimmedOfBlanks(output.substr(start, end - start)));
        start = end + 1;
    }
    if (lines.empty() || lines.front().empty()) return std::nullopt;
    const std::string prefix = "Build version ";
    for (const auto& line : lines) {
        if (!line.starts_with(prefix)) continue;
        std::string rest = line.substr(prefix.size());
        return rest.empty() ? lines.front() : lines.front() + " (" + rest + ")";
    }
    return lines.front();
}

// Passes only if a directory is selected, it lies inside an app bundle and simctl runs from it.
// The version is a courtesy: failing to read it leaves the row passed, titled just "Xcode".
SetupCheck SetupChecker::checkXcode(const Cancellation& c) const {
    ProcessRunner& runner = simctl.runner();
    std::string path;
    try {
        auto selected = runner.run("/usr/bin/xcode-select", {"-p"}, c);
        if (selected.exitCode != 0) return failedXcode(std::nullopt);
        path = std::string(text::trimmedOfWhiteSpace(selected.stdoutText()));
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return failedXcode(std::nullopt);
    }
    // Separates a full Xcode from the standalone command line tools, whose directory
    // /Library/Developer/CommandLineTools has no .app in it and brings no simulators.
    auto app = path.find(".app");
    if (app == std::string::npos) return failedXcode(path);
    try {
        if (runner.run(Simctl::xcrun, {"simctl", "help"}, c).exitCode != 0) return failedXcode(path);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        return failedXcode(path);
    }
    // The 4 is the length of ".app": /Applications/Xcode.app/Contents/Developer is cut to
    // /Applications/Xcode.app.
    std::string application = path.substr(0, app + 4);
    std::optional<std::string> version;
    try {
        version = xcodeVersion(runner.run(Simctl::xcrun, {"xcodebuild", "-version"}, c).stdoutText());
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {}
    return SetupCheck{SetupCheck::Xcode{application, version}, Result::passed, {}, {}};
}

// The root of the first runtime with the device's runtime name, which the app lookup is given;
// nothing if the list has no such runtime.
std::optional<std::string> SetupChecker::root(const SimulatorDevice& device,
                                              const std::vector<SimulatorRuntime>& runtimes) {
    for (const auto& runtime : runtimes)
        if (runtime.name == device.runtime) return runtime.root;
    return std::nullopt;
}

// Ends a report early: the rows so far, then one unchecked app row for each slot. Every caller
// passes at least one failed row, so the result is never ready although notChecked isn't a
// problem.
SetupReport SetupChecker::incomplete(std::vector<SetupCheck> rows, const Project& project) {
    for (const auto& key : sortedKeys(project)) {
        const DeviceSlot& slot = project.devices.at(key);
        rows.push_back(
            SetupCheck{SetupCheck::App{key, slot.simulator, project.app.displayName()}, Result::notChecked, {key}, {}});
    }
    return SetupReport{std::move(rows)};
}

// The order is a chain of needs. Licence and lists are asked through xcrun, so they wait for a
// passed Xcode, and the later rows are worked out from both lists. With a list missing, slots
// would look as if they had no simulator.
SetupReport SetupChecker::check(const Project& project, const Cancellation& c) const {
    std::vector<SetupCheck> rows{checkXcode(c)};
    if (rows.front().result != Result::passed) return incomplete(rows, project);
    if (std::optional<SetupCheck> licence = licenceProblem(c)) {
        rows.push_back(std::move(*licence));
        return incomplete(rows, project);
    }

    std::vector<SimulatorDevice> devices;
    std::vector<SimulatorRuntime> runtimes;
    try {
        devices = simctl.availableDevices(c);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        rows.push_back(inspectionFailed("list simulators", error));
        return incomplete(rows, project);
    }
    try {
        runtimes = simctl.availableRuntimes(c);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        rows.push_back(inspectionFailed("list simulator runtimes", error));
        return incomplete(rows, project);
    }

    const auto keys = sortedKeys(project);
    for (SetupCheck& row : runtimeRows(project, keys, devices, runtimes)) rows.push_back(std::move(row));
    if (std::optional<SetupCheck> reader = readerRow(project)) rows.push_back(std::move(*reader));
    for (SetupCheck& row : slotRows(project, keys, devices, runtimes, c)) rows.push_back(std::move(row));
    return SetupReport{std::move(rows)};
}

// Nothing means accepted, and then no row is added. A refusal and a failure to ask both come back
// as a failed row, and either one stops the check.
std::optional<SetupCheck> SetupChecker::licenceProblem(const Cancellation& c) const {
    try {
        if (simctl.runner().run(Simctl::xcrun, {"xcodebuild", "-license", "check"}, c).exitCode != 0)
            return SetupCheck{SetupCheck::Licence{},
                              Result::failed,
                              {},
                              {SetupFix{SetupFix::CopyCommand{std::string(acceptLicenceCommand)}}}};
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception& error) {
        return inspectionFailed("check the Xcode licence", error);
    }
    return std::nullopt;
}

std::vector<SetupCheck> SetupChecker::runtimeRows(const Project& project, const std::vector<std::string>& keys,
                                                  const std::vector<SimulatorDevice>& devices,
                                                  const std::vector<SimulatorRuntime>& runtimes) {
    std::vector<SetupCheck> rows;
    std::map<std::string, std::vector<std::string>> wanted;
    for (const auto& key : keys) {
        const DeviceSlot& slot = project.devices.at(key);
        if (slot.runtime) {
            wanted[*slot.runtime].push_back(key);
        } else if (auto matches = Simctl::match(slot, devices); !matches.empty()) {
            wanted[matches.front().runtime].push_back(key);
        }
    }
    for (const auto& [runtime, group] : wanted) {
        bool present = std::any_of(runtimes.begin(), runtimes.end(), [&](const auto& r) { return r.name == runtime; });
        rows.push_back(present ? SetupCheck{SetupCheck::Runtime{runtime}, Result::passed, group, {}}
                               : SetupCheck{SetupCheck::Runtime{runtime},
                                            Result::failed,
                                            group,
                                            {SetupFix{SetupFix::OpenXcodeComponents{}}}});
    }
    // No slot led to a runtime, so one general row asks for any iOS runtime on behalf of all
    // slots. The space in the prefix asks for a name like "iOS 18.2".
    if (!keys.empty() && wanted.empty()) {
        bool present =
            std::any_of(runtimes.begin(), runtimes.end(), [](const auto& r) { return r.name.starts_with("iOS "); });
        rows.push_back(
            present
                ? SetupCheck{SetupCheck::Runtime{"iOS"}, Result::passed, keys, {}}
                : SetupCheck{
                      SetupCheck::Runtime{"iOS"}, Result::failed, keys, {SetupFix{SetupFix::OpenXcodeComponents{}}}});
    }
    return rows;
}

// Looks for the reader only if some flow reads the screen, so a project without such flows isn't
// asked to install it. The row names no devices, which makes a missing reader block them all until
// the report is scoped to other flows.
std::optional<SetupCheck> SetupChecker::readerRow(const Project& project) const {
    std::vector<std::string> readingFlows;
    for (const auto& [name, steps] : project.flows)
        if (readsScreen(steps)) readingFlows.push_back(name);
    std::sort(readingFlows.begin(), readingFlows.end());
    if (readingFlows.empty()) return std::nullopt;
    bool found = locateReader().has_value();
    return found ? SetupCheck{SetupCheck::AccessibilityReader{readingFlows}, Result::passed, {}, {}}
                 : SetupCheck{SetupCheck::AccessibilityReader{readingFlows},
                              Result::failed,
                              {},
                              {SetupFix{SetupFix::CopyCommand{std::string(installReaderCommand)}}}};
}

// Goes through the slots twice: first to find the name the app goes by, then to build the rows.
// Each slot gets one simulator row and one app row, and the app row is checked only when exactly
// one simulator fits.
std::vector<SetupCheck> SetupChecker::slotRows(const Project& project, const std::vector<std::string>& keys,
                                               const std::vector<SimulatorDevice>& devices,
                                               const std::vector<SimulatorRuntime>& runtimes,
                                               const Cancellation& c) const {
    const std::string& bundleID = project.app.bundleID;
    auto lookUp = [&](const SimulatorDevice& device) {
        return apps.installed(bundleID, device.udid, root(device, runtimes));
    };
    // The name comes from the first installed copy that has one, looking only at each slot's first
    // match. It is settled before any row is built so that all app rows call the app the same.
    std::optional<std::string> displayName;
    for (const auto& key : keys) {
        auto matches = Simctl::match(project.devices.at(key), devices);
        if (matches.empty()) continue;
        if (auto app = lookUp(matches.front()); app && app->name) {
            displayName = app->name;
            break;
        }
    }
    // Installed nowhere: the project's build is named as people know the app.
    std::string appName = displayName.value_or(project.app.buildOrDisplayName());

    std::vector<SetupCheck> simulatorRows, appRows;
    // Fetched when the first slot needs it and kept for the rest. A failed fetch is kept as an
    // empty list, so it isn't tried again and merely leaves out the offer to create a simulator.
    std::optional<std::vector<SimulatorDeviceType>> types;
    // Two slots on one simulator would capture the same screens twice.
    std::map<std::string, std::string> slotOfSimulator;
    for (const auto& key : keys) {
        const DeviceSlot& slot = project.devices.at(key);
        auto matches = Simctl::match(slot, devices);
        // The best label the slot has: its simulator's name, else its udid, else the slot key.
        std::string slotName = slot.simulator ? *slot.simulator : slot.udid ? *slot.udid : key;
        if (matches.size() == 1) {
            const auto& device = matches.front();
            // try_emplace leaves an existing entry alone, so earlier points at the slot that
            // claimed the simulator. If slots a and b resolve to the same udid, a passes and b
            // fails with sharedWith set to a.
            const auto [earlier, first] = slotOfSimulator.try_emplace(device.udid, key);
            if (first)
                simulatorRows.push_back(
                    SetupCheck{SetupCheck::Simulator{key, device.name, 1}, Result::passed, {key}, {}});
            else
                simulatorRows.push_back(SetupCheck{SetupCheck::Simulator{key, device.name, 1, earlier->second},
                                                   Result::failed,
                                                   {key},
                                                   {SetupFix{SetupFix::ChooseSimulator{key}}}});
            // Looked up for a shared simulator too, so the later slot still gets its own app row.
            bool installed = lookUp(device).has_value();
            appRows.push_back(installed
                                  ? SetupCheck{SetupCheck::App{key, device.name, appName}, Result::passed, {key}, {}}
                                  : SetupCheck{SetupCheck::App{key, device.name, appName},
                                               Result::failed,
                                               {key},
                                               {SetupFix{SetupFix::InstallBuild{key, device.udid}}}});
            continue;
        }
        std::vector<SetupFix> fixes{SetupFix{SetupFix::ChooseSimulator{key}}};
        // Creating is offered only where nothing matched and the slot gives a name to use. With
        // two or more matches another simulator would only add to the ambiguity, so choosing is
        // the one remedy.
        if (matches.empty() && slot.simulator) {
            if (!types) {
                try {
                    types = simctl.availableDeviceTypes(c);
                } catch (const Cancelled&) {
                    throw;
                } catch (const std::exception&) {
                    types = std::vector<SimulatorDeviceType>{};
                }
            }
            if (auto choice = creation(slot, slotName, *types, runtimes))
                fixes.insert(fixes.begin(),
                             SetupFix{SetupFix::CreateSimulator{key, slotName, choice->first, choice->second}});
        }
        // Adds the runtime where the slot fixes one, so the title can read "No simulator named
        // iPhone 16 on iOS 18.0" even if an iPhone 16 exists on another runtime.
        std::string shown = slot.runtime ? slotName + " on " + *slot.runtime : slotName;
        simulatorRows.push_back(SetupCheck{
            SetupCheck::Simulator{key, shown, static_cast<int>(matches.size())}, Result::failed, {key}, fixes});
        appRows.push_back(SetupCheck{SetupCheck::App{key, std::nullopt, appName}, Result::notChecked, {key}, {}});
    }
    // All simulator rows come first, then all app rows, both in slot order.
    simulatorRows.insert(simulatorRows.end(), appRows.begin(), appRows.end());
    return simulatorRows;
}

// Finds a device type and runtime that fit the slot and each other. Types are tried in the outer
// loop, so an earlier type with any supporting runtime wins over a later type with a better-ranked
// one. Nothing is returned if no pair fits, and the caller then offers no creation.
std::optional<std::pair<DeviceTypeChoice, RuntimeChoice>> SetupChecker::creation(
    const DeviceSlot& slot, const std::string& name, const std::vector<SimulatorDeviceType>& types,
    const std::vector<SimulatorRuntime>& runtimes) {
    std::vector<SimulatorDeviceType> candidates;
    for (const auto& type : types)
        if (type.name == name) candidates.push_back(type);
    // The screen size is a fallback for when no type bears the name. Either orientation counts: an
    // expected 1290 by 2796 also accepts a type listed as 2796 by 1290. Types without a known
    // screen are passed over.
    if (candidates.empty() && slot.expectedSize) {
        const PixelSize& size = *slot.expectedSize;
        for (const auto& type : types)
            if (type.screen && (*type.screen == size || *type.screen == PixelSize{size.height, size.width}))
                candidates.push_back(type);
    }
    std::vector<SimulatorRuntime> ranked;
    // A runtime fixed by the slot leaves only runtimes of that name; if it isn't installed the
    // list is empty and no pair is found.
    for (const auto& runtime : runtimes)
        if (!slot.runtime || runtime.name == *slot.runtime) ranked.push_back(runtime);
    sortByRuntimeOrder(ranked);
    for (const auto& type : candidates)
        for (const auto& runtime : ranked)
            if (runtime.supportedDeviceTypes.contains(type.identifier))
                return std::pair{DeviceTypeChoice{type.identifier, type.name},
                                 RuntimeChoice{runtime.identifier, runtime.name}};
    return std::nullopt;
}

// Reads the build's Info.plist and refuses a wrong build before the lock is taken or the simulator
// booted, so a refusal leaves the simulator as it was. Refusals are SetupFixError; a failing
// install command throws from checked.
void SetupChecker::install(const std::filesystem::path& build, const SimulatorDevice& simulator,
                           const std::string& bundleID, const Cancellation& c) const {
    const std::string& udid = simulator.udid;
    std::string name = build.filename().string();
    // A path with a trailing slash has an empty filename: for builds/Demo.app/ the name Demo.app
    // comes from the parent path.
    if (name.empty()) name = build.parent_path().filename().string();
    auto plist = Plist::read(build / "Info.plist");
    if (!plist || !plist->isDictionary()) throw SetupFixError::notABuild(name);
    auto identifier = Plist::text(Plist::item(plist->root(), "CFBundleIdentifier"));
    if (!identifier) throw SetupFixError::notABuild(name);
    if (*identifier != bundleID) throw SetupFixError::wrongApp(*identifier, bundleID);
    plist_t platforms = Plist::item(plist->root(), "CFBundleSupportedPlatforms");
    // Refuses only on a clear statement. A missing key, a value that isn't an array or an entry
    // that isn't text lets the build through to simctl; ["iPhoneOS"] is refused, and so is an
    // empty array.
    if (platforms && plist_get_node_type(platforms) == PLIST_ARRAY) {
        // This simulator is a local flag that hides the parameter of the same name inside the
        // block; the lock below sees the parameter again.
        bool allText = true, simulator = false;
        for (uint32_t i = 0; i < plist_array_get_size(platforms); ++i) {
            auto text = Plist::text(plist_array_get_item(platforms, i));
            allText = allText && text.has_value();
            simulator = simulator || text == "iPhoneSimulator";
        }
        if (allText && !simulator) throw SetupFixError::notForSimulator(name);
    }
    // Lives to the end of the function, so both the boot and the install happen while it is held.
    const SimulatorLock held = SimulatorLock::take(simulator);
    // Booted first because simctl install works on a booted device.
    simctl.boot(udid, c);
    simctl.runner().checked(Simctl::xcrun, {"simctl", "install", udid, build.string()}, {}, c);
}

}  // namespace veltrix
