/*
 * Exercises the steps that ready a simulator before its cells are captured, and the shutdown
 * afterwards. prepare looks the device up, logs and announces it, boots it if needed, waits for
 * the boot, applies a profile and reads the installed app. The list of booted udids is passed in
 * and added to, so that shutDown can later be limited to simulators the run itself started. A
 * scripted runner answers the commands and records them, which lets the tests check both what was
 * sent and what was left out.
 */
#include "VeltrixKit/Capture/CaptureRunner.h"

#include "tests/VeltrixKit/Capture/FlowScripted.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace veltrix {
namespace {

using ::testing::ElementsAre;

const std::string listDevices = "/usr/bin/xcrun simctl list devices available -j";
// One simulator for each state that matters: B1 is booted, S1 is shut down and G1 is halfway
// through booting.
const std::string listing = R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-2": [
  {"udid": "B1", "name": "iPhone 16", "state": "Booted"},
  {"udid": "S1", "name": "iPad Air", "state": "Shutdown"},
  {"udid": "G1", "name": "iPhone SE", "state": "Booting"}]}})";

struct DevicePreparationTest : ::testing::Test {
    fixtures::TempFolder temp;
    std::shared_ptr<fixtures::ScriptedRunner> runner = std::make_shared<fixtures::ScriptedRunner>();
    std::vector<std::string> lines;
    std::vector<RunEvent> events;

    void SetUp() override {
        runner->set(listDevices, 0, listing);
        // The app bundle the container answer points at: no version keys at all.
        std::filesystem::create_directories(temp / "Moss.app");
        // A valid but empty property list, so that the app is found and its version isn't.
        std::ofstream(temp / "Moss.app" / "Info.plist")
            << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict></dict></plist>)";
        // Answers the commands that have no scripted result of their own. The path ends in a
        // newline as the real tool prints it, so the reader has to trim it; other commands simply
        // succeed with no output.
        runner->fallback = [this](const fixtures::Call& call) {
            if (call.arguments.size() > 1 && call.arguments[1] == "get_app_container")
                return ProcessResult{0, (temp / "Moss.app").string() + "\n", {}};
            return ProcessResult{};
        };
    }

    // The callbacks write into the fixture, so lines and events add up over several runners until
    // a test clears them.
    CaptureRunner runner_() {
        ProjectBundle bundle;
        bundle.project.app.bundleID = "com.example.moss";
        CaptureRunner r(bundle, Simctl(runner), std::make_shared<fixtures::ScriptedDriver>(),
                        [this](const std::string& line) { lines.push_back(line); });
        r.onEvent = [this](const RunEvent& event) { events.push_back(event); };
        return r;
    }
    static DeviceSlot slot(const std::string& name) {
        DeviceSlot s;
        s.simulator = name;
        return s;
    }
    // Compares whole command lines, so a command with an extra or different argument doesn't
    // count.
    std::size_t count(const std::string& line) const {
        auto all = runner->lines();
        return std::size_t(std::count(all.begin(), all.end(), line));
    }
};

TEST_F(DevicePreparationTest, BootsAShutDownSimulatorAppliesTheProfileAndReadsTheApp) {
    Profile profile;
    profile.contentSize = ContentSize::large;
    std::vector<std::string> booted;
    auto context = runner_().prepare("ipad", slot("iPad Air"), profile, std::string("Clean"), booted);

    EXPECT_EQ(context.key, "ipad");
    EXPECT_EQ(context.device.udid, "S1");
    // With no version keys in the property list both values stay empty, and the log shows them as
    // "? (?)".
    EXPECT_EQ(context.version, InstalledApp{});
    EXPECT_THAT(booted, ElementsAre("S1"));
    // The order matters as well: the device is named before the slow boot, and the profile is
    // applied before the app is read.
    EXPECT_THAT(lines, ElementsAre("▸ ipad: iPad Air, iOS 18.2 (S1)", "  booting…", "  applied profile Clean",
                                   "  com.example.moss ? (?)"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], RunEvent::deviceStarted("ipad", context.device));
    EXPECT_EQ(count("/usr/bin/xcrun simctl boot S1"), 1u);
    // The boot command can return before the device is usable; bootstatus waits until it has
    // finished.
    EXPECT_EQ(count("/usr/bin/xcrun simctl bootstatus S1 -b"), 1u);
    EXPECT_EQ(count("/usr/bin/xcrun simctl ui S1 content_size large"), 1u);
}

TEST_F(DevicePreparationTest, OnlyASimulatorThisCallBootedFromShutdownIsRecorded) {
    struct Case {
        std::string simulator;
        std::vector<std::string> bootedBefore;
        bool bootAnswersBooted;  // the tool says it was booted already
        std::vector<std::string> bootedAfter;
        bool bootingLine;
    };
    for (const auto& c : {
             Case{"iPhone 16", {}, true, {}, false},         // already booted
             Case{"iPad Air", {"S1"}, false, {"S1"}, true},  // booted earlier in the run: not twice
             Case{"iPad Air", {}, true, {}, true},           // turned out booted when the boot ran
             Case{"iPhone SE", {}, false, {}, true},         // still booting: never ours
         }) {
        lines.clear();
        std::string udid = c.simulator == "iPhone 16" ? "B1" : c.simulator == "iPad Air" ? "S1" : "G1";
        // This is how simctl refuses to boot a device that is already running. It must not fail
        // the preparation, but it shows that somebody else started the device, so the udid isn't
        // recorded.
        if (c.bootAnswersBooted)
            runner->set("/usr/bin/xcrun simctl boot " + udid, 149, {},
                        "Unable to boot device in current state: Booted");
        else
            runner->set("/usr/bin/xcrun simctl boot " + udid, 0);
        // A copy, because prepare adds to the list it is given.
        auto booted = c.bootedBefore;
        runner_().prepare("k", slot(c.simulator), std::nullopt, std::nullopt, booted);
        EXPECT_EQ(booted, c.bootedAfter) << c.simulator;
        // The line depends on the state in the listing, not on who did the booting: it appears for
        // S1 and G1 and not for B1.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "  booting…"), c.bootingLine ? 1 : 0) << c.simulator;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("  applied profile", 0) == 0; }),
                  0);
    }
    // An already booted simulator is waited for too, since it may be listed as booted before it is
    // ready.
    EXPECT_EQ(count("/usr/bin/xcrun simctl bootstatus B1 -b"), 1u);
}

TEST_F(DevicePreparationTest, EmptyProfileStillLogsAndAFailureAfterBootKeepsTheUdid) {
    std::vector<std::string> booted;
    runner_().prepare("ipad", slot("iPad Air"), Profile{}, std::nullopt, booted);
    // The space at the end is what remains of the line when the profile has no name.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "  applied profile "), 1);
    // A profile that sets nothing must leave the status bar as it is.
    EXPECT_EQ(count("/usr/bin/xcrun simctl status_bar S1 clear"), 0u);

    booted.clear();
    // Now the app lookup fails while booting still works, so the error comes after the simulator
    // has been started.
    runner->fallback = [](const fixtures::Call& call) {
        bool container = call.arguments.size() > 1 && call.arguments[1] == "get_app_container";
        return container ? ProcessResult{2, {}, "No such app"} : ProcessResult{};
    };
    try {
        runner_().prepare("ipad", slot("iPad Air"), std::nullopt, std::nullopt, booted);
        FAIL() << "no error";
    } catch (const VeltrixError& error) {
        EXPECT_TRUE(error.is<VeltrixError::AppNotInstalled>());
    }
    // The udid was added before the error was thrown. Otherwise the caller wouldn't know about a
    // simulator it has to shut down.
    EXPECT_THAT(booted, ElementsAre("S1"));
}

TEST_F(DevicePreparationTest, UnknownSimulatorIsThrownBeforeAnythingElse) {
    std::vector<std::string> booted;
    try {
        runner_().prepare("watch", slot("Apple Watch"), std::nullopt, std::nullopt, booted);
        FAIL() << "no error";
    } catch (const VeltrixError& error) {
        EXPECT_TRUE(error.is<VeltrixError::DeviceNotFound>());
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(events.empty());
    // Listing the devices is the one command sent, so a mistyped name in a slot changes nothing on
    // any simulator.
    EXPECT_THAT(runner->lines(), ElementsAre(listDevices));
}

TEST_F(DevicePreparationTest, ShutDownTriesEveryOneOnlyWhenAsked) {
    runner->set("/usr/bin/xcrun simctl shutdown X2", 1, {}, "broken");
    auto r = runner_();
    // Shutting down is off unless asked for, so this call does nothing at all, not even log.
    r.shutDown({"X1", "X2", "X3"});
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(runner->calls.empty());

    r.shutsDownWhatItBoots = true;
    r.shutDown({"X1", "X2", "X3"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "▸ shut down X1");
    // The failure is logged in place of the usual line and doesn't end the loop: X3 is still shut
    // down after X2 failed.
    EXPECT_EQ(lines[1].rfind("⚠︎ Couldn't shut down X2: ", 0), 0u);
    EXPECT_EQ(lines[2], "▸ shut down X3");
}

}  // namespace
}  // namespace veltrix
