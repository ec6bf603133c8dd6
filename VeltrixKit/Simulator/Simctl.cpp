/*
 * Runs Xcode's command line tools as child processes and turns what they print into devices,
 * runtimes, paths and process numbers. Nearly every operation goes through one of two helpers:
 * simctl(), for commands that have to succeed, and tolerant(), whose callers judge the exit code
 * themselves because some refusals only mean the wanted state already holds. Listings come back as
 * JSON and are filtered and ordered here. Booting has to finish before work that needs a running
 * system, and stop() builds on terminate() and the service list to wait until the app's process is
 * gone.
 */
#include "VeltrixKit/Simulator/Simctl.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/Plist.h"

#include <QByteArray>

#include <algorithm>
#include <charconv>
#include <span>

namespace veltrix {

namespace {

// The length is passed explicitly, so the bytes are taken whole and not cut at a zero byte.
json::Value parse(const std::string& bytes) {
    return json::Value::parse(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Plain ASCII test: unlike std::isdigit it ignores the locale and is well defined for negative
// char values, which UTF-8 names can contain.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Keeps the text after the last dot, then puts a space after its first hyphen-separated piece and
// dots between the rest: iOS-18-2 splits into iOS, 18 and 2 and gives "iOS 18.2". Text without a
// hyphen comes back as it is. The result is what a slot's runtime is compared with in match().
std::string SimulatorDevice::runtimeName(const std::string& identifier) {
    const auto dotted = text::piecesOf(identifier, '.');
    const std::string last = dotted.empty() ? identifier : std::string(dotted.back());
    const auto pieces = text::piecesOf(last, '-');
    if (pieces.size() < 2) return last;
    return std::string(pieces[0]) + " " + text::joined(std::span(pieces).subspan(1), ".");
}

// Walks both texts in step, taking a whole digit run at a time where both have one and a single
// byte otherwise. For 17.10 against 17.9 the 17 and the dot are equal, then 10 is longer than 9,
// so the result is 1. Zero means equal in order, not identical: 1.02 and 1.2 compare as 0.
int compareNumerically(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie])) ++ie;
            while (je < b.size() && isDigit(b[je])) ++je;
            // Leading zeros are skipped but the last digit always stays, so 007 equals 7 and a
            // lone 0 is still a number.
            size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            std::string_view x(a.data() + is, ie - is), y(b.data() + js, je - js);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // order as text. Nothing is converted to an integer, so a run of any length can't
            // overflow.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (int c = x.compare(y)) return c < 0 ? -1 : 1;
            // Both positions jump past their whole run, which may differ in length because of the
            // zeros.
            i = ie;
            j = je;
            continue;
        }
        // Compared as unsigned, so bytes above 127 sort after ASCII whether or not char is signed
        // on the platform.
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // When one text runs out first, it is the smaller: 17 comes before 17.0.
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

void sortByRuntimeOrder(std::vector<SimulatorRuntime>& runtimes) {
    std::stable_sort(runtimes.begin(), runtimes.end(), [](const SimulatorRuntime& a, const SimulatorRuntime& b) {
        // Strictly greater puts the higher version first and keeps the comparator a valid
        // ordering; equal versions stay as they were.
        return compareNumerically(a.version, b.version) > 0;
    });
}

ProcessResult Simctl::simctl(std::vector<std::string> arguments, const Cancellation& c,
                             const Environment& environment) const {
    arguments.insert(arguments.begin(), "simctl");
    return runner_->checked(xcrun, arguments, environment, c);
}

// Hands back the result whatever the exit code, so each caller has to check it before using the
// output.
ProcessResult Simctl::tolerant(std::vector<std::string> arguments, const Cancellation& c) const {
    arguments.insert(arguments.begin(), "simctl");
    return runner_->run(xcrun, arguments, c);
}

std::vector<SimulatorDevice> Simctl::availableDevices(const Cancellation& c) const {
    auto listing = parse(simctl({"list", "devices", "available", "-j"}, c).stdout);
    std::vector<SimulatorDevice> out;
    // The devices are grouped in an object whose keys are runtime identifiers, so the runtime's
    // name is worked out once for each group and copied into its devices.
    for (const auto& [runtimeID, devices] : listing.required("devices").members()) {
        auto items = devices.array();
        if (items.empty()) continue;
        std::string runtime = SimulatorDevice::runtimeName(runtimeID);
        for (const auto& item : items) {
            SimulatorDevice device{item.required("udid").string(), item.required("name").string(),
                                   item.required("state").string(), runtime, std::nullopt};
            if (auto type = item.optional("deviceTypeIdentifier")) device.deviceType = type->string();
            out.push_back(std::move(device));
        }
    }
    // Stable, so devices that share both runtime and name keep the order in which they were
    // listed.
    std::stable_sort(out.begin(), out.end(), [](const SimulatorDevice& a, const SimulatorDevice& b) {
        if (a.runtime != b.runtime) return a.runtime < b.runtime;
        return a.name < b.name;
    });
    return out;
}

// A udid decides alone: when the slot has one, its name and runtime aren't looked at. A slot with
// neither udid nor simulator name matches nothing.
std::vector<SimulatorDevice> Simctl::match(const DeviceSlot& slot, const std::vector<SimulatorDevice>& devices) {
    std::vector<SimulatorDevice> out;
    for (const auto& device : devices) {
        bool matches = false;
        if (slot.udid) {
            matches =
                QString::fromStdString(device.udid).compare(QString::fromStdString(*slot.udid), Qt::CaseInsensitive) ==
                0;
        } else if (slot.simulator) {
            // The name has to match exactly, case included. A slot without a runtime accepts the
            // name on every runtime, which is how several matches can arise.
            matches = device.name == *slot.simulator && (!slot.runtime || device.runtime == *slot.runtime);
        }
        if (matches) out.push_back(device);
    }
    return out;
}

// Lists the devices afresh and insists on a single answer for a name; no match and several matches
// are separate errors.
SimulatorDevice Simctl::resolve(const DeviceSlot& slot, const std::string& key, const Cancellation& c) const {
    auto matches = match(slot, availableDevices(c));
    if (slot.udid) {
        // A udid typed on the command line is its own key; naming it twice reads as a stutter.
        if (matches.empty())
            throw VeltrixError::deviceNotFound(key == *slot.udid ? key : key + " (udid " + *slot.udid + ")");
        return matches.front();
    }
    // The description names the key only when it adds something. Key phone with simulator iPhone
    // 16 on iOS 18.2 reads: phone ("iPhone 16", iOS 18.2). If the key is the simulator's name
    // itself, it reads: "iPhone 16" (iOS 18.2).
    const std::string name = "\"" + slot.simulator.value_or("") + "\"";
    std::string description;
    if (key == slot.simulator.value_or(""))
        description = slot.runtime ? name + " (" + *slot.runtime + ")" : name;
    else
        description = key + " (" + name + (slot.runtime ? ", " + *slot.runtime : std::string()) + ")";
    if (matches.size() == 1) return matches.front();
    if (matches.empty()) throw VeltrixError::deviceNotFound(description);
    std::vector<std::string> listed;
    // Matches share their name, so the runtime and udid are what tells them apart in the message.
    for (const auto& device : matches) listed.push_back(device.runtime + " " + device.udid);
    throw VeltrixError::ambiguousDevice(description, listed);
}

// True when this call started the boot, false when the device was already booted. It returns
// without waiting for the system to come up.
bool Simctl::startBoot(const std::string& udid, const Cancellation& c) const {
    auto result = tolerant({"boot", udid}, c);
    if (result.exitCode == 0) return true;
    auto error = result.stderrText();
    // The tool also fails for a device that is already booted, and only its message tells that
    // apart from a real failure.
    if (error.find("current state: Booted") != std::string::npos) return false;
    throw VeltrixError::commandFailed("xcrun simctl boot " + udid, result.exitCode, error, result.signalled);
}

void Simctl::waitUntilBooted(const std::string& udid, const Cancellation& c) const {
    simctl({"bootstatus", udid, "-b"}, c);
}

// The wait follows even when startBoot() says the device was booted already, since that state can
// be reported before the system has finished starting.
void Simctl::boot(const std::string& udid, const Cancellation& c) const {
    startBoot(udid, c);
    waitUntilBooted(udid, c);
}

void Simctl::shutdown(const std::string& udid, const Cancellation& c) const {
    auto result = tolerant({"shutdown", udid}, c);
    if (result.exitCode == 0) return;
    auto error = result.stderrText();
    // A device that is already shut down counts as success, so shutting down twice is harmless.
    if (error.find("current state: Shutdown") != std::string::npos) return;
    throw VeltrixError::commandFailed("xcrun simctl shutdown " + udid, result.exitCode, error, result.signalled);
}

std::string Simctl::create(const std::string& name, const std::string& deviceType, const std::string& runtime,
                           const Cancellation& c) const {
    // The tool prints the new device's udid followed by a line break, which would spoil later
    // commands if it stayed.
    return std::string(text::trimmedOfWhiteSpace(simctl({"create", name, deviceType, runtime}, c).stdoutText()));
}

// Looks for a developer directory inside an app bundle, such as
// /Applications/Xcode.app/Contents/Developer. The standalone command line tools live in
// /Library/Developer/CommandLineTools, which has no .app and gives false. Any exception also gives
// false.
bool Simctl::hasDeveloperTools(const Cancellation& c) const {
    try {
        auto result = runner_->run("/usr/bin/xcode-select", {"-p"}, c);
        return result.exitCode == 0 && result.stdoutText().find(".app") != std::string::npos;
    } catch (...) {
        return false;
    }
}

void Simctl::install(const std::string& udid, const std::string& app, const Cancellation& c) const {
    simctl({"install", udid, app}, c);
}

void Simctl::launch(const std::string& udid, const std::string& bundleID, const std::vector<std::string>& arguments,
                    const Environment& environment, const Cancellation& c) const {
    Environment prefixed;
    // simctl passes on to the app only variables with this prefix, and strips it: a key LANG
    // travels as SIMCTL_CHILD_LANG and reaches the app as LANG.
    for (const auto& [key, value] : environment) prefixed["SIMCTL_CHILD_" + key] = value;
    // Ending a running copy makes the app start anew with these arguments and variables. The
    // option stands before the udid, because what follows the bundle ID goes to the app.
    std::vector<std::string> all{"launch", "--terminate-running-process", udid, bundleID};
    all.insert(all.end(), arguments.begin(), arguments.end());
    simctl(all, c, prefixed);
}

void Simctl::terminate(const std::string& udid, const std::string& bundleID, const Cancellation& c) const {
    auto result = tolerant({"terminate", udid, bundleID}, c);
    if (result.exitCode == 0) return;
    auto error = result.stderrText();
    // An app that wasn't running is already in the wanted state, so stop() can call this without
    // checking first.
    if (error.find("found nothing to terminate") != std::string::npos) return;
    throw VeltrixError::commandFailed("xcrun simctl terminate " + udid + " " + bundleID, result.exitCode,
                                      std::string(text::trimmedOfWhiteSpace(error)), result.signalled);
}

void Simctl::openURL(const std::string& udid, const std::string& url, const Cancellation& c) const {
    simctl({"openurl", udid, url}, c);
}

std::string Simctl::appContainer(const std::string& udid, const std::string& bundleID, const std::string& kind,
                                 const Cancellation& c) const {
    auto result = tolerant({"get_app_container", udid, bundleID, kind}, c);
    // Every non-zero exit becomes the same error, and the tool's own message is not kept.
    if (result.exitCode != 0) throw VeltrixError::appNotInstalled(bundleID, udid);
    return std::string(text::trimmedOfWhiteSpace(result.stdoutText()));
}

// Reads one group per line as identifier, tab, path. Lines without a tab or with either part empty
// are skipped, and if an identifier repeats, the last path wins.
std::map<std::string, std::string> Simctl::groupContainers(const std::string& udid, const std::string& bundleID,
                                                           const Cancellation& c) const {
    std::map<std::string, std::string> out;
    const std::string listing = appContainer(udid, bundleID, "groups", c);
    for (std::string_view line : text::piecesOf(listing, '\n')) {
        auto tab = line.find('\t');
        if (tab == std::string_view::npos) continue;
        std::string group(line.substr(0, tab)), path(line.substr(tab + 1));
        if (group.empty() || path.empty()) continue;
        out[group] = path;
    }
    return out;
}

InstalledApp Simctl::installedVersion(const std::string& udid, const std::string& bundleID,
                                      const Cancellation& c) const {
    auto bundle = appContainer(udid, bundleID, "app", c);
    // A property list that can't be read gives an empty InstalledApp, while an app that isn't
    // installed still throws from appContainer().
    return InstalledApp::fromPlist(std::filesystem::path(bundle) / "Info.plist").value_or(InstalledApp{});
}

bool Simctl::isRunning(const std::string& udid, const std::string& bundleID, const Cancellation& c) const {
    auto list = simctl({"spawn", udid, "launchctl", "list"}, c).stdoutText();
    // The bracket closes the bundle ID in the service label, so com.example.app doesn't match
    // com.example.app2. The label alone is enough here; runningPID() also wants a process number.
    return list.find("UIKitApplication:" + bundleID + "[") != std::string::npos;
}

namespace {

// The app's process number in a service list; none when it has none.
std::optional<std::int32_t> pidIn(std::string_view list, const std::string& bundleID) {
    std::string needle = "UIKitApplication:" + bundleID + "[";
    for (std::string_view line : text::piecesOf(list, '\n')) {
        // The first line with the app's label decides; later ones aren't read.
        if (line.find(needle) == std::string_view::npos) continue;
        const auto fields = text::piecesOf(line, '\t');
        if (fields.empty()) return std::nullopt;
        const std::string_view first = fields.front();
        std::int32_t pid = 0;
        auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), pid);
        // The whole first field has to be a number. launchctl prints a hyphen there for a service
        // without a process, which fails to parse and so gives none.
        if (error != std::errc() || end != first.data() + first.size()) return std::nullopt;
        return pid;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> Simctl::runningPID(const std::string& udid, const std::string& bundleID,
                                               const Cancellation& c) const {
    return pidIn(simctl({"spawn", udid, "launchctl", "list"}, c).stdoutText(), bundleID);
}

std::optional<bool> Simctl::appRuns(const std::string& udid, const std::string& bundleID, const Cancellation& c) const {
    const std::string list = simctl({"spawn", udid, "launchctl", "list"}, c).stdoutText();
    // A list of nothing but white space can't prove the app absent; a list with other services
    // can, and gives false.
    if (list.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
    return pidIn(list, bundleID).has_value();
}

// Asks for termination once, then polls the service list, since the process can outlive the
// command.
void Simctl::stop(const std::string& udid, const std::string& bundleID, const Cancellation& c) const {
    terminate(udid, bundleID, c);
    for (int asks = 1;; ++asks) {
        if (!runningPID(udid, bundleID, c)) return;
        // The first two checks follow each other directly, so an app that ends quickly costs no
        // pause.
        if (asks >= 2) c.sleep(stopPause);
        // Gives up after 25 checks. Checks 2 to 25 each add a pause, 24 in all, or 4.8 seconds at
        // the default 200 ms. The exit code is given as 0 because the terminate command itself
        // didn't fail.
        if (asks == 25)
            throw VeltrixError::commandFailed(
                "xcrun simctl terminate " + udid + " " + bundleID, 0,
                bundleID + " is still running, so its files can't be safely copied or replaced");
    }
}

void Simctl::screenshot(const std::string& udid, const std::string& path, const Cancellation& c) const {
    try {
        simctl({"io", udid, "screenshot", "--type=png", path}, c);
    } catch (const VeltrixError& error) {
        const auto* failed = error.as<VeltrixError::CommandFailed>();
        // Errors other than a failed command pass through unchanged.
        if (!failed) throw;
        // An app that froze is the usual cause, and the tool says so on its standard error.
        std::string reason = failed->stderr.substr(0, failed->stderr.find('\n'));
        // Tested before the text, so a tool ended by a signal is reported as such even if it had
        // written something.
        if (failed->signalled)
            throw ScreenshotFailed("The simulator couldn't take a screenshot: xcrun " +
                                   exitText(failed->exitCode, true) + ".");
        if (reason.empty())
            throw ScreenshotFailed("The simulator couldn't take a screenshot (xcrun exited " +
                                   std::to_string(failed->exitCode) + ").");
        // The empty case has already thrown, which back() relies on. Adding the full stop only
        // when it is missing avoids a double one.
        if (reason.back() != '.') reason += '.';
        throw ScreenshotFailed("The simulator couldn't take a screenshot: " + reason);
    }
}

// Clears first, so overrides from an earlier call don't linger where the new status bar sets
// nothing. The clock then goes in a command of its own, after the rest.
void Simctl::overrideStatusBar(const std::string& udid, const StatusBar& statusBar, const QTimeZone& timeZone,
                               const Cancellation& c) const {
    simctl({"status_bar", udid, "clear"}, c);
    StatusBar rest = statusBar;
    rest.time.reset();
    rest.date.reset();
    auto override = [&](const StatusBar& part) {
        auto flags = part.overrideArguments(timeZone);
        // With only a clock set, or nothing at all, there are no flags and no command is run.
        if (flags.empty()) return;
        std::vector<std::string> all{"status_bar", udid, "override"};
        all.insert(all.end(), flags.begin(), flags.end());
        simctl(all, c);
    };
    override(rest);
    // The date goes out only together with a time.
    if (statusBar.time) {
        StatusBar clock;
        clock.time = statusBar.time;
        clock.date = statusBar.date;
        std::vector<std::string> flags = clock.overrideArguments(timeZone);
        std::vector<std::string> all{"status_bar", udid, "override"};
        all.insert(all.end(), flags.begin(), flags.end());
        simctl(all, c);
    }
}

void Simctl::setAppearance(const std::string& udid, Appearance appearance, const Cancellation& c) const {
    simctl({"ui", udid, "appearance", appearance == Appearance::dark ? "dark" : "light"}, c);
}

void Simctl::setContentSize(const std::string& udid, ContentSize size, const Cancellation& c) const {
    simctl({"ui", udid, "content_size", std::string(rawValue(size))}, c);
}

// Unlike the device listing, this command isn't limited to available entries, so isAvailable is
// checked for each one. The tool's order is kept; sortByRuntimeOrder() is there for callers that
// want the newest first.
std::vector<SimulatorRuntime> Simctl::availableRuntimes(const Cancellation& c) const {
    auto listing = parse(simctl({"list", "runtimes", "-j"}, c).stdout);
    std::vector<SimulatorRuntime> out;
    for (const auto& item : listing.required("runtimes").array()) {
        SimulatorRuntime runtime{item.required("identifier").string(),
                                 item.required("name").string(),
                                 item.required("version").string(),
                                 {},
                                 std::nullopt};
        bool available = item.required("isAvailable").boolean();
        if (auto types = item.optional("supportedDeviceTypes"))
            for (const auto& type : types->array())
                runtime.supportedDeviceTypes.insert(type.required("identifier").string());
        if (auto root = item.optional("runtimeRoot")) runtime.root = root->string();
        if (available) out.push_back(std::move(runtime));
    }
    return out;
}

std::vector<SimulatorDeviceType> Simctl::availableDeviceTypes(const Cancellation& c) const {
    auto listing = parse(simctl({"list", "devicetypes", "-j"}, c).stdout);
    // Carries the bundle path and lowest runtime version through the sort, as the returned type
    // has no room for them.
    struct Entry {
        SimulatorDeviceType type;
        std::optional<std::string> bundlePath;
        std::int64_t minRuntime;
    };
    std::vector<Entry> kept;
    for (const auto& item : listing.required("devicetypes").array()) {
        std::string identifier = item.required("identifier").string();
        std::string name = item.required("name").string();
        std::optional<std::string> family, bundlePath;
        std::int64_t minRuntime = 0;
        if (auto value = item.optional("productFamily")) family = value->string();
        if (auto value = item.optional("bundlePath")) bundlePath = value->string();
        if (auto value = item.optional("minRuntimeVersion")) minRuntime = value->integer();
        // An absent family differs from both names and is dropped too, which makes the dereference
        // on the next line valid.
        if (family != "iPhone" && family != "iPad") continue;
        kept.push_back({{identifier, name, *family, std::nullopt}, bundlePath, minRuntime});
    }
    // Types that need the newest runtime come first. One without a minimum counts as 0 and goes
    // last, and ties keep the tool's order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Entry& a, const Entry& b) { return a.minRuntime > b.minRuntime; });
    std::vector<SimulatorDeviceType> out;
    for (auto& entry : kept) {
        // Read after the filter, so no property list is opened for a type that was dropped.
        if (entry.bundlePath) entry.type.screen = screenSize(*entry.bundlePath);
        out.push_back(std::move(entry.type));
    }
    return out;
}

// Follows capabilities, displays and the first display to its width and height. A missing file,
// key or number gives none, so the type is still listed, only without a screen size.
std::optional<PixelSize> Simctl::screenSize(const std::string& bundlePath) {
    auto plist = Plist::read(std::filesystem::path(bundlePath) / "Contents/Resources/capabilities.plist");
    if (!plist || !plist->isDictionary()) return std::nullopt;
    plist_t displays = Plist::item(Plist::item(plist->root(), "capabilities"), "displays");
    // The node's type is checked before its size is asked for, and an empty array is turned away
    // because the first entry is read next.
    if (!displays || plist_get_node_type(displays) != PLIST_ARRAY || plist_array_get_size(displays) == 0)
        return std::nullopt;
    // The node still belongs to the tree held by plist, so it must not be freed here or used after
    // plist is gone.
    plist_t first = plist_array_get_item(displays, 0);
    auto width = Plist::integer(Plist::item(first, "width"));
    auto height = Plist::integer(Plist::item(first, "height"));
    if (!width || !height) return std::nullopt;
    return PixelSize{static_cast<int>(*width), static_cast<int>(*height)};
}

}  // namespace veltrix
