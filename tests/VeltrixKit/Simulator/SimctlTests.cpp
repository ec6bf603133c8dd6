/*
 * Checks that Simctl turns each call into the right xcrun or xcode-select command and reads the
 * answer correctly. A scripted runner stands between the two: a test scripts an exit status and
 * output for an exact command line, calls Simctl, then compares the result, the error or the
 * recorded calls. Commands without a script succeed with empty output, so tests script just the
 * answers they care about. Several answers for one line are given out in turn and the last one
 * repeats, which the polling tests rely on. Matching, resolving and sorting are tested on small
 * listings made up here.
 */
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "tests/VeltrixKit/Simulator/CaughtError.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

using namespace veltrix;
using veltrix::fixtures::caught;
using veltrix::fixtures::ScriptedRunner;

namespace {

// Scripts are looked up by the whole command line, so this has to equal what Simctl runs,
// character for character.
constexpr const char* listDevices = "/usr/bin/xcrun simctl list devices available -j";

// The runner has to be declared before simctl, because members are initialised in that order and
// simctl is built from it. Sharing the pointer lets a test script answers and read the recorded
// calls while Simctl uses the same runner.
struct Fixture {
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    Simctl simctl{runner};
};

// Holds four runtimes, one of them with no devices, in an order that differs from the sorted one.
// One device has a type identifier and a key that isn't known, the others have neither, so the
// listing covers both optional and surplus keys.
const char* twoRuntimes = R"({"devices": {
  "com.apple.CoreSimulator.SimRuntime.iOS-18-2": [
    {"udid": "B-182", "name": "iPhone 16", "state": "Booted", "deviceTypeIdentifier": "t16", "extra": 1},
    {"udid": "A-182", "name": "iPad Air", "state": "Shutdown"}],
  "com.apple.CoreSimulator.SimRuntime.iOS-17-5": [
    {"udid": "C-175", "name": "iPhone 16", "state": "Shutdown"}],
  "com.apple.CoreSimulator.SimRuntime.iOS-9-3": [],
  "com.apple.CoreSimulator.SimRuntime.iOS-9-2": [
    {"udid": "D-92", "name": "iPhone 6", "state": "Shutdown"}]
}})";

}  // namespace

// A row's lines are everything the call may run, in order, so an extra command fails the test as
// much as a wrong one. boot is the row with two lines, since it also waits for the boot to finish.
TEST(Simctl, EveryOperationRunsItsExactCommandLine) {
    struct Case {
        std::function<void(const Simctl&)> call;
        std::vector<std::string> lines;
        Environment environment;
    };
    // With nothing set there is nothing to override, so clearing the bar is the whole job.
    StatusBar none;
    std::vector<Case> cases{
        {[](auto& s) { s.waitUntilBooted("U"); }, {"/usr/bin/xcrun simctl bootstatus U -b"}, {}},
        {[](auto& s) { s.boot("U"); }, {"/usr/bin/xcrun simctl boot U", "/usr/bin/xcrun simctl bootstatus U -b"}, {}},
        {[](auto& s) { s.shutdown("U"); }, {"/usr/bin/xcrun simctl shutdown U"}, {}},
        {[](auto& s) { s.install("U", "/b/My App.app"); }, {"/usr/bin/xcrun simctl install U /b/My App.app"}, {}},
        {[](auto& s) { s.terminate("U", "com.x"); }, {"/usr/bin/xcrun simctl terminate U com.x"}, {}},
        {[](auto& s) { s.openURL("U", "x://a?b=c"); }, {"/usr/bin/xcrun simctl openurl U x://a?b=c"}, {}},
        {[](auto& s) { s.appContainer("U", "com.x", "data"); },
         {"/usr/bin/xcrun simctl get_app_container U com.x data"},
         {}},
        {[](auto& s) { s.groupContainers("U", "com.x"); },
         {"/usr/bin/xcrun simctl get_app_container U com.x groups"},
         {}},
        {[](auto& s) { s.isRunning("U", "com.x"); }, {"/usr/bin/xcrun simctl spawn U launchctl list"}, {}},
        {[](auto& s) { s.screenshot("U", "/o/a b.png"); },
         {"/usr/bin/xcrun simctl io U screenshot --type=png /o/a b.png"},
         {}},
        {[](auto& s) { s.setAppearance("U", Appearance::dark); }, {"/usr/bin/xcrun simctl ui U appearance dark"}, {}},
        {[](auto& s) { s.setAppearance("U", Appearance::light); }, {"/usr/bin/xcrun simctl ui U appearance light"}, {}},
        {[](auto& s) { s.setContentSize("U", ContentSize::accessibilityExtraExtraExtraLarge); },
         {"/usr/bin/xcrun simctl ui U content_size accessibility-extra-extra-extra-large"},
         {}},
        {[](auto& s) { s.create("My phone", "type.id", "runtime.id"); },
         {"/usr/bin/xcrun simctl create My phone type.id runtime.id"},
         {}},
        {[](auto& s) { s.hasDeveloperTools(); }, {"/usr/bin/xcode-select -p"}, {}},
        {[none](auto& s) { s.overrideStatusBar("U", none); }, {"/usr/bin/xcrun simctl status_bar U clear"}, {}},
        {[](auto& s) {
             // simctl hands the app those variables that carry the SIMCTL_CHILD_ prefix, so A has
             // to reach the runner as SIMCTL_CHILD_A. The app's own arguments come after the
             // bundle identifier; placed earlier, they would be read as simctl's options.
             s.launch("U", "com.x", {"-AppleLanguages", "(de)"}, {{"A", "1"}});
         },
         {"/usr/bin/xcrun simctl launch --terminate-running-process U com.x -AppleLanguages (de)"},
         {{"SIMCTL_CHILD_A", "1"}}},
    };
    // A new fixture for each row keeps the recorded calls of one operation out of the next
    // comparison.
    for (size_t i = 0; i < cases.size(); ++i) {
        Fixture f;
        cases[i].call(f.simctl);
        EXPECT_EQ(f.runner->lines(), cases[i].lines) << "case " << i;
        EXPECT_EQ(f.runner->calls.back().environment, cases[i].environment) << "case " << i;
    }
    // Each argument stays one argument.
    Fixture f;
    // lines() joins arguments with spaces, so it can't tell "My phone" from two arguments. The raw
    // argument list can.
    f.simctl.create("My phone", "t", "r");
    EXPECT_EQ(f.runner->calls[0].arguments, (std::vector<std::string>{"simctl", "create", "My phone", "t", "r"}));
}

// A failed screenshot is the tool's reason in one sentence, without the
// command line and the temporary path the picture was to go to.
TEST(Simctl, AFailedScreenshotIsOneSentence) {
    // The first reason already ends in a full stop and gets no second one. In the next, just the
    // first line is used and the stop is added. With no error text at all, the exit status is the
    // one thing left to report.
    const std::pair<std::string, std::string> cases[] = {
        {"The agent of com.x did not answer \"screenshot\" in time.\n",
         "The simulator couldn't take a screenshot: The agent of com.x did not answer \"screenshot\" in time."},
        {"Booting\nmore", "The simulator couldn't take a screenshot: Booting."},
        {"", "The simulator couldn't take a screenshot (xcrun exited 1)."},
    };
    const std::string line = "/usr/bin/xcrun simctl io U screenshot --type=png /tmp/veltrix-1/settle-1.png";
    // Returns a text that no case expects if the screenshot succeeds, so a missing error shows up
    // as a plain mismatch. An exception of another type is not caught here and fails the test.
    const auto said = [](Fixture& f) -> std::string {
        try {
            f.simctl.screenshot("U", "/tmp/veltrix-1/settle-1.png");
        } catch (const ScreenshotFailed& error) {
            return error.what();
        }
        return "took it";
    };
    for (const auto& [err, sentence] : cases) {
        Fixture f;
        f.runner->on(line, 1, "", err);
        EXPECT_EQ(said(f), sentence);
    }
    // A tool a signal ended says so, not an exit status of that number.
    Fixture killed;
    // The last field marks a process ended by a signal, which makes 9 a signal number instead of
    // an exit status.
    killed.runner->on(line, ProcessResult{9, "", "", true});
    EXPECT_EQ(said(killed), "The simulator couldn't take a screenshot: xcrun was killed by signal 9 (SIGKILL).");
}

TEST(Simctl, TolerantOperationsAcceptTheirStatePhrases) {
    Fixture f;
    // The command fails, but its text says the device is already in the wanted state, which is why
    // that counts as success. The shutdown and terminate cases below follow the same rule.
    f.runner->on("/usr/bin/xcrun simctl boot U", 149, "", "Unable to boot device in current state: Booted\n");
    // The return value tells whether this call started the boot: false for a simulator that was
    // already booted, true for V below.
    EXPECT_FALSE(f.simctl.startBoot("U"));
    EXPECT_NO_THROW(f.simctl.boot("U"));
    // An already booted state doesn't skip the wait: bootstatus still runs, because a device can
    // report Booted before it is ready for use.
    EXPECT_EQ(f.runner->lines().back(), "/usr/bin/xcrun simctl bootstatus U -b");
    f.runner->on("/usr/bin/xcrun simctl shutdown U", 149, "", "Unable to shutdown device in current state: Shutdown");
    EXPECT_NO_THROW(f.simctl.shutdown("U"));
    f.runner->on("/usr/bin/xcrun simctl terminate U com.x", 3, "", "found nothing to terminate\n");
    EXPECT_NO_THROW(f.simctl.terminate("U", "com.x"));
    f.runner->on("/usr/bin/xcrun simctl boot V", 0);
    EXPECT_TRUE(f.simctl.startBoot("V"));
}

TEST(Simctl, OtherFailuresOfTolerantOperationsNameTheShortCommand) {
    struct Case {
        std::string line;
        std::function<void(const Simctl&)> call;
        VeltrixError::CommandFailed expected;
    };
    // The same error text comes back in two forms. Booting and shutting down keep it as it was
    // printed, with the leading space and the newline, while terminating trims it. In all three
    // the command is named without its /usr/bin/ folder.
    std::vector<Case> cases{
        {"/usr/bin/xcrun simctl boot U",
         [](auto& s) { s.startBoot("U"); },
         {"xcrun simctl boot U", 2, " Invalid device: U\n"}},
        {"/usr/bin/xcrun simctl shutdown U",
         [](auto& s) { s.shutdown("U"); },
         {"xcrun simctl shutdown U", 2, " Invalid device: U\n"}},
        {"/usr/bin/xcrun simctl terminate U com.x",
         [](auto& s) { s.terminate("U", "com.x"); },
         {"xcrun simctl terminate U com.x", 2, "Invalid device: U"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.runner->on(c.line, 2, "", " Invalid device: U\n");
        auto error = caught([&] { c.call(f.simctl); });
        ASSERT_TRUE(error.is<VeltrixError::CommandFailed>()) << c.line;
        EXPECT_EQ(*error.as<VeltrixError::CommandFailed>(), c.expected) << c.line;
    }
}

// Unlike the operations above, this one accepts no state phrase: a non-zero exit is an error,
// named by the full path and with white space trimmed from both ends.
TEST(Simctl, CheckedOperationsThrowTheFullCommandWithTrimmedError) {
    Fixture f;
    f.runner->on("/usr/bin/xcrun simctl bootstatus U -b", 1, "", "\n  no such device \n");
    auto error = caught([&] { f.simctl.waitUntilBooted("U"); });
    EXPECT_EQ(*error.as<VeltrixError::CommandFailed>(),
              (VeltrixError::CommandFailed{"/usr/bin/xcrun simctl bootstatus U -b", 1, "no such device"}));
}

TEST(Simctl, ListsAvailableDevicesSortedByRuntimeThenName) {
    Fixture f;
    f.runner->on(listDevices, 0, twoRuntimes);
    auto devices = f.simctl.availableDevices();
    ASSERT_EQ(devices.size(), 4u);
    // 17.5 comes first though the listing starts with 18.2. Within 18.2, "iPad Air" precedes
    // "iPhone 16", again the reverse of the listing. A device without a type identifier has none,
    // rather than an empty string.
    EXPECT_EQ(devices[0], (SimulatorDevice{"C-175", "iPhone 16", "Shutdown", "iOS 17.5", std::nullopt}));
    EXPECT_EQ(devices[1].name, "iPad Air");
    EXPECT_EQ(devices[2], (SimulatorDevice{"B-182", "iPhone 16", "Booted", "iOS 18.2", "t16"}));
    EXPECT_TRUE(devices[2].isBooted());
    EXPECT_EQ(devices[3].runtime, "iOS 9.2");  // plain text order: "iOS 9" after "iOS 1"
}

TEST(Simctl, ListingWithoutARequiredKeyFails) {
    // In turn: a device without a udid, one without a name, a listing without "devices", and text
    // that isn't JSON. One bad device fails the whole listing instead of being skipped.
    for (const char* listing :
         {R"({"devices": {"r": [{"name": "a", "state": "Booted"}]}})",
          R"({"devices": {"r": [{"udid": "u", "state": "Booted"}]}})", R"({"nope": {}})", "not json"}) {
        Fixture f;
        f.runner->on(listDevices, 0, listing);
        EXPECT_THROW(f.simctl.availableDevices(), json::DecodingError) << listing;
    }
    // An empty "devices" object is a valid answer with no simulators, unlike a missing one.
    Fixture empty;
    empty.runner->on(listDevices, 0, R"({"devices": {}})");
    EXPECT_TRUE(empty.simctl.availableDevices().empty());
}

TEST(Simctl, RuntimeNames) {
    // The name is the last part between dots that isn't empty, so the trailing dot in the fifth
    // case does no harm. Its first hyphen becomes a space and later ones become dots: iOS-18-2
    // gives "iOS 18.2". A hyphen with nothing after it is left as it is.
    std::vector<std::pair<std::string, std::string>> cases{
        {"com.apple.CoreSimulator.SimRuntime.iOS-18-2", "iOS 18.2"},
        {"com.apple.CoreSimulator.SimRuntime.watchOS-11-0", "watchOS 11.0"},
        {"xrOS-2-1-1", "xrOS 2.1.1"},
        {"plain", "plain"},
        {"com.apple.iOS-18-2.", "iOS 18.2"},
        {"a.b-", "b-"},
    };
    for (const auto& [identifier, name] : cases)
        EXPECT_EQ(SimulatorDevice::runtimeName(identifier), name) << identifier;
}

TEST(Simctl, MatchingDeviceSlots) {
    // The last device differs from the first by letter case alone and the third by a longer name,
    // to show that names have to match exactly.
    std::vector<SimulatorDevice> devices{
        {"AAAA-1", "iPhone 16", "Booted", "iOS 18.2", {}},
        {"BBBB-2", "iPhone 16", "Shutdown", "iOS 17.5", {}},
        {"CCCC-3", "iPhone 16 Pro", "Shutdown", "iOS 18.2", {}},
        {"DDDD-4", "iphone 16", "Shutdown", "iOS 18.2", {}},
    };
    auto udids = [&](DeviceSlot slot) {
        std::vector<std::string> out;
        for (const auto& d : Simctl::match(slot, devices)) out.push_back(d.udid);
        return out;
    };
    // A udid is matched without regard to case and decides alone: the simulator name here fits no
    // device, yet AAAA-1 is found.
    EXPECT_EQ(udids({.simulator = "nothing", .udid = "aaaa-1"}), std::vector<std::string>{"AAAA-1"});
    EXPECT_EQ(udids({.simulator = "iPhone 16"}), (std::vector<std::string>{"AAAA-1", "BBBB-2"}));
    // The runtime narrows a match by name. By itself it selects nothing, as the last case shows,
    // so a slot with neither udid nor name can't match every simulator.
    EXPECT_EQ(udids({.simulator = "iPhone 16", .runtime = "iOS 17.5"}), std::vector<std::string>{"BBBB-2"});
    EXPECT_TRUE(udids({}).empty());
    EXPECT_TRUE(udids({.runtime = "iOS 18.2"}).empty());
}

TEST(Simctl, ResolveDescribesMissingAndAmbiguousSlots) {
    Fixture f;
    // Scripted once although resolve is called many times below; the answer repeats for each of
    // them.
    f.runner->on(listDevices, 0, twoRuntimes);
    EXPECT_EQ(f.simctl.resolve({.simulator = "iPad Air"}, "ipad").udid, "A-182");
    EXPECT_EQ(f.simctl.resolve({.udid = "b-182"}, "x").udid, "B-182");

    // Two simulators have this name, and instead of picking one the error lists both. They appear
    // in the sorted order of availableDevices, so 17.5 is first.
    auto ambiguous = caught([&] { f.simctl.resolve({.simulator = "iPhone 16"}, "phone"); });
    EXPECT_EQ(*ambiguous.as<VeltrixError::AmbiguousDevice>(),
              (VeltrixError::AmbiguousDevice{"phone (\"iPhone 16\")", {"iOS 17.5 C-175", "iOS 18.2 B-182"}}));
    // The slot's key comes first, then in brackets what was searched for: the quoted name with the
    // runtime if set, or the udid. An empty slot still shows its empty quotes.
    EXPECT_EQ(caught([&] { f.simctl.resolve({.simulator = "iPhone 15", .runtime = "iOS 17.5"}, "p"); }),
              VeltrixError::deviceNotFound("p (\"iPhone 15\", iOS 17.5)"));
    EXPECT_EQ(caught([&] { f.simctl.resolve({}, "empty"); }), VeltrixError::deviceNotFound("empty (\"\")"));
    EXPECT_EQ(caught([&] { f.simctl.resolve({.udid = "nope"}, "u"); }), VeltrixError::deviceNotFound("u (udid nope)"));
    // A name or udid typed as the device is named once.
    EXPECT_EQ(caught([&] { f.simctl.resolve({.simulator = "No Such Phone"}, "No Such Phone"); }).description(),
              "No available simulator matches \"No Such Phone\".");
    // The runtime is still given when key and name are the same, but now it alone stands in the
    // brackets.
    EXPECT_EQ(caught([&] { f.simctl.resolve({.simulator = "iPhone 15", .runtime = "iOS 17.5"}, "iPhone 15"); }),
              VeltrixError::deviceNotFound("\"iPhone 15\" (iOS 17.5)"));
    EXPECT_EQ(caught([&] { f.simctl.resolve({.udid = "nope"}, "nope"); }), VeltrixError::deviceNotFound("nope"));
}

TEST(Simctl, CreateReturnsTheTrimmedIdentifier) {
    Fixture f;
    // The tool ends its answer with a newline. Left in place, it would become part of the udid and
    // no longer match the device in later commands.
    f.runner->on("/usr/bin/xcrun simctl create n t r", 0, "NEW-UDID\n");
    EXPECT_EQ(f.simctl.create("n", "t", "r"), "NEW-UDID");
}

TEST(Simctl, DeveloperToolsNeedAnXcodeApplication) {
    struct Case {
        ProcessResult result;
        bool expected;
    };
    // Both the exit status and the path count. The command line tools answer with status 0 but
    // aren't inside an Xcode application, and the last row has a fitting path but a failed
    // command.
    for (const auto& c : std::vector<Case>{{{0, "/Applications/Xcode.app/Contents/Developer\n", ""}, true},
                                           {{0, "/Library/Developer/CommandLineTools\n", ""}, false},
                                           {{1, "/Applications/Xcode.app\n", ""}, false}}) {
        Fixture f;
        f.runner->on("/usr/bin/xcode-select -p", c.result);
        EXPECT_EQ(f.simctl.hasDeveloperTools(), c.expected) << c.result.stdout;
    }
    Fixture missing;
    // Here the tool can't even be started. That too means no developer tools, so the launch error
    // must not reach the caller.
    missing.runner->onCall("/usr/bin/xcode-select -p",
                           [](const auto&) -> ProcessResult { throw LaunchError(ENOENT, "x"); });
    EXPECT_FALSE(missing.simctl.hasDeveloperTools());
}

TEST(Simctl, LaunchWithoutEnvironmentAddsNothing) {
    Fixture f;
    f.simctl.launch("U", "com.x", {}, {});
    EXPECT_TRUE(f.runner->calls[0].environment.empty());
}

TEST(Simctl, ContainersAndGroups) {
    Fixture f;
    f.runner->on("/usr/bin/xcrun simctl get_app_container U com.x data", 0, "/data/path\n");
    EXPECT_EQ(f.simctl.appContainer("U", "com.x", "data"), "/data/path");
    // Each line splits at its first tab into group and path, so a later tab stays in the path.
    // Lines without a tab and blank lines are skipped, and for a group listed twice the last path
    // wins: group.a ends as /g/a2.
    f.runner->on("/usr/bin/xcrun simctl get_app_container U com.x groups", 0,
                 "group.a\t/g/a\nno tab here\n\ngroup.b\t/g/b\twith tab\ngroup.a\t/g/a2\n");
    EXPECT_EQ(f.simctl.groupContainers("U", "com.x"),
              (std::map<std::string, std::string>{{"group.a", "/g/a2"}, {"group.b", "/g/b\twith tab"}}));
    // An app without groups prints nothing, which gives an empty map and not an error.
    f.runner->on("/usr/bin/xcrun simctl get_app_container U com.y groups", 0, "");
    EXPECT_TRUE(f.simctl.groupContainers("U", "com.y").empty());
    // A failure here is reported as the app not being installed, with its identifier and udid, and
    // not as a failed command.
    f.runner->on("/usr/bin/xcrun simctl get_app_container U com.z data", 2, "", "No such app");
    EXPECT_EQ(caught([&] { f.simctl.appContainer("U", "com.z", "data"); }),
              VeltrixError::appNotInstalled("com.z", "U"));
}

TEST(Simctl, InstalledVersionReadsTheBundleOrGivesAllAbsent) {
    fixtures::TempFolder folder;
    std::filesystem::create_directories(folder / "A.app");
    std::ofstream(folder / "A.app/Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleShortVersionString</key><string>2.1</string>
<key>CFBundleVersion</key><string>42</string></dict></plist>)";
    // This bundle gets no Info.plist, which leads to an InstalledApp with no fields set instead of
    // an exception.
    std::filesystem::create_directories(folder / "B.app");
    Fixture f;
    // One path is printed with a newline at the end and the other without. If the newline weren't
    // trimmed, the first bundle wouldn't be found.
    f.runner->on("/usr/bin/xcrun simctl get_app_container U com.a app", 0, (folder / "A.app").string() + "\n");
    f.runner->on("/usr/bin/xcrun simctl get_app_container U com.b app", 0, (folder / "B.app").string());
    EXPECT_EQ(f.simctl.installedVersion("U", "com.a"), (InstalledApp{"2.1", "42", std::nullopt}));
    EXPECT_EQ(f.simctl.installedVersion("U", "com.b"), InstalledApp{});
}

TEST(Simctl, RunningChecksNeedTheBracketAfterTheIdentifier) {
    Fixture f;
    // com.x.more comes first and begins with com.x, so a search by prefix alone would stop at the
    // wrong row. Its PID column holds a hyphen, which stands for a job that is loaded but has no
    // process.
    f.runner->on("/usr/bin/xcrun simctl spawn U launchctl list", 0,
                 "PID\tStatus\tLabel\n-\t0\tUIKitApplication:com.x.more[a1][rb-legacy]\n"
                 "412\t0\tUIKitApplication:com.x[9f2c][rb-legacy]\n");
    EXPECT_TRUE(f.simctl.isRunning("U", "com.x"));
    // Taken from the first column of the row whose label has "[" right after com.x.
    EXPECT_EQ(f.simctl.runningPID("U", "com.x"), 412);
    EXPECT_FALSE(f.simctl.isRunning("U", "com.x.mo"));
    EXPECT_EQ(f.simctl.runningPID("U", "com.x.more"), std::nullopt);  // loaded, not running
    EXPECT_FALSE(f.simctl.isRunning("U", "com.y"));
}

TEST(Simctl, StopAsksUntilTheAppIsGone) {
    // The terminate command can return while the app is still there, so stop goes on asking this
    // list until the app's row is gone.
    const std::string list = "/usr/bin/xcrun simctl spawn U launchctl list";
    const std::string running = "7\t0\tUIKitApplication:com.x[1][rb]\n";
    {
        Fixture f;
        // Nothing is scripted, so the first list is empty and a single ask is enough.
        f.simctl.stop("U", "com.x");
        EXPECT_EQ(f.runner->lines(), (std::vector<std::string>{"/usr/bin/xcrun simctl terminate U com.x", list}));
    }
    {
        Fixture f;
        // Shortens the wait between two asks so that the test runs quickly. The number of asks
        // isn't affected.
        f.simctl.stopPause = std::chrono::milliseconds(1);
        // These three answers are used up one per ask: running, running, gone. With the terminate
        // before them that makes four calls, so the app is told to quit once and not again on each
        // round.
        f.runner->on(list, 0, running);
        f.runner->on(list, 0, running);
        f.runner->on(list, 0, "");
        f.simctl.stop("U", "com.x");
        EXPECT_EQ(f.runner->calls.size(), 4u);
    }
    {
        Fixture f;
        f.simctl.stopPause = std::chrono::milliseconds(1);
        // As the sole answer it repeats without end, which forces stop to give up. The error
        // carries status 0, because the terminate command itself succeeded and the app outlived
        // it.
        f.runner->on(list, 0, running);
        auto error = caught([&] { f.simctl.stop("U", "com.x"); });
        EXPECT_EQ(error, VeltrixError::commandFailed(
                             "xcrun simctl terminate U com.x", 0,
                             "com.x is still running, so its files can't be safely copied or replaced"));
        EXPECT_EQ(f.runner->calls.size(), 26u);  // one terminate, 25 asks
    }
}

TEST(Simctl, StatusBarOverrideRunsClearThenTheRestThenTheTime) {
    const std::string clear = "/usr/bin/xcrun simctl status_bar U clear";
    {
        Fixture f;
        StatusBar bar;
        // The time is the sole override, so no separate command is needed for the rest: one clear,
        // one override.
        bar.time = "9:41";
        f.simctl.overrideStatusBar("U", bar, QTimeZone::utc());
        ASSERT_EQ(f.runner->lines().size(), 2u);
        EXPECT_EQ(f.runner->lines()[0], clear);
        std::vector<std::string> expected{"simctl", "status_bar", "U", "override"};
        // The expected flags come from StatusBar itself. This test is about which commands run and
        // in what order, not about how the flags are spelled.
        for (auto& flag : bar.overrideArguments(QTimeZone::utc())) expected.push_back(flag);
        EXPECT_EQ(f.runner->calls[1].arguments, expected);
    }
    {
        Fixture f;
        StatusBar bar;
        bar.time = "9:41";
        // A second setting splits the override in two, which with the clear makes three commands.
        bar.dataNetwork = "wifi";
        f.simctl.overrideStatusBar("U", bar, QTimeZone::utc());
        ASSERT_EQ(f.runner->calls.size(), 3u);
        // Has the network but no time. Since the second command must equal its flags exactly, this
        // also proves that the time isn't sent along with it.
        StatusBar network;
        network.dataNetwork = "wifi";
        std::vector<std::string> second{"simctl", "status_bar", "U", "override"};
        for (auto& flag : network.overrideArguments(QTimeZone::utc())) second.push_back(flag);
        EXPECT_EQ(f.runner->calls[1].arguments, second);
        EXPECT_NE(std::find(f.runner->calls[2].arguments.begin(), f.runner->calls[2].arguments.end(), "--time"),
                  f.runner->calls[2].arguments.end());
    }
    {
        Fixture f;
        // A date without a time has nothing to be shown with, so no override follows the clear.
        StatusBar dateOnly;
        dateOnly.date = "2026-01-13";
        f.simctl.overrideStatusBar("U", dateOnly, QTimeZone::utc());
        EXPECT_EQ(f.runner->lines(), std::vector<std::string>{clear});
    }
    {
        Fixture f;
        // When the clear fails, the error is passed on and no override is tried, so the record
        // ends at one call.
        f.runner->on(clear, 1, "", "bad");
        StatusBar bar;
        bar.time = "9:41";
        EXPECT_THROW(f.simctl.overrideStatusBar("U", bar, QTimeZone::utc()), VeltrixError);
        EXPECT_EQ(f.runner->calls.size(), 1u);
    }
}

TEST(Simctl, CancellationReachesTheRunner) {
    Fixture f;
    std::stop_source source;
    // The stop is requested before the listing begins, so the call has to notice a request that is
    // already there and end in Cancelled.
    source.request_stop();
    EXPECT_THROW(f.simctl.availableDevices(Cancellation(source.get_token())), Cancelled);
}

TEST(Simctl, RuntimesKeepAvailableOnesInListingOrder) {
    Fixture f;
    // The unavailable runtime is dropped, and the rest keep their places without sorting or
    // filtering by platform, so watchOS stays first. A missing list of device types becomes an
    // empty list, and a missing root becomes no value.
    f.runner->on("/usr/bin/xcrun simctl list runtimes -j", 0, R"({"runtimes": [
        {"identifier": "r.watch", "name": "watchOS 11.0", "version": "11.0", "isAvailable": true, "runtimeRoot": "/w"},
        {"identifier": "r.old", "name": "iOS 16.0", "version": "16.0", "isAvailable": false},
        {"identifier": "r.ios", "name": "iOS 18.2", "version": "18.2", "isAvailable": true,
         "supportedDeviceTypes": [{"identifier": "t.a", "x": 1}, {"identifier": "t.b"}]}]})");
    EXPECT_EQ(f.simctl.availableRuntimes(),
              (std::vector<SimulatorRuntime>{{"r.watch", "watchOS 11.0", "11.0", {}, "/w"},
                                             {"r.ios", "iOS 18.2", "18.2", {"t.a", "t.b"}, std::nullopt}}));
    // Without "isAvailable" it can't be told whether the runtime may be used, so the listing is
    // rejected rather than the runtime being taken as unavailable.
    Fixture broken;
    broken.runner->on("/usr/bin/xcrun simctl list runtimes -j", 0,
                      R"({"runtimes": [{"identifier": "r", "name": "n", "version": "1"}]})");
    EXPECT_THROW(broken.simctl.availableRuntimes(), json::DecodingError);
}

TEST(Simctl, DeviceTypesAreIPhonesAndIPadsNewestFirstWithTheirScreens) {
    fixtures::TempFolder bundles;
    // Writes a device type bundle with the given displays where screenSize looks for them, and
    // returns the bundle's path for the listing.
    auto capabilities = [&](const std::string& name, const std::string& displays) {
        fixtures::writePlist(bundles / name / "Contents/Resources/capabilities.plist",
                             "<key>capabilities</key><dict><key>displays</key><array>" + displays + "</array></dict>");
        return (bundles / name).string();
    };
    // The first display is the one that counts: 1179 by 2556 is expected, not 1 by 2.
    std::string two =
        capabilities("two",
                     "<dict><key>width</key><integer>1179</integer><key>height</key><integer>2556</integer></dict>"
                     "<dict><key>width</key><integer>1</integer><key>height</key><integer>2</integer></dict>");
    // The width is a string here. It isn't converted, so this type ends up with no screen size,
    // just like the one whose list of displays is empty.
    std::string text = capabilities(
        "text", "<dict><key>width</key><string>1179</string><key>height</key><integer>2556</integer></dict>");
    std::string empty = capabilities("empty", "");
    Fixture f;
    f.runner->on("/usr/bin/xcrun simctl list devicetypes -j", 0,
                 R"({"devicetypes": [
        {"identifier": "one", "name": "One", "productFamily": "iPhone", "minRuntimeVersion": 1, "bundlePath": ")" +
                     two + R"("},
        {"identifier": "none", "name": "None", "productFamily": "iPad", "bundlePath": ")" +
                     text + R"("},
        {"identifier": "five", "name": "Five", "productFamily": "iPhone", "minRuntimeVersion": 5, "bundlePath": ")" +
                     empty + R"("},
        {"identifier": "watch", "name": "Watch", "productFamily": "Apple Watch", "minRuntimeVersion": 9},
        {"identifier": "lower", "name": "Lower", "productFamily": "ipad"},
        {"identifier": "nofamily", "name": "No family"},
        {"identifier": "one-b", "name": "One B", "productFamily": "iPad", "minRuntimeVersion": 1}]})");
    // Sorted by minRuntimeVersion from high to low: 5, then the two with 1, then the one that has
    // none. The watch is left out despite its 9, as are the type without a family and the one
    // spelled "ipad", because the family has to match in case too.
    EXPECT_EQ(f.simctl.availableDeviceTypes(),
              (std::vector<SimulatorDeviceType>{{"five", "Five", "iPhone", std::nullopt},
                                                {"one", "One", "iPhone", PixelSize{1179, 2556}},
                                                {"one-b", "One B", "iPad", std::nullopt},
                                                {"none", "None", "iPad", std::nullopt}}));
    // A bundle that doesn't exist gives no size and no error.
    EXPECT_EQ(Simctl::screenSize((bundles / "missing").string()), std::nullopt);
}

TEST(Simctl, RuntimeOrderComparesDigitRunsAsNumbers) {
    std::vector<SimulatorRuntime> runtimes;
    // As text, "17.10" comes before "17.5" and "9.3" after "18.0". Compared as numbers, 10 is more
    // than 5 and 9 less than 17, so from newest to oldest the order is 18.0, 17.10, 17.5, 9.3. The
    // device listing above sorts its runtimes as plain text, so the two orders can't stand in for
    // each other.
    for (const char* version : {"17.5", "18.0", "17.10", "9.3"})
        runtimes.push_back({version, version, version, {}, {}});
    sortByRuntimeOrder(runtimes);
    std::vector<std::string> order;
    for (const auto& r : runtimes) order.push_back(r.version);
    EXPECT_EQ(order, (std::vector<std::string>{"18.0", "17.10", "17.5", "9.3"}));
}
