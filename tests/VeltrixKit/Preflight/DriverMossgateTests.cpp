// The driver over captures of Mossgate's defects build on the stand-in
// simulator, in English and German, with the defects project's rules.

#include "DriverDefectsCapture.h"

#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Project/PreflightCheck.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

namespace veltrix {
namespace {

using testing::DefectsCapture;

// frame, check, fragment as the sentence quotes it (or the sentence's start)
using Found = std::set<std::tuple<std::string, PreflightCheck, std::string>>;

std::string fragmentOf(const PreflightProblem& p) {
    if (p.sentence.starts_with("\u201c")) return p.sentence.substr(3, p.sentence.find("\u201d") - 3);
    return p.sentence.substr(0, p.sentence.find(':'));
}

TEST(DefectsCaptured, EveryPlantedDefectIsFoundOnce) {
    VELTRIX_REQUIRE_BUILT(DefectsCapture::available(), "needs the stand-in tools and Mossgate's defects build");
    QTemporaryDir folder;
    ProjectBundle bundle = ProjectBundle::load(DefectsCapture::project);
    bundle.project.output = folder.path().toStdString();  // captures go to a temporary folder
    DefectsCapture device(bundle);
    const std::vector<CellRecord> records = device.captureScreens();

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
    for (const auto& expected : english)
        EXPECT_TRUE(found["en-US"].contains(expected)) << std::get<0>(expected) << " " << std::get<2>(expected);
    EXPECT_TRUE(found["de-DE"].contains({"plant", PreflightCheck::untranslated, "Not translated"}));
    EXPECT_TRUE(found["de-DE"].contains({"shop", PreflightCheck::placeholder, "(null)"}));
    EXPECT_TRUE(found["de-DE"].contains({"shop", PreflightCheck::number, "9.999,00"}));
    for (const PreflightProblem& p : report.problems) {
        EXPECT_NE(p.check, PreflightCheck::statusBar) << p.capture << " " << p.sentence;
        if (p.locale == "en-US") {
            EXPECT_NE(p.check, PreflightCheck::untranslated) << p.sentence;
        }
    }
    EXPECT_EQ(found["en-US"].size(), english.size());
    EXPECT_EQ(found["de-DE"].size(), english.size() + 1);
}

}  // namespace
}  // namespace veltrix
