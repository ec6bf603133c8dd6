#pragma once
// Captures of Mossgate's defects build on the stand-in simulator for the
// defects project: the saved tree and screenshot of each screen, and records.

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "tests/support/BuildPaths.h"

#include "tests/support/StandInHome.h"

#include <QDateTime>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace veltrix::testing {

class DefectsCapture : public StandInHome {
public:
    static inline const std::string app = veltrix::testing::buildPath("/Mossgate-defects.app");
    static inline const std::string appId = "com.veltrix.mossgate";
    static inline const std::string project = veltrix::testing::sourcePath("/tests/projects/defects");

    static bool available() { return StandInHome::available(app); }

    // Boots a stand-in device under a temporary home; the captures go to the
    // bundle's output folder.
    explicit DefectsCapture(ProjectBundle bundleIn) : bundle(std::move(bundleIn)) {
        boot("Preflight defects", app);
        simctl.overrideStatusBar(udid, bundle.project.profiles.at("clean").statusBar.value());
    }

    // Today, garden, plant, schedule and shop in English and German.
    std::vector<CellRecord> captureScreens() {
        struct Screen {
            std::string frame, link, marker;
        };
        const std::vector<Screen> screens{{"today", "mossgate://today", "today"},
                                          {"garden", "mossgate://garden", "garden-grid"},
                                          {"plant", "mossgate://plant/monty", "plant-monty"},
                                          {"schedule", "mossgate://schedule", "schedule"},
                                          {"shop", "mossgate://shop", "shop"}};
        std::vector<CellRecord> records;
        for (const std::string locale : {"en-US", "de-DE"})
            for (const Screen& s : screens) records.push_back(capture(locale, s.frame, s.link, s.marker));
        return records;
    }

    // Opens the link, waits for the screen's identifier, saves tree and screenshot.
    CellRecord capture(const std::string& locale, const std::string& frame, const std::string& link,
                       const std::string& marker) {
        std::string appleLocale = locale;
        appleLocale[2] = '_';
        simctl.stop(udid, appId);
        simctl.launch(udid, appId,
                      {"-AppleLanguages", "(" + locale.substr(0, 2) + ")", "-AppleLocale", appleLocale, "-link", link},
                      {});
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        QByteArray tree;
        while (std::chrono::steady_clock::now() < until) {
            const AccessibilitySnapshot snapshot = driver.snapshot(udid);
            if (snapshot.isReadable() && snapshot.raw.contains(QByteArray::fromStdString("\"" + marker + "\""))) {
                tree = snapshot.raw;
                break;
            }
            Cancellation().sleep(std::chrono::milliseconds(100));
        }
        EXPECT_FALSE(tree.isEmpty()) << link << " in " << locale << " never showed " << marker;

        CellRecord r;
        r.id = "defects/" + locale + "/iphone-6.9/light/" + frame;
        r.frame = frame;
        r.locale = locale;
        r.device = "iphone-6.9";
        r.profile = "clean";
        r.statusBar = bundle.project.profiles.at("clean").statusBar;
        r.status = CellRecord::Status::captured;
        const std::string image = "defects/" + locale + "/iphone-6.9/light/" + frame + ".png";
        r.outputs = {{.kind = "screenshot", .path = image, .width = 1320, .height = 2868}};
        r.accessibilityTree = CellRecord::treePath(image);
        r.capturedAt = QDateTime::currentDateTimeUtc();
        const std::filesystem::path out = bundle.outputRoot();
        std::filesystem::create_directories((out / image).parent_path());
        std::filesystem::create_directories((out / *r.accessibilityTree).parent_path());
        simctl.screenshot(udid, (out / image).string());
        QFile file(QString::fromStdString((out / *r.accessibilityTree).string()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tree);
        return r;
    }

    ProjectBundle bundle;
};

}  // namespace veltrix::testing
