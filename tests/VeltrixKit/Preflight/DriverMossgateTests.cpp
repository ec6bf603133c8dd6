// The driver over captures of Mossgate's defects build on the stand-in
// simulator, in English and German, with the defects project's rules.

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <tuple>

namespace veltrix {
namespace {

const std::string tools = VELTRIX_BUILD_DIR "/standins/bin";
const std::string app = VELTRIX_BUILD_DIR "/Mossgate-defects.app";
const std::string appId = "com.veltrix.mossgate";
const std::string project = VELTRIX_SOURCE_DIR "/tests/projects/defects";

// frame, check, fragment as the sentence quotes it (or the sentence's start)
using Found = std::set<std::tuple<std::string, PreflightCheck, std::string>>;

class DefectsCaptured : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(tools + "/axe") || !std::filesystem::exists(app))
            GTEST_SKIP() << "needs the stand-in tools and Mossgate's defects build";
        savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("LUMENO_TOOLS", QByteArray::fromStdString(tools));
        bundle = ProjectBundle::load(project);
        bundle.project.output = folder.path().toStdString();  // captures go to a temporary folder
        udid = simctl.create("Preflight defects", "iPhone 16 Pro Max", "com.apple.CoreSimulator.SimRuntime.iOS-18-2");
        simctl.boot(udid);
        simctl.install(udid, app);
        simctl.overrideStatusBar(udid, bundle.project.profiles.at("clean").statusBar.value());
    }
    void TearDown() override {
        if (!udid.empty()) simctl.shutdown(udid);
        if (!savedHome.isNull()) qputenv("HOME", savedHome);
        qunsetenv("LUMENO_TOOLS");
    }

    // Opens the link, waits for the screen's identifier, saves tree and screenshot.
    CellRecord capture(const std::string& locale, const std::string& frame, const std::string& link,
                       const std::string& marker) {
        std::string appleLocale = locale;
        appleLocale[2] = '_';
        simctl.stop(udid, appId);
        simctl.launch(udid, appId,
                      {"-AppleLanguages", "(" + locale.substr(0, 2) + ")", "-AppleLocale", appleLocale, "-link", link}, {});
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

    QTemporaryDir home;
    QTemporaryDir folder;
    QByteArray savedHome;
    ProjectBundle bundle;
    std::shared_ptr<SystemProcessRunner> runner = std::make_shared<SystemProcessRunner>();
    Simctl simctl{runner};
    AXeDriver driver{tools + "/axe", runner};
    std::string udid;
};

std::string fragmentOf(const PreflightProblem& p) {
    if (p.sentence.starts_with("\u201c")) return p.sentence.substr(3, p.sentence.find("\u201d") - 3);
    return p.sentence.substr(0, p.sentence.find(':'));
}

TEST_F(DefectsCaptured, EveryPlantedDefectIsFoundOnce) {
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

    const PreflightReport report = Preflight{bundle}.check("defects", records);
    EXPECT_EQ(report.checked, 10);
    EXPECT_TRUE(report.unchecked.empty());

    std::map<std::string, Found> found;
    for (const PreflightProblem& p : report.problems) {
        const bool inserted = found[p.locale].emplace(p.frame, p.check, fragmentOf(p)).second;
        EXPECT_TRUE(inserted) << "reported twice: " << p.capture << " " << p.sentence;
    }
    const bool west = QDateTime::fromMSecsSinceEpoch(0).date().year() == 1969;
    const Found english{
        {"today", PreflightCheck::placeholder, "Lorem"},
        {"garden", PreflightCheck::placeholder, "Test Plant"},
        {"garden", PreflightCheck::placeholder, "John Doe"},
        {"plant", PreflightCheck::number, "NaN"},
        {"plant", PreflightCheck::number, "0.30000000000000004"},
        {"schedule", PreflightCheck::date, "at 25:30"},
        {"schedule", PreflightCheck::date, west ? "December 31, 1969" : "January 1, 1970"},
        // English captures report the bare word first; German ones, where "null" is a word, the code form.
        {"shop", PreflightCheck::placeholder, "null"},
        {"shop", PreflightCheck::number, "9,999.00"},
    };
    for (const auto& expected : english) EXPECT_TRUE(found["en-US"].contains(expected)) << std::get<0>(expected) << " " << std::get<2>(expected);
    EXPECT_TRUE(found["de-DE"].contains({"plant", PreflightCheck::untranslated, "Not translated"}));
    EXPECT_TRUE(found["de-DE"].contains({"shop", PreflightCheck::placeholder, "(null)"}));
    EXPECT_TRUE(found["de-DE"].contains({"shop", PreflightCheck::number, "9.999,00"}));
    for (const PreflightProblem& p : report.problems) {
        EXPECT_NE(p.check, PreflightCheck::statusBar) << p.capture << " " << p.sentence;
        if (p.locale == "en-US") EXPECT_NE(p.check, PreflightCheck::untranslated) << p.sentence;
    }
    EXPECT_EQ(found["en-US"].size(), english.size());
    EXPECT_EQ(found["de-DE"].size(), english.size() + 1);
}

}  // namespace
}  // namespace veltrix
