// The translation and status-bar checks over Mossgate's defects build as the
// stand-in simulator shows it: the plant screen keeps its English texts in
// German (the planted "untranslated" defect), and screenshots taken under
// different status-bar overrides stand out from the rest.

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Preflight/StatusBarCheck.h"
#include "VeltrixKit/Preflight/TranslationCheck.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

namespace veltrix {
namespace {

const std::string tools = VELTRIX_BUILD_DIR "/standins/bin";
const std::string bundle = VELTRIX_BUILD_DIR "/Mossgate-defects.app";
const std::string appId = "com.veltrix.mossgate";

class MossgateDefectScreens : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(tools + "/axe") || !std::filesystem::exists(bundle))
            GTEST_SKIP() << "needs the stand-in tools and Mossgate's defects build";
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("LUMENO_TOOLS", QByteArray::fromStdString(tools));
        udid = simctl.create("Preflight screens", "iPhone 16 Pro Max", "com.apple.CoreSimulator.SimRuntime.iOS-18-2");
        simctl.boot(udid);
        simctl.install(udid, bundle);
    }
    void TearDown() override {
        if (!udid.empty()) simctl.shutdown(udid);
        if (!savedHome.isNull()) qputenv("HOME", savedHome);
        qunsetenv("LUMENO_TOOLS");
    }

    // The screen a link opens in a locale, once it shows `marker`.
    ScreenText show(const std::string& locale, const std::string& link, const std::string& marker) {
        std::string appleLocale = locale;
        appleLocale[2] = '_';
        simctl.stop(udid, appId);
        simctl.launch(udid, appId,
                      {"-AppleLanguages", "(" + locale.substr(0, 2) + ")", "-AppleLocale", appleLocale, "-link", link},
                      {});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        ScreenText screen;
        const auto shows = [&] {
            for (const auto& item : screen.items)
                if (item.text.find(marker) != std::string::npos) return true;
            return false;
        };
        while (std::chrono::steady_clock::now() < until) {
            const AccessibilitySnapshot snapshot = driver.snapshot(udid);
            if (snapshot.isReadable()) screen = ScreenText(AccessibilityTree::parse(snapshot.raw));
            if (shows()) break;
            Cancellation().sleep(std::chrono::milliseconds(100));
        }
        EXPECT_TRUE(shows()) << link << " in " << locale << " never showed " << marker;
        return screen;
    }

    QTemporaryDir home;
    QByteArray savedHome;
    std::shared_ptr<SystemProcessRunner> runner = std::make_shared<SystemProcessRunner>();
    Simctl simctl{runner};
    AXeDriver driver{tools + "/axe", runner};
    std::string udid;
};

TEST_F(MossgateDefectScreens, ThePlantScreenLeaksItsEnglishIntoGermanWhileTheGardenIsTranslated) {
    const ScreenText plantEnglish = show("en-US", "mossgate://plant/monty", "Unfurling");
    const ScreenText gardenEnglish = show("en-US", "mossgate://garden", "Monstera");
    const ScreenText plantGerman = show("de-DE", "mossgate://plant/monty", "Unfurling");
    const ScreenText gardenGerman = show("de-DE", "mossgate://garden", "Monstera");
    const ScreenText scheduleGerman = show("de-DE", "mossgate://schedule", "Repot");
    // The German tab bar stands on every German screen: chrome, not evidence of a translation.
    const std::set<std::string> chrome = TranslationCheck::chrome({plantGerman, gardenGerman, scheduleGerman});
    EXPECT_TRUE(chrome.contains("Garten"));
    EXPECT_TRUE(chrome.contains("Tagebuch"));
    EXPECT_FALSE(TranslationCheck::leak(plantEnglish, "en-US", plantGerman, "de-DE", {}))
        << "without the chrome the tab bar counts as translated";

    const auto leak = TranslationCheck::leak(plantEnglish, "en-US", plantGerman, "de-DE", chrome);
    ASSERT_TRUE(leak);
    EXPECT_GE(leak->texts.size(), 3u);
    EXPECT_EQ(leak->translated, 0);
    EXPECT_NE(std::find(leak->texts.begin(), leak->texts.end(),
                        "Unfurling a new leaf: the fourth since autumn. Keep it away from the radiator."),
              leak->texts.end());

    EXPECT_FALSE(TranslationCheck::leak(gardenEnglish, "en-US", gardenGerman, "de-DE", chrome));
}

TEST_F(MossgateDefectScreens, AScreenshotUnderAnotherOverrideIsTheStatusBarOutlier) {
    show("en-US", "mossgate://garden", "Monstera");
    const struct {
        std::string id;
        StatusBar statusBar;
    } captures[] = {
        {"first", {.time = "9:41", .batteryLevel = 100}},
        {"odd", {.time = "10:09", .cellularBars = 1, .batteryLevel = 20}},
        {"second", {.time = "9:41", .batteryLevel = 100}},
    };
    StatusBarCheck::Masks masks;
    for (const auto& capture : captures) {
        simctl.overrideStatusBar(udid, capture.statusBar);
        const std::string path = home.filePath(QString::fromStdString(capture.id + ".png")).toStdString();
        simctl.screenshot(udid, path);
        const auto mask = StatusBarCheck::mask(std::filesystem::path(path));
        ASSERT_TRUE(mask) << capture.id;
        EXPECT_EQ(mask->first.width, 660);
        EXPECT_EQ(mask->first.height, 80);
        masks.emplace_back(capture.id, mask->first);
    }
    EXPECT_EQ(masks[0].second, masks[2].second);
    EXPECT_EQ(StatusBarCheck::outliers(masks, std::nullopt), (StatusBarCheck::Outliers{{"odd", "first"}}));
    EXPECT_EQ(StatusBarCheck::difference(captures[1].statusBar, captures[0].statusBar),
              "time 10:09, not 9:41; cellular bars 1, not unset; battery level 20, not 100");
}

}  // namespace
}  // namespace veltrix
