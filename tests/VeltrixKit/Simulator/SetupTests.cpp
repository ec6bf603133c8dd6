/*
 * Pins down how setup checks are worded, narrowed and judged, and how the two fixes, creating a
 * simulator and installing an app, behave. A check pairs a kind with a result and the devices it
 * concerns, and its id, title and detail are computed from those. A report holds checks in order;
 * scoping it to cells gives a smaller report, and its readiness and runnable devices come from the
 * failed checks. The install tests use a runner that records command lines, so they can show that
 * a refusal comes before any command is run. Wording depends on the process-wide default QLocale,
 * which tests must set before they compare text.
 */
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/Setup.h"
#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixKit/Simulator/SimulatorLock.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace veltrix;
using namespace veltrix::fixtures;
using R = SetupCheck::Result;

namespace {

// The detail texts join device names through the default QLocale, so without this the expected
// sentences would depend on the machine's own settings. Tests that compare such text use this
// fixture.
struct EnglishLists : ::testing::Test {
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};
using SetupRows = EnglishLists;

}  // namespace

// Each row gives one check and its three expected texts. The same kind appears with several
// results because the result picks the title: a Runtime row reads "iOS 18.2 runtime" when passed
// and "iOS 17.5 isn't installed" when failed. Counts matter too: one flow gives "1 flow", two give
// "2 flows", and a Simulator with 3 matches is notChecked, neither passed nor failed. A missing
// simulator name falls back to "its simulator".
TEST_F(SetupRows, IdsTitlesAndDetails) {
    struct Case {
        SetupCheck check;
        std::string id, title, detail;
    };
    std::vector<std::string> two{"ipad", "phone"};
    std::vector<Case> cases{
        {{SetupCheck::Xcode{"/Applications/Xcode.app", "Xcode 16.2 (16C5032a)"}, R::passed, {}, {}},
         "xcode",
         "Xcode 16.2 (16C5032a)",
         "/Applications/Xcode.app"},
        {{SetupCheck::Xcode{std::nullopt, std::nullopt}, R::passed, {}, {}}, "xcode", "Xcode", ""},
        {{SetupCheck::Xcode{"/Library/Developer/CommandLineTools", std::nullopt}, R::failed, {}, {}},
         "xcode",
         "No Xcode selected",
         "xcode-select -p"},
        {{SetupCheck::Runtime{"iOS 18.2"}, R::passed, two, {}},
         "runtime-iOS 18.2",
         "iOS 18.2 runtime",
         "Used by ipad and phone"},
        {{SetupCheck::Runtime{"iOS 17.5"}, R::failed, {"phone"}, {}},
         "runtime-iOS 17.5",
         "iOS 17.5 isn't installed",
         "Needed by phone"},
        {{SetupCheck::AccessibilityReader{{"home"}}, R::passed, {}, {}},
         "reader",
         "AXe",
         "Needed by 1 flow with Wait For and Tap"},
        {{SetupCheck::AccessibilityReader{{"a", "b"}}, R::failed, {}, {}},
         "reader",
         "AXe isn't installed",
         "Needed by 2 flows with Wait For and Tap"},
        {{SetupCheck::Simulator{"phone", "iPhone 16", 1}, R::passed, {"phone"}, {}},
         "simulator-phone",
         "iPhone 16",
         "Needed by phone"},
        {{SetupCheck::Simulator{"phone", "iPhone 15", 0}, R::failed, {"phone"}, {}},
         "simulator-phone",
         "No simulator named iPhone 15",
         "Needed by phone"},
        {{SetupCheck::Simulator{"tablet", "iPhone 16", 1, "phone"}, R::failed, {"tablet"}, {}},
         "simulator-tablet",
         "iPhone 16 is already phone's simulator",
         "Needed by tablet"},
        {{SetupCheck::Simulator{"phone", "iPhone 15", 3}, R::notChecked, {"phone"}, {}},
         "simulator-phone",
         "3 simulators are named iPhone 15",
         "Needed by phone"},
        {{SetupCheck::App{"phone", "iPhone 16", "Garden"}, R::passed, {"phone"}, {}},
         "app-phone",
         "Garden on iPhone 16",
         "Needed by phone"},
        {{SetupCheck::App{"phone", std::nullopt, "Garden"}, R::failed, {"phone"}, {}},
         "app-phone",
         "Garden isn't installed on its simulator",
         "Needed by phone"},
        {{SetupCheck::App{"phone", std::nullopt, "Garden"}, R::passed, {"phone"}, {}},
         "app-phone",
         "Garden on its simulator",
         "Needed by phone"},
        {{SetupCheck::App{"phone", "iPhone 16", "Garden"}, R::notChecked, {"phone"}, {}},
         "app-phone",
         "App installed",
         "Needed by phone; checked once simulator setup can be verified"},
        {{SetupCheck::InspectionFailed{"list simulators", "It broke."}, R::failed, {}, {}},
         "inspection-list simulators",
         "Couldn't list simulators",
         "It broke."},
        {{SetupCheck::Licence{}, R::passed, {}, {}}, "licence", "Xcode licence accepted", "xcodebuild -license check"},
        {{SetupCheck::Licence{}, R::failed, {}, {}},
         "licence",
         "Accept the Xcode licence first",
         "xcodebuild -license check"},
    };
    // Loops by index so that a failed expectation prints the row number, since several rows share
    // the same id.
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i].check.id(), cases[i].id) << i;
        EXPECT_EQ(cases[i].check.title(), cases[i].title) << i;
        EXPECT_EQ(cases[i].check.detail(), cases[i].detail) << i;
    }
}

// Scripts and CI run under C or POSIX; their lists still read as English ones.
TEST(SetupRowsLocale, TheCLocaleJoinsListsAsUSEnglishAndOthersAsEnglishOfTheirRegion) {
    // Three names are needed here: the comma before "and" is what tells the two English styles
    // apart, and it can't show in a list of two.
    const SetupCheck check{SetupCheck::Runtime{"iOS 18.2"}, R::passed, {"a-unique", "b", "c-missing"}, {}};
    struct Case {
        QLocale locale;
        std::string detail;
    };
    // The C locale has to give the US form with the comma before "and". German in Germany keeps
    // English words but follows the region's style, which drops that comma.
    for (const Case& c : {Case{QLocale::c(), "Used by a-unique, b, and c-missing"},
                          Case{QLocale(QLocale::German, QLocale::Germany), "Used by a-unique, b and c-missing"}}) {
        QLocale::setDefault(c.locale);
        EXPECT_EQ(check.detail(), c.detail) << c.locale.name().toStdString();
    }
    // The default locale belongs to the whole process and this test has no fixture to set it, so
    // it is put back for the tests that run afterwards.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

namespace {

// The two flows differ in one point that scoping depends on: "reads" taps an element and so needs
// the accessibility reader, while "home" just launches the app and doesn't.
Project projectWithFlows() {
    Project p;
    p.app.bundleID = "com.example.garden";
    p.devices["phone"] = DeviceSlot{.simulator = "iPhone 16"};
    p.devices["ipad"] = DeviceSlot{.simulator = "iPad Air"};
    p.flows["home"] = {FlowStep::launch()};
    p.flows["reads"] = {FlowStep::launch(), FlowStep::tap(ElementQuery{.identifier = "go"})};
    return p;
}

Cell cell(const std::string& device, const std::string& flow) {
    Cell c;
    c.deviceKey = device;
    c.frame.flow = flow;
    return c;
}

// The order matters, because the scoping test looks up the kept checks by index. The runtime is
// shared by both devices and the reader check names a flow, "unused", that the project doesn't
// have, so both have something to be trimmed away.
SetupReport sampleReport() {
    return SetupReport{{
        {SetupCheck::Xcode{"/X.app", "Xcode 16"}, R::passed, {}, {}},
        {SetupCheck::Runtime{"iOS 18.2"}, R::failed, {"ipad", "phone"}, {}},
        {SetupCheck::AccessibilityReader{{"reads", "unused"}}, R::failed, {}, {}},
        {SetupCheck::Simulator{"ipad", "iPad Air", 1}, R::passed, {"ipad"}, {}},
        {SetupCheck::App{"phone", "iPhone 16", "Garden"}, R::notChecked, {"phone"}, {}},
    }};
}

}  // namespace

TEST_F(SetupRows, ScopingKeepsWhatTheCellsConcern) {
    auto project = projectWithFlows();
    auto report = sampleReport();

    // With no cells, the checks tied to devices or flows all fall away, the failed ones too. The
    // Xcode check concerns the whole Mac and stays.
    auto none = report.scoped({}, project);
    ASSERT_EQ(none.checks.size(), 1u);
    EXPECT_EQ(none.checks[0].id(), "xcode");

    // Three checks are left: Xcode, the runtime and the phone's app. The runtime check loses
    // "ipad" from its devices, so its detail becomes "Needed by phone". The reader goes because
    // "home" has no tap, and a cell whose flow isn't in the project adds nothing and raises no
    // error.
    auto phoneHome = report.scoped({cell("phone", "home"), cell("phone", "missing")}, project);
    ASSERT_EQ(phoneHome.checks.size(), 3u);
    EXPECT_EQ(phoneHome.checks[1].devices, std::vector<std::string>{"phone"});
    EXPECT_EQ(phoneHome.checks[1].detail(), "Needed by phone");
    EXPECT_EQ(phoneHome.checks[2].id(), "app-phone");

    // Four are left: Xcode, the runtime, the reader and the iPad's simulator. The reader's flows
    // shrink from "reads" and "unused" to "reads", while its failed result is carried over
    // unchanged.
    auto reading = report.scoped({cell("ipad", "reads")}, project);
    ASSERT_EQ(reading.checks.size(), 4u);
    EXPECT_EQ(reading.checks[2].kind, SetupCheck::Kind{SetupCheck::AccessibilityReader{{"reads"}}});
    EXPECT_EQ(reading.checks[2].result, R::failed);
}

TEST_F(SetupRows, ReadinessAndRunnableDevices) {
    // A check that wasn't made is not a problem: device "a" has one and is still runnable, and the
    // report is still ready.
    SetupReport onlyPassed{
        {{SetupCheck::Licence{}, R::passed, {}, {}}, {SetupCheck::App{"a", {}, "x"}, R::notChecked, {"a"}, {}}}};
    EXPECT_TRUE(onlyPassed.isReady());
    EXPECT_TRUE(onlyPassed.problems().empty());
    EXPECT_EQ(onlyPassed.runnableDevices({"a", "b"}), (std::vector<std::string>{"a", "b"}));

    // A failure that lists devices takes out just those devices, whatever its kind: the simulator
    // check removes A, the runtime check removes B, and C can still run.
    SetupReport deviceProblems{{{SetupCheck::Simulator{"A", "x", 0}, R::failed, {"A"}, {}},
                                {SetupCheck::Runtime{"iOS 1"}, R::failed, {"B"}, {}}}};
    EXPECT_FALSE(deviceProblems.isReady());
    EXPECT_EQ(deviceProblems.runnableDevices({"A", "B", "C"}), std::vector<std::string>{"C"});

    // These kinds are given no devices, so when one of them fails there is no device it could be
    // limited to, and nothing can run.
    for (auto kind : std::vector<SetupCheck::Kind>{SetupCheck::Xcode{}, SetupCheck::Licence{},
                                                   SetupCheck::InspectionFailed{"t", "m"},
                                                   SetupCheck::AccessibilityReader{{"f"}}}) {
        SetupReport macWide{{{kind, R::failed, {}, {}}}};
        EXPECT_TRUE(macWide.runnableDevices({"A", "C"}).empty());
    }
}

TEST(SetupFixes, CreationPrefersANameMatchThenSizeAndTheNewestSupportingRuntime) {
    // The last type appears in none of the runtimes' supported lists below, and its size is the
    // Pro's with the sides swapped. That lets it match by name or by size and still have to be
    // passed over.
    std::vector<SimulatorDeviceType> types{
        {"t.pro", "iPhone 16 Pro", "iPhone", PixelSize{1179, 2556}},
        {"t.16", "iPhone 16", "iPhone", PixelSize{1170, 2532}},
        {"t.unsupported", "Old", "iPhone", PixelSize{2556, 1179}},
    };
    // Read as text, "18.2" would sort after "18.10"; the newest runtime is found by comparing
    // numbers. Two runtimes share version 18.10, and the expected choice is the one listed first.
    std::vector<SimulatorRuntime> runtimes{
        {"r.18.2", "iOS 18.2", "18.2", {"t.16", "t.pro"}, {}},
        {"r.18.10", "iOS 18.10", "18.10", {"t.16", "t.pro"}, {}},
        {"r.18.10b", "iOS 18.10 b", "18.10", {"t.16"}, {}},
    };
    auto choose = [&](DeviceSlot slot, std::string name) {
        return SetupChecker::creation(slot, name, types, runtimes);
    };
    using Choice = std::pair<DeviceTypeChoice, RuntimeChoice>;

    // The expected size is the Pro's, yet the name is "iPhone 16", and the name wins.
    EXPECT_EQ(choose({.expectedSize = PixelSize{1179, 2556}}, "iPhone 16"),
              (Choice{{"t.16", "iPhone 16"}, {"r.18.10", "iOS 18.10"}}));
    // No type is called "Mine", so the size decides. 2556 by 1179 equals the unsupported type
    // exactly, but no runtime can run that one, so the Pro is chosen with its sides swapped:
    // orientation doesn't count.
    EXPECT_EQ(choose({.expectedSize = PixelSize{2556, 1179}}, "Mine"),
              (Choice{{"t.pro", "iPhone 16 Pro"}, {"r.18.10", "iOS 18.10"}}));
    // A runtime named by the slot is kept even though 18.10 is newer. If that runtime isn't there,
    // as with iOS 99 below, the answer is nothing rather than a substitute.
    EXPECT_EQ(choose({.runtime = "iOS 18.2"}, "iPhone 16"), (Choice{{"t.16", "iPhone 16"}, {"r.18.2", "iOS 18.2"}}));
    EXPECT_EQ(choose({.runtime = "iOS 99"}, "iPhone 16"), std::nullopt);
    // Neither name nor size gives a type here. In the next case the name does match, but no
    // runtime supports that type, and the last case has no types at all.
    EXPECT_EQ(choose({}, "Mine"), std::nullopt);
    EXPECT_EQ(choose({}, "Old"), std::nullopt);
    EXPECT_EQ(SetupChecker::creation({}, "iPhone 16", {}, runtimes), std::nullopt);
}

TEST(SetupFixes, InstallRefusesWrongBuildsBeforeBootingAndThenInstalls) {
    TempFolder folder;
    auto runner = std::make_shared<ScriptedRunner>();
    SetupChecker checker(Simctl(runner), SimulatorApps{folder.path()}, [] { return std::nullopt; });
    const std::string app = "com.example.garden";

    // A folder with the right ending but no Info.plist doesn't count as an app build.
    std::filesystem::create_directories(folder / "Empty.app");
    writePlist(folder / "Other.app/Info.plist", key("CFBundleIdentifier", "com.other"));
    // The identifier is the right one, so the platform list is the sole reason to refuse this
    // build. Good.app below has no such list and is accepted, so a missing list is no ground for
    // refusal.
    writePlist(folder / "Device.app/Info.plist",
               key("CFBundleIdentifier", app) +
                   "<key>CFBundleSupportedPlatforms</key><array><string>iPhoneOS</string></array>");
    writePlist(folder / "Good.app/Info.plist", key("CFBundleIdentifier", app));
    struct Case {
        std::string build, sentence;
    };
    for (const auto& c :
         std::vector<Case>{{"Empty.app", "Empty.app isn't an app build."},
                           {"Other.app", "That build is com.other, and this project captures com.example.garden."},
                           {"Device.app", "Device.app wasn't built for the simulator."}}) {
        try {
            // Reaching the line after this call means that the build was accepted, which is
            // reported as a failure under the build's name.
            checker.install(folder / c.build, "U", app);
            ADD_FAILURE() << c.build;
        } catch (const SetupFixError& error) {
            EXPECT_EQ(error.description(), c.sentence);
        }
    }
    // The same runner has served all three refusals, so an empty record shows that none of them
    // booted the simulator.
    EXPECT_TRUE(runner->calls.empty());
    // The app can be installed once the simulator has finished booting, hence boot, then the wait,
    // then install.
    checker.install(folder / "Good.app", "U", app);
    EXPECT_EQ(runner->lines(),
              (std::vector<std::string>{"/usr/bin/xcrun simctl boot U", "/usr/bin/xcrun simctl bootstatus U -b",
                                        "/usr/bin/xcrun simctl install U " + (folder / "Good.app").string()}));
}

// Another Veltrix process (here, this test) holds the simulator: the install
// says so in that process's sentence and never boots nor installs.
TEST(SetupFixes, InstallRefusesASimulatorAnotherProcessHolds) {
    TempFolder folder;
    auto runner = std::make_shared<ScriptedRunner>();
    SetupChecker checker(Simctl(runner), SimulatorApps{folder.path()}, [] { return std::nullopt; });
    writePlist(folder / "Good.app/Info.plist", key("CFBundleIdentifier", "com.example.garden"));
    const SimulatorDevice phone{"U", "iPhone 16", "Booted", "iOS 18.2", std::nullopt};
    // Taken before the install is tried and for the same device, so that the install finds it
    // held. The holder is this very process, which is why the expected sentence carries getpid().
    const SimulatorLock other = SimulatorLock::take(phone);

    try {
        // Passes the device itself and not just its udid as above; the refusal names it as "iPhone
        // 16".
        checker.install(folder / "Good.app", phone, "com.example.garden");
        ADD_FAILURE() << "installed on a simulator another process holds";
    } catch (const SimulatorBusy& busy) {
        EXPECT_EQ(std::string(busy.what()), "iPhone 16 is in use by another Veltrix command (process " +
                                                std::to_string(::getpid()) + "); try again when it's finished.");
    }
    EXPECT_TRUE(runner->calls.empty());
}

TEST(SetupFixes, XcodeVersionLine) {
    // The first line that isn't blank gives the version, and the build number follows in brackets
    // if there is one. Spaces, tabs and blank lines around them are dropped. An empty build number
    // leaves the version alone, without empty brackets, and text with nothing but white space
    // gives no version at all.
    std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"Xcode 16.2\nBuild version 16C5032a\n", "Xcode 16.2 (16C5032a)"},
        {"  Xcode 16.2 \n\n\tBuild version 16C5032a\t\n", "Xcode 16.2 (16C5032a)"},
        {"Xcode 16.2\nBuild version \n", "Xcode 16.2"},
        {"Xcode 16.2\n", "Xcode 16.2"},
        {"", std::nullopt},
        {"  \n", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(SetupChecker::xcodeVersion(text), expected) << text;
}
