#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/NewProjectPlanner.h"
#include "tests/VeltrixKit/Simulator/PlistFiles.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/VeltrixKit/Simulator/TempFolder.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace veltrix;
using namespace veltrix::fixtures;

namespace {

SimulatorChoice choice(std::string name, std::optional<PixelSize> screen, std::string runtime = "iOS 18.2",
                       std::string udid = "U") {
    return {SimulatorDevice{std::move(udid), std::move(name), "Shutdown", std::move(runtime), "t"}, "iPhone", screen};
}

NewProjectPlan validPlan() {
    return NewProjectPlan{
        "  com.example.app  ", {{"iphone-6.9", DeviceSlot{.simulator = "iPhone 16 Pro Max"}}}, {"en-US"}, {}};
}

}  // namespace

TEST(NewProjectPlan, SlotKeysFromCategoriesOrNames) {
    std::vector<SimulatorChoice> choices{choice("iPhone 16 Pro Max", PixelSize{1320, 2868}),
                                         choice("iPhone 15 Plus", PixelSize{1290, 2796}),
                                         choice("iPad Air (M2)", std::nullopt),
                                         choice("★★", std::nullopt),
                                         choice("Ünïcode", std::nullopt),
                                         choice("iPhone SE (3rd generation)", PixelSize{1, 1}),
                                         choice("iPad Pro 12.9-inch", std::nullopt)};
    EXPECT_EQ(NewProjectPlan::slotKeys(choices),
              (std::vector<std::string>{"iphone-6.9", "iphone-6.9-2", "ipad-air-m2", "device", "n-code",
                                        "iphone-se-3rd-generation", "ipad-pro-12.9-inch"}));
}

TEST(NewProjectPlan, SlotsAddRuntimeAndUdidOnlyToTellSimulatorsApart) {
    std::vector<SimulatorDevice> all{{"A", "iPhone 16", "Shutdown", "R1", {}},
                                     {"B", "iPhone 16", "Shutdown", "R1", {}},
                                     {"C", "iPhone 16", "Shutdown", "R2", {}},
                                     {"D", "iPad", "Shutdown", "R1", {}}};
    auto slotOf = [&](const SimulatorDevice& d) { return NewProjectPlan::slot({d, "iPhone", PixelSize{1, 2}}, all); };
    EXPECT_EQ(slotOf(all[0]), (DeviceSlot{"iPhone 16", "A", "R1", PixelSize{1, 2}}));
    EXPECT_EQ(slotOf(all[2]), (DeviceSlot{"iPhone 16", std::nullopt, "R2", PixelSize{1, 2}}));
    EXPECT_EQ(slotOf(all[3]), (DeviceSlot{"iPad", std::nullopt, std::nullopt, PixelSize{1, 2}}));
}

TEST(NewProjectPlan, DefaultDevices) {
    auto ipad = choice("iPad Pro", PixelSize{2064, 2752}, "R", "ipad");
    auto phone = choice("iPhone", PixelSize{1320, 2868}, "R", "phone");
    auto other = choice("Other", PixelSize{750, 1334}, "R", "other");
    auto none = choice("None", std::nullopt, "R", "none");
    auto ids = [](const std::vector<SimulatorChoice>& c) {
        std::vector<std::string> out;
        for (const auto& x : c) out.push_back(x.id());
        return out;
    };
    EXPECT_EQ(ids(NewProjectPlan::defaultDevices({ipad, phone})), (std::vector<std::string>{"phone", "ipad"}));
    EXPECT_EQ(ids(NewProjectPlan::defaultDevices({none, other})), std::vector<std::string>{"other"});
    EXPECT_EQ(ids(NewProjectPlan::defaultDevices({none, choice("N2", std::nullopt, "R", "n2")})),
              std::vector<std::string>{"none"});
    EXPECT_TRUE(NewProjectPlan::defaultDevices({}).empty());

    // Of two alike simulators, the one that holds the app.
    auto holder = choice("iPhone Plus", PixelSize{1320, 2868}, "R", "holder");
    EXPECT_EQ(ids(NewProjectPlan::defaultDevices({phone, holder, ipad}, {"holder"})),
              (std::vector<std::string>{"holder", "ipad"}));
    EXPECT_EQ(ids(NewProjectPlan::defaultDevices({phone, holder}, {"elsewhere"})), std::vector<std::string>{"phone"});
    EXPECT_EQ(ids(NewProjectPlan::defaultDevices({none, other, holder}, {"none"})), std::vector<std::string>{"holder"});
}

TEST(NewProjectPlan, BundleIdentifierForm) {
    for (const char* good : {"com.example.app", "com.example", "a-b.c1"})
        EXPECT_TRUE(NewProjectPlan::isBundleID(good)) << good;
    for (const char* bad : {"app", "com..app", "com.my_app", "com.ex ample", ".com.x", "com.x.", ""})
        EXPECT_FALSE(NewProjectPlan::isBundleID(bad)) << bad;
}

TEST(NewProjectPlan, ProblemsInTheirOrder) {
    EXPECT_TRUE(validPlan().problems().empty());
    NewProjectPlan plan{"com.my_app",
                        {{"Phone", {}}, {"phone", {}}, {"", {}}, {"a b", {}}, {"..", {}}, {".", {}}},
                        {"en-US", "EN-us", "zz-ZZ", "en_GB", "en-" + std::string(300, 'a')},
                        {}};
    EXPECT_EQ(
        plan.problems(),
        (std::vector<std::string>{
            "com.my_app isn't a bundle ID, like com.example.app.", "Two devices are both called phone.",
            "Every device needs a name.", "a b can only use letters, digits, - _ and .",
            ".. can't be a device name on its own; add letters or digits.",
            ". can't be a device name on its own; add letters or digits.", "zz-ZZ isn't a language tag, like en-US.",
            "en-" + std::string(300, 'a') + " isn't a language tag, like en-US.", "EN-us is there twice."}));
    EXPECT_EQ(NewProjectPlan{}.problems(),
              (std::vector<std::string>{"Choose an app, or type its bundle ID.", "Choose at least one device.",
                                        "Add at least one locale."}));
}

TEST(NewProjectPlan, WritesOnlyProjectJsonAndNeverOverwrites) {
    TempFolder root;
    auto folder = root / "new/project";
    validPlan().write(folder);
    auto bundle = ProjectBundle::load(folder.string());
    EXPECT_EQ(bundle.project.app.bundleID, "com.example.app");
    EXPECT_EQ(bundle.project.profiles.size(), 1u);
    EXPECT_EQ(bundle.project.profiles.at("marketing-clean").statusBar, NewProjectPlan::cleanStatusBar());
    ASSERT_EQ(bundle.project.sets.size(), 1u);
    EXPECT_EQ(bundle.project.sets.at("app-store").frames, (std::vector<Frame>{Frame{"home", "home"}}));
    EXPECT_EQ(bundle.project.sets.at("app-store").appearances, std::vector<Appearance>{Appearance::light});
    EXPECT_EQ(bundle.project.output, "captures");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    std::ofstream(folder / "project.json") << "mine";
    EXPECT_EQ(
        [&] {
            try {
                validPlan().write(folder);
            } catch (const VeltrixError& error) {
                return error;
            }
            return VeltrixError::notRendered();
        }(),
        VeltrixError::projectExists(folder.string()));
    EXPECT_THROW(NewProjectPlan{}.write(root / "other"), VeltrixError);
    EXPECT_FALSE(std::filesystem::exists(root / "other"));
}

TEST(NewProjectPlan, AFailedWriteLeavesNoPartOfAProjectFile) {
    TempFolder root;
    const auto folder = root / "new";
    {
        veltrix::testing::FileSizeLimit limit(64);  // far less than the starter project
        ASSERT_TRUE(limit.inForce());
        EXPECT_THROW(validPlan().write(folder), std::system_error);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 0);
    validPlan().write(folder);  // and the folder is fit for the next try
    EXPECT_NO_THROW(ProjectBundle::load(folder.string()));
}

TEST(ProjectDiscovery, OffersListedTypesNewestRuntimeFirstAndMergesApps) {
    TempFolder root;
    auto runner = std::make_shared<ScriptedRunner>();
    runner->on("/usr/bin/xcrun simctl list devices available -j", 0, R"({"devices": {
      "a.iOS-18-2": [{"udid": "N1", "name": "iPhone 16", "state": "Shutdown", "deviceTypeIdentifier": "t.16"},
                     {"udid": "W", "name": "Watch", "state": "Shutdown", "deviceTypeIdentifier": "t.watch"},
                     {"udid": "X", "name": "No type", "state": "Shutdown"}],
      "a.iOS-18-10": [{"udid": "P1", "name": "iPad", "state": "Booted", "deviceTypeIdentifier": "t.pad"},
                      {"udid": "N2", "name": "iPhone 16", "state": "Shutdown", "deviceTypeIdentifier": "t.16"}]}})");
    runner->on("/usr/bin/xcrun simctl list devicetypes -j", 0, R"({"devicetypes": [
      {"identifier": "t.16", "name": "iPhone 16", "productFamily": "iPhone", "minRuntimeVersion": 9},
      {"identifier": "t.pad", "name": "iPad", "productFamily": "iPad", "minRuntimeVersion": 1}]})");
    ProjectDiscovery discovery{Simctl(runner), SimulatorApps{root.path()}};
    auto offered = discovery.simulators();
    std::vector<std::string> ids;
    for (const auto& c : offered) ids.push_back(c.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"N2", "P1", "N1"}));

    addUserApp(root.path(), "N2", "c1", "com.example.notes", "");
    addUserApp(root.path(), "P1", "c2", "com.example.notes", key("CFBundleDisplayName", "Later name"));
    addUserApp(root.path(), "N2", "c3", "com.example.app10", key("CFBundleDisplayName", "app10"));
    addUserApp(root.path(), "N2", "c4", "com.example.app9", key("CFBundleDisplayName", "App9"));
    std::vector<SimulatorDevice> devices;
    for (const auto& c : offered) devices.push_back(c.device);
    EXPECT_EQ(discovery.installedApps(devices),
              (std::vector<AppChoice>{{"com.example.notes", "notes", true, {"N2", "P1"}},
                                      {"com.example.app9", "App9", false, {"N2"}},
                                      {"com.example.app10", "app10", false, {"N2"}}}));
}
