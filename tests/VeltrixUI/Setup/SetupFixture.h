#pragma once
// A store over a project of a test's own whose setup checks go to a scripted
// Mac, with the window's factory of checklists installed and runs that fail
// at once, their bundle kept: the project's app "com.example.garden" on the
// slot "phone" ("iPhone 16 Pro Max"), a tablet slot by UDID, the sets "a"
// (home and list on the phone) and "both" (home on both slots).

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Support/WorkPools.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/Setup/ScriptedMac.h"

#include <QCoreApplication>
#include <QTest>

namespace veltrix::ui::testing {

inline constexpr const char* gardenID = "com.example.garden";
inline constexpr int waitLimit = 10'000;  // ms

inline Project gardenProject() {
    Project p = sampleProject();
    p.app.bundleID = gardenID;
    p.devices["phone"].simulator = "iPhone 16 Pro Max";
    p.devices["tablet"].udid = "T1";
    p.sets["both"] = setOf({frame("home")});
    p.sets["both"].devices = {"phone", "tablet"};
    return p;
}

// The sample's first capture, as the guide looks for it: set app-store, frame
// today, en-US, iphone-6.9, light (beside a dark one).
inline Project sampleLike(bool readsScreen = false) {
    Project p;
    p.app.bundleID = "com.veltrix.mossgate";
    p.devices["iphone-6.9"].simulator = "iPhone 16 Pro Max";
    p.flows["today"] = {FlowStep::launch()};
    if (readsScreen) p.flows["today"].push_back(FlowStep::waitFor(ElementQuery{.identifier = "today"}));
    CaptureSet set;
    set.locales = {"en-US"};
    set.devices = {"iphone-6.9"};
    set.appearances = {veltrix::Appearance::dark, veltrix::Appearance::light};
    set.frames = {Frame{"today", "today", std::nullopt, std::nullopt}};
    p.sets["app-store"] = set;
    return p;
}

// An .app folder whose Info.plist names the bundle and the simulator platform.
inline std::filesystem::path writeBuild(const std::filesystem::path& at, const std::string& bundleID) {
    fixtures::writePlist(at / "Info.plist", fixtures::key("CFBundleIdentifier", bundleID) +
                                                "<key>CFBundleSupportedPlatforms</key><array><string>iPhoneSimulator"
                                                "</string></array>");
    return at;
}

class SetupFixture : public StoreFolder {
protected:
    SetupFixture() {
        write(gardenProject());
        store = open();
        store->setupChecker =
            SetupChecker(Simctl(mac), SimulatorApps{devices()}, [] { return std::optional<std::string>(); });
        store->makeSetupModel = SetupModel::factory(*store, *store);
        store->makeRunner = [this](const ProjectBundle& bundle, std::function<void(RunUpdate)>) {
            ranWith.push_back(bundle);
            return CaptureRunner(bundle, Simctl(std::make_shared<HeldRunner>()), nullptr, {});
        };
    }
    ~SetupFixture() override {
        mac->release();
        store->stopAllRuns();
        (void)QTest::qWaitFor([&] { return !store->isAnyRunActive(); }, waitLimit);
    }

    std::filesystem::path devices() const { return folder() / "Devices"; }
    std::vector<Cell> cellsOf(const std::string& set) const { return store->project()->cells(set, {}); }
    // The app as an install leaves it on P1.
    void addGarden() {
        fixtures::addUserApp(devices(), "P1", "C1", gardenID, fixtures::key("CFBundleIdentifier", gardenID), "Garden");
    }
    // The store's checklist, once its request shows.
    std::shared_ptr<SetupModel> sheetModel() {
        const auto& sheet = store->sheet();
        const auto* setup = sheet ? std::get_if<ProjectSheet::Setup>(&sheet->sheet) : nullptr;
        return setup ? setup->model : nullptr;
    }
    // A checklist of the set held back by its check.
    std::shared_ptr<SetupModel> heldBack(const std::string& set) {
        store->beginRun(set, cellsOf(set));
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheetModel() != nullptr; }, waitLimit));
        return sheetModel();
    }
    // A model of the request, made the way the factory makes it.
    std::shared_ptr<SetupModel> modelOf(const std::string& set, SetupReport report, bool runsWhenReady) {
        return std::make_shared<SetupModel>(*store, *store,
                                            SetupRequest{set, cellsOf(set), std::move(report), runsWhenReady,
                                                         runsWhenReady ? store->bundle() : std::nullopt, false});
    }
    bool settled(SetupModel& model) {
        return QTest::qWaitFor([&] { return !model.isChecking() && !model.working(); }, waitLimit);
    }

    std::shared_ptr<ScriptedMac> mac = std::make_shared<ScriptedMac>(folder() / "Devices");
    std::unique_ptr<ProjectStore> store;
    std::vector<ProjectBundle> ranWith;
};

// A check of that kind and result, as a report holds it.
inline SetupCheck checkOf(SetupCheck::Kind kind, SetupCheck::Result result, std::vector<std::string> devices = {},
                          std::vector<SetupFix> fixes = {}) {
    return SetupCheck{std::move(kind), result, std::move(devices), std::move(fixes)};
}

// The checks the tests' reports are made of.
inline const SetupCheck xcodeOK =
    checkOf(SetupCheck::Xcode{"/Applications/Xcode.app", "Xcode 16.2"}, SetupCheck::Result::passed);
inline const SetupCheck licenceMissing = checkOf(SetupCheck::Licence{}, SetupCheck::Result::failed, {},
                                                 {SetupFix{SetupFix::CopyCommand{"sudo xcodebuild -license accept"}}});
inline const SetupCheck appMissing =
    checkOf(SetupCheck::App{"phone", "iPhone 16 Pro Max", "Garden"}, SetupCheck::Result::failed, {"phone"},
            {SetupFix{SetupFix::InstallBuild{"phone", "P1"}}});
inline const SetupCheck tabletMissing = checkOf(SetupCheck::Simulator{"tablet", "T1", 0}, SetupCheck::Result::failed,
                                                {"tablet"}, {SetupFix{SetupFix::ChooseSimulator{"tablet"}}});

}  // namespace veltrix::ui::testing
