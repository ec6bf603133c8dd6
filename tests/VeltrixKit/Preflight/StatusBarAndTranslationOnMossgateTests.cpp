// The translation and status-bar checks over Mossgate's defects build as the
// stand-in simulator shows it: the plant screen keeps its English texts in
// German (the planted "untranslated" defect), and screenshots taken under
// different status-bar overrides stand out from the rest.

#include "DriverDefectsCapture.h"

#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Preflight/ScreenText.h"
#include "VeltrixKit/Preflight/StatusBarCheck.h"
#include "VeltrixKit/Preflight/TranslationCheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

namespace veltrix {
namespace {

using testing::DefectsCapture;

class MossgateDefectScreens : public ::testing::Test {
protected:
    void SetUp() override {
        VELTRIX_REQUIRE_BUILT(DefectsCapture::available(), "needs the stand-in tools and Mossgate's defects build");
        // The bundle is changed first and handed to DefectsCapture afterwards, so the device is
        // built with the temporary output folder.
        ProjectBundle bundle = ProjectBundle::load(DefectsCapture::project);
        bundle.project.output = folder.path().toStdString();  // captures go to a temporary folder
        device = std::make_unique<DefectsCapture>(bundle);
    }

    // The saved screen a link opens in a locale, once its identifier shows.
    ScreenText show(const std::string& locale, const std::string& frame, const std::string& link,
                    const std::string& marker) {
        const CellRecord record = device->capture(locale, frame, link, marker);
        // The record names the saved tree relative to the output root, so the two are joined here.
        // The path is optional in the record, and this line counts on the capture having filled
        // it.
        QFile tree(QString::fromStdString((device->bundle.outputRoot() / *record.accessibilityTree).string()));
        EXPECT_TRUE(tree.open(QIODevice::ReadOnly));
        return ScreenText(AccessibilityTree::parse(tree.readAll()));
    }

    // Declared before the device and thus destroyed after it, so the folder outlives whatever the
    // device still does in it.
    QTemporaryDir folder;
    // Held by pointer because it can be built only in SetUp, once the output folder is set.
    std::unique_ptr<DefectsCapture> device;
};

TEST_F(MossgateDefectScreens, ThePlantScreenLeaksItsEnglishIntoGermanWhileTheGardenIsTranslated) {
    const ScreenText plantEnglish = show("en-US", "plant", "mossgate://plant/monty", "plant-monty");
    const ScreenText gardenEnglish = show("en-US", "garden", "mossgate://garden", "garden-grid");
    const ScreenText plantGerman = show("de-DE", "plant", "mossgate://plant/monty", "plant-monty");
    const ScreenText gardenGerman = show("de-DE", "garden", "mossgate://garden", "garden-grid");
    const ScreenText scheduleGerman = show("de-DE", "schedule", "mossgate://schedule", "schedule");
    // The German tab bar stands on every German screen: chrome, not evidence of a translation.
    const std::set<std::string> chrome = TranslationCheck::chrome({plantGerman, gardenGerman, scheduleGerman});
    EXPECT_TRUE(chrome.contains("Garten"));
    EXPECT_TRUE(chrome.contains("Tagebuch"));
    EXPECT_FALSE(TranslationCheck::leak(plantEnglish, "en-US", plantGerman, "de-DE", {}))
        << "without the chrome the tab bar counts as translated";

    const auto leak = TranslationCheck::leak(plantEnglish, "en-US", plantGerman, "de-DE", chrome);
    // ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(leak);
    // A lower bound leaves room for more untranslated texts on the screen, while the count of
    // translated ones must be exactly 0 once the chrome is set aside.
    EXPECT_GE(leak->texts.size(), 3u);
    EXPECT_EQ(leak->translated, 0);
    EXPECT_NE(std::find(leak->texts.begin(), leak->texts.end(),
                        "Unfurling a new leaf: the fourth since autumn. Keep it away from the radiator."),
              leak->texts.end());

    EXPECT_FALSE(TranslationCheck::leak(gardenEnglish, "en-US", gardenGerman, "de-DE", chrome));
}

TEST_F(MossgateDefectScreens, AScreenshotUnderAnotherOverrideIsTheStatusBarOutlier) {
    // The returned text isn't needed. The garden is opened once and stays open, so the three
    // screenshots below are meant to differ by their status bars alone.
    show("en-US", "garden", "mossgate://garden", "garden-grid");
    // The odd capture stands between the two alike ones, so it can't be found merely by being
    // first or last.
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
        device->simctl.overrideStatusBar(device->udid, capture.statusBar);
        const std::string path = folder.filePath(QString::fromStdString(capture.id + ".png")).toStdString();
        device->simctl.screenshot(device->udid, path);
        const auto mask = StatusBarCheck::mask(std::filesystem::path(path));
        ASSERT_TRUE(mask) << capture.id;
        // A 1320 x 2868 screenshot fits these numbers: its strip is 161 rows, and the mask halves
        // both sides and rounds down to 660 x 80.
        EXPECT_EQ(mask->first.width, 660);
        EXPECT_EQ(mask->first.height, 80);
        masks.emplace_back(capture.id, mask->first);
    }
    EXPECT_EQ(masks[0].second, masks[2].second);
    // The result maps each odd capture to its reference. "first" and "second" have equal masks,
    // and the earlier one is named.
    EXPECT_EQ(StatusBarCheck::outliers(masks, std::nullopt), (StatusBarCheck::Outliers{{"odd", "first"}}));
    // Just the fields that differ are listed, the capture's value before the reference's. The
    // reference sets no cellular bars, hence "unset".
    EXPECT_EQ(StatusBarCheck::difference(captures[1].statusBar, captures[0].statusBar),
              "time 10:09, not 9:41; cellular bars 1, not unset; battery level 20, not 100");
}

}  // namespace
}  // namespace veltrix
