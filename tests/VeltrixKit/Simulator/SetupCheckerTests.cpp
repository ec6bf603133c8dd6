#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/AXeLocator.h"
#include "VeltrixKit/Simulator/DeviceSetup.h"
#include "VeltrixKit/Simulator/SetupChecker.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace veltrix;
using namespace veltrix::fixtures;
using R = SetupCheck::Result;

namespace {

const std::string selectLine = "/usr/bin/xcode-select -p";
const std::string helpLine = "/usr/bin/xcrun simctl help";
const std::string versionLine = "/usr/bin/xcrun xcodebuild -version";
const std::string licenceLine = "/usr/bin/xcrun xcodebuild -license check";
const std::string devicesLine = "/usr/bin/xcrun simctl list devices available -j";
const std::string runtimesLine = "/usr/bin/xcrun simctl list runtimes -j";
const std::string typesLine = "/usr/bin/xcrun simctl list devicetypes -j";

// A machine with Xcode, two iOS 18.2 simulators named alike and one iPad.
struct Mac {
    TempFolder devices;
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::optional<std::string> reader = "/opt/axe";

    Mac() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        runner->on(selectLine, 0, "/Applications/Xcode.app/Contents/Developer\n");
        runner->on(versionLine, 0, "Xcode 16.2\nBuild version 16C5032a\n");
        runner->on(devicesLine, 0, R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-18-2": [
            {"udid": "P1", "name": "iPhone 16", "state": "Booted"},
            {"udid": "P2", "name": "iPhone 16", "state": "Shutdown"},
            {"udid": "A1", "name": "iPad Air", "state": "Shutdown"},
            {"udid": "S1", "name": "iPhone SE", "state": "Shutdown"}]}})");
        runner->on(runtimesLine, 0, R"({"runtimes": [
            {"identifier": "r.18.2", "name": "iOS 18.2", "version": "18.2", "isAvailable": true,
             "supportedDeviceTypes": [{"identifier": "t.15"}], "runtimeRoot": "/nonexistent/runtime"}]})");
        runner->on(typesLine, 0,
                   R"({"devicetypes": [{"identifier": "t.15", "name": "iPhone 15", "productFamily": "iPhone"}]})");
    }
    SetupChecker checker() {
        return SetupChecker(Simctl(runner), SimulatorApps{devices.path()}, [this] { return reader; });
    }
};

Project project() {
    Project p;
    p.app.bundleID = "com.example.garden";
    p.devices["ipad"] = DeviceSlot{.simulator = "iPad Air"};
    p.devices["phone"] = DeviceSlot{.simulator = "iPhone 16"};
    p.devices["se"] = DeviceSlot{.simulator = "iPhone SE"};
    return p;
}

std::vector<std::string> ids(const SetupReport& report) {
    std::vector<std::string> out;
    for (const auto& check : report.checks)
        out.push_back(check.id() + (check.result == R::passed ? " ✓" : check.result == R::failed ? " ✗" : " –"));
    return out;
}

}  // namespace

TEST(SetupChecker, XcodeRowFollowsTheSelectedFolder) {
    struct Case {
        std::string selected;
        int helpExit;
        SetupCheck expected;
    };
    std::vector<SetupFix> fixes{SetupFix{SetupFix::OpenXcodeDownload{}},
                                SetupFix{SetupFix::CopyCommand{"sudo xcode-select -s /Applications/Xcode.app"}}};
    std::vector<Case> cases{
        {"/Applications/Xcode.app/Contents/Developer\n",
         0,
         {SetupCheck::Xcode{"/Applications/Xcode.app", "Xcode 16.2 (16C5032a)"}, R::passed, {}, {}}},
        {"/A/Xcode-beta.app/Contents/Other.app/x\n",
         0,
         {SetupCheck::Xcode{"/A/Xcode-beta.app", "Xcode 16.2 (16C5032a)"}, R::passed, {}, {}}},
        {"/Library/Developer/CommandLineTools\n",
         0,
         {SetupCheck::Xcode{"/Library/Developer/CommandLineTools", {}}, R::failed, {}, fixes}},
        {"/Applications/Xcode.app/Contents/Developer\n",
         72,
         {SetupCheck::Xcode{"/Applications/Xcode.app/Contents/Developer", {}}, R::failed, {}, fixes}},
    };
    for (const auto& c : cases) {
        Mac mac;
        mac.runner->set(selectLine, 0, c.selected);
        mac.runner->set(helpLine, c.helpExit);
        EXPECT_EQ(mac.checker().checkXcode(), c.expected) << c.selected;
    }
    Mac failing;
    failing.runner->set(selectLine, 2);
    EXPECT_EQ(failing.checker().checkXcode(), (SetupCheck{SetupCheck::Xcode{}, R::failed, {}, fixes}));
    Mac noVersion;
    noVersion.runner->onCall(versionLine,
                             [](const Call&) -> ProcessResult { throw LaunchError(ENOENT, "xcodebuild"); });
    EXPECT_EQ(noVersion.checker().checkXcode(),
              (SetupCheck{SetupCheck::Xcode{"/Applications/Xcode.app", {}}, R::passed, {}, {}}));
}

TEST(SetupChecker, EarlyStopsEndWithUncheckedAppRows) {
    Mac noXcode;
    noXcode.runner->set(selectLine, 0, "/Library/Developer/CommandLineTools");
    auto report = noXcode.checker().check(project());
    EXPECT_EQ(ids(report), (std::vector<std::string>{"xcode ✗", "app-ipad –", "app-phone –", "app-se –"}));
    EXPECT_EQ(report.checks[1].kind, (SetupCheck::Kind{SetupCheck::App{"ipad", "iPad Air", "garden"}}));

    Mac licence;
    licence.runner->on(licenceLine, 1);
    report = licence.checker().check(project());
    EXPECT_EQ(ids(report), (std::vector<std::string>{"xcode ✓", "licence ✗", "app-ipad –", "app-phone –", "app-se –"}));
    EXPECT_EQ(report.checks[1].fixes,
              std::vector<SetupFix>{SetupFix{SetupFix::CopyCommand{"sudo xcodebuild -license accept"}}});

    // A licence check that can't be run is said as such, and ends the report as a refusal does.
    Mac unlaunched;
    unlaunched.runner->onCall(licenceLine,
                              [](const Call&) -> ProcessResult { throw LaunchError(ENOENT, "xcodebuild"); });
    report = unlaunched.checker().check(project());
    ASSERT_EQ(report.checks.size(), 5u);
    EXPECT_EQ(report.checks[1].kind, (SetupCheck::Kind{SetupCheck::InspectionFailed{
                                         "check the Xcode licence", LaunchError(ENOENT, "xcodebuild").what()}}));

    Mac listing;
    listing.runner->set(devicesLine, 1, "", "simctl broke\n");
    report = listing.checker().check(project());
    ASSERT_EQ(report.checks.size(), 5u);
    SetupCheck::Kind expected = SetupCheck::InspectionFailed{
        "list simulators", VeltrixError::commandFailed(devicesLine, 1, "simctl broke").description()};
    EXPECT_EQ(report.checks[1].kind, expected);
}

TEST(SetupChecker, FullReportInItsOrder) {
    Mac mac;
    addUserApp(mac.devices.path(), "S1", "c", "com.example.garden", key("CFBundleDisplayName", "Garden"));
    auto p = project();
    p.devices["old"] = DeviceSlot{.simulator = "iPhone 15", .runtime = "iOS 17.5"};
    p.devices["gone"] = DeviceSlot{.udid = "NOPE"};
    p.flows["tour"] = {FlowStep::waitFor(ElementQuery{.identifier = "x"})};
    p.flows["plain"] = {FlowStep::launch()};
    mac.reader.reset();
    auto report = mac.checker().check(p);
    EXPECT_EQ(ids(report), (std::vector<std::string>{"xcode ✓", "runtime-iOS 17.5 ✗", "runtime-iOS 18.2 ✓", "reader ✗",
                                                     "simulator-gone ✗", "simulator-ipad ✓", "simulator-old ✗",
                                                     "simulator-phone ✗", "simulator-se ✓", "app-gone –", "app-ipad ✗",
                                                     "app-old –", "app-phone –", "app-se ✓"}));
    EXPECT_EQ(report.checks[2].devices, (std::vector<std::string>{"ipad", "phone", "se"}));
    EXPECT_EQ(report.checks[3].kind, SetupCheck::Kind{SetupCheck::AccessibilityReader{{"tour"}}});
    EXPECT_EQ(report.checks[4].fixes, std::vector<SetupFix>{SetupFix{SetupFix::ChooseSimulator{"gone"}}});
    EXPECT_EQ(report.checks[6].title(), "No simulator named iPhone 15 on iOS 17.5");
    EXPECT_EQ(report.checks[6].fixes.size(), 1u);  // iOS 17.5 is not installed, so nothing to create
    EXPECT_EQ(report.checks[7].title(), "2 simulators are named iPhone 16");
    EXPECT_EQ(report.checks[7].fixes, std::vector<SetupFix>{SetupFix{SetupFix::ChooseSimulator{"phone"}}});
    EXPECT_EQ(report.checks[10].title(), "Garden isn't installed on iPad Air");
    EXPECT_EQ(report.checks[10].fixes, (std::vector<SetupFix>{SetupFix{SetupFix::InstallBuild{"ipad", "A1"}}}));
    EXPECT_EQ(report.checks[13].title(), "Garden on iPhone SE");
    EXPECT_FALSE(report.isReady());
}

TEST(SetupChecker, ASecondSlotOnTheSameSimulatorIsFlagged) {
    Mac mac;
    auto p = project();
    p.devices["twin"] = DeviceSlot{.udid = "s1"};
    const auto report = mac.checker().check(p);
    auto twin =
        std::find_if(report.checks.begin(), report.checks.end(), [](auto& c) { return c.id() == "simulator-twin"; });
    ASSERT_NE(twin, report.checks.end());
    EXPECT_EQ(twin->result, R::failed);
    EXPECT_EQ(twin->title(), "iPhone SE is already se's simulator");
    EXPECT_EQ(twin->fixes, std::vector<SetupFix>{SetupFix{SetupFix::ChooseSimulator{"twin"}}});
    auto se =
        std::find_if(report.checks.begin(), report.checks.end(), [](auto& c) { return c.id() == "simulator-se"; });
    ASSERT_NE(se, report.checks.end());
    EXPECT_EQ(se->result, R::passed);
}

// Installed nowhere, the app goes by its build's name before its bundle ID's last piece.
TEST(SetupChecker, AnAppInstalledNowhereIsNamedAfterItsBuild) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases{
        {std::nullopt, "garden isn't installed on iPad Air"},
        {"Garden Beta.app", "Garden Beta isn't installed on iPad Air"},
        {"build/Garden.app/", "Garden isn't installed on iPad Air"},
    };
    for (const auto& [build, title] : cases) {
        Mac mac;
        auto p = project();
        p.app.build = build;
        const auto report = mac.checker().check(p);
        auto app =
            std::find_if(report.checks.begin(), report.checks.end(), [](auto& c) { return c.id() == "app-ipad"; });
        ASSERT_NE(app, report.checks.end());
        EXPECT_EQ(app->title(), title) << build.value_or("none");
    }
}

TEST(SetupChecker, MissingSimulatorOffersCreationFirstAndListsTypesOnce) {
    Mac mac;
    Project p;
    p.app.bundleID = "com.example.garden";
    p.devices["a"] = DeviceSlot{.simulator = "iPhone 15"};
    p.devices["b"] = DeviceSlot{.simulator = "iPhone 15", .runtime = "iOS 18.2"};
    auto report = mac.checker().check(p);
    auto simulatorA =
        std::find_if(report.checks.begin(), report.checks.end(), [](auto& c) { return c.id() == "simulator-a"; });
    ASSERT_NE(simulatorA, report.checks.end());
    EXPECT_EQ(simulatorA->fixes,
              (std::vector<SetupFix>{
                  SetupFix{SetupFix::CreateSimulator{"a", "iPhone 15", {"t.15", "iPhone 15"}, {"r.18.2", "iOS 18.2"}}},
                  SetupFix{SetupFix::ChooseSimulator{"a"}}}));
    auto lines = mac.runner->lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), typesLine), 1);
}

TEST(SetupChecker, ProjectWithoutSlotsOrReadingFlows) {
    Mac mac;
    mac.reader.reset();
    Project p;
    p.flows["plain"] = {FlowStep::launch(), FlowStep::wait(1)};
    EXPECT_EQ(ids(mac.checker().check(p)), std::vector<std::string>{"xcode ✓"});
    Project unmatched;
    unmatched.devices["x"] = DeviceSlot{.udid = "NONE"};
    EXPECT_EQ(ids(mac.checker().check(unmatched)),
              (std::vector<std::string>{"xcode ✓", "runtime-iOS ✓", "simulator-x ✗", "app-x –"}));
}

TEST(DeviceSetup, AppliesStatusBarThenTextSize) {
    auto runner = std::make_shared<ScriptedRunner>();
    DeviceSetup setup{Simctl(runner)};
    setup.apply(Profile{}, "U");
    EXPECT_TRUE(runner->calls.empty());
    Profile sized;
    sized.contentSize = ContentSize::large;
    setup.apply(sized, "U");
    EXPECT_EQ(runner->lines(), std::vector<std::string>{"/usr/bin/xcrun simctl ui U content_size large"});
    runner->calls.clear();
    Profile both = sized;
    both.statusBar = StatusBar{};
    runner->on("/usr/bin/xcrun simctl status_bar U clear", 1, "", "no");
    EXPECT_THROW(setup.apply(both, "U"), VeltrixError);
    EXPECT_EQ(runner->lines(), std::vector<std::string>{"/usr/bin/xcrun simctl status_bar U clear"});
}

TEST(AXeLocator, LumenoAxeAloneWhenSetThenTheNpxCache) {
    TempFolder home;
    auto tool = home / "bin/axe";
    writePlist(tool, "");
    ::chmod(tool.c_str(), 0755);
    EXPECT_EQ(AXeLocator::locate({{"LUMENO_AXE", tool.string()}}), tool.string());
    EXPECT_EQ(AXeLocator::locate({{"LUMENO_AXE", (home / "missing").string()}}), std::nullopt);
    writePlist(home / "plain", "");
    EXPECT_EQ(AXeLocator::locate({{"LUMENO_AXE", (home / "plain").string()}}), std::nullopt);

    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* savedTools = std::getenv("LUMENO_TOOLS");
    std::string keptTools = savedTools ? savedTools : "";
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("LUMENO_TOOLS", (home / "no-standins").c_str(), 1);
    for (const char* entry : {"b2", "a1"}) {
        auto axe = home / ".npm/_npx" / entry / "node_modules/xcodebuildmcp/bundled/axe";
        writePlist(axe, "");
        ::chmod(axe.c_str(), 0755);
    }
    auto found = AXeLocator::locate({});
    ::setenv("HOME", savedHome.c_str(), 1);
    if (savedTools) {
        ::setenv("LUMENO_TOOLS", keptTools.c_str(), 1);
    } else {
        ::unsetenv("LUMENO_TOOLS");
    }
    if (!std::filesystem::exists("/opt/homebrew/bin/axe") && !std::filesystem::exists("/usr/local/bin/axe")) {
        EXPECT_EQ(found, (home / ".npm/_npx/a1/node_modules/xcodebuildmcp/bundled/axe").string());
    }
}
