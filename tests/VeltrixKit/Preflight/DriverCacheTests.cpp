// The whole set's check keeps what it derives from each capture's files in
// the set's folder; a later check answers the same, whatever the cache holds.

#include "DriverTestsProject.h"

#include "VeltrixKit/Preflight/PreflightCache.h"
#include "tests/support/ClaimedSizePng.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <filesystem>

using namespace veltrix;
using veltrix::testing::PreflightProject;

namespace {

// The test's files are written just before each check: they count as settled.
struct SettledAtOnce {
    SettledAtOnce() { PreflightCache::settledAfterNs = 0; }
    ~SettledAtOnce() { PreflightCache::settledAfterNs = 2'000'000'000; }
};

std::string statusBarShot(bool marked) {
    QImage image(200, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (marked) QPainter(&image).fillRect(0, 0, 40, 10, Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string englishTree(const std::string& frame) {
    return PreflightProject::tree({"Water your " + frame + " plants today", "Your " + frame + " garden is growing well",
                                   "Add a new plant to the " + frame + " garden", "Lorem ipsum"});
}

// Two locales of four frames: a placeholder in English, the German screens
// untranslated, one status bar unlike the others.
struct CachedSet {
    PreflightProject project{{"en-US", "de-DE"}, {"home", "list", "shop", "more"}};
    std::vector<CellRecord> records;

    CachedSet() {
        for (const std::string locale : {"en-US", "de-DE"})
            for (const std::string frame : {"home", "list", "shop", "more"}) {
                CellRecord r = project.record(locale, frame, englishTree(frame));
                r.outputs.front().width = 200;
                r.outputs.front().height = 400;
                project.write(r.outputs.front().path, statusBarShot(locale == "en-US" && frame == "shop"));
                records.push_back(r);
            }
        project.writeManifest(records);
    }
    std::filesystem::path cacheFile() const { return PreflightCache::file(project.output(), "s"); }
    PreflightReport check() const { return Preflight{project.bundle}.check("s"); }
    // What the files say, with nothing kept from before.
    PreflightReport fresh() const {
        std::filesystem::remove(cacheFile());
        return check();
    }
};

std::string cacheBytes(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? in.readAll().toStdString() : std::string();
}

}  // namespace

TEST(PreflightCache, TheSetsCheckKeepsWhatItDerivedAndReadsAChangedFileAgain) {
    const SettledAtOnce settled;
    CachedSet set;
    const PreflightReport cold = set.check();
    ASSERT_TRUE(std::filesystem::is_regular_file(set.cacheFile()));
    ASSERT_FALSE(cold.passed());
    const auto has = [](const PreflightReport& report, PreflightCheck check, const std::string& capture) {
        return std::any_of(report.problems.begin(), report.problems.end(),
                           [&](const PreflightProblem& p) { return p.check == check && p.capture == capture; });
    };
    const std::string shop = PreflightProject::id("en-US", "shop");
    const std::string germanHome = PreflightProject::id("de-DE", "home");
    ASSERT_TRUE(has(cold, PreflightCheck::statusBar, shop));
    ASSERT_TRUE(has(cold, PreflightCheck::placeholder, shop));
    ASSERT_TRUE(has(cold, PreflightCheck::untranslated, germanHome));
    EXPECT_EQ(set.check(), cold);

    // The marked status bar and the placeholder fixed, the German home translated.
    set.project.write(set.records[2].outputs.front().path, statusBarShot(false));
    set.project.write(*set.records[2].accessibilityTree, PreflightProject::tree({"Water your plants today"}));
    set.project.write(*set.records[4].accessibilityTree,
                      PreflightProject::tree({"Gieße deine Pflanzen heute", "Dein Garten wächst gut",
                                              "Füge deinem Garten eine neue Pflanze hinzu"}));
    const PreflightReport changed = set.check();
    EXPECT_FALSE(has(changed, PreflightCheck::statusBar, shop));
    EXPECT_FALSE(has(changed, PreflightCheck::placeholder, shop));
    EXPECT_FALSE(has(changed, PreflightCheck::untranslated, germanHome));
    EXPECT_EQ(changed, set.check());
    EXPECT_EQ(changed, set.fresh());
}

TEST(PreflightCache, ACacheThatDoesNotReadCostsOnlyTime) {
    const SettledAtOnce settled;
    CachedSet set;
    const PreflightReport truth = set.check();
    const std::string good = cacheBytes(set.cacheFile());
    ASSERT_GT(good.size(), 100u);
    std::string flipped = good;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5a);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a cache", "{\"cells\": []}"},
        {"cut short", good.substr(0, good.size() / 2)},
        {"a byte changed", flipped},
        {"a count beyond the file", good.substr(0, 8) + std::string(good.size() - 8, '\xff')},
    };
    for (const auto& c : cases) {
        PreflightProject::writeFile(set.cacheFile(), c.bytes);
        EXPECT_EQ(set.check(), truth) << c.name;
        EXPECT_EQ(cacheBytes(set.cacheFile()).size(), good.size()) << c.name << ": written again";
        EXPECT_EQ(set.check(), truth) << c.name;
    }

    // A folder in its place is passed over.
    std::filesystem::remove(set.cacheFile());
    std::filesystem::create_directories(set.cacheFile() / "inside");
    EXPECT_EQ(set.check(), truth);
}

// A run's closing check reads only its own captures' files, and keeps what
// it derived from them beside what was kept of the rest, though they were
// written a moment ago: a set captured here is never checked from cold.
TEST(PreflightCache, ARunsClosingCheckKeepsItsCapturesBesideTheRest) {
    CachedSet set;
    {
        const SettledAtOnce settled;
        set.check();
    }
    const auto fileOf = [&](const std::string& locale, const std::string& frame) {
        for (const CellRecord& r : set.records)
            if (r.id == PreflightProject::id(locale, frame)) return r;
        ADD_FAILURE() << locale << " " << frame;
        return CellRecord{};
    };
    const CellRecord made = fileOf("de-DE", "home");
    const CellRecord other = fileOf("en-US", "list");
    // The run replaces its capture's picture by a rename, as captures are stored.
    const std::filesystem::path picture = set.project.output() / made.outputs.front().path;
    const std::filesystem::path replacement = picture.string() + ".new";
    PreflightProject::writeFile(replacement, statusBarShot(true));
    std::filesystem::rename(replacement, picture);

    const PreflightReport closing = Preflight{set.project.bundle}.check("s", set.records, {made.id});
    ASSERT_FALSE(closing.problems.empty());
    for (const PreflightProblem& problem : closing.problems) EXPECT_EQ(problem.capture, made.id);

    const PreflightCache kept = PreflightCache::load(set.cacheFile());
    const auto stripKept = [&](const CellRecord& record) {
        const std::filesystem::path file = set.project.output() / record.outputs.front().path;
        const std::optional<PreflightCache::Identity> identity = PreflightCache::Identity::of(file);
        return identity && kept.strip(record.outputs.front().path, *identity).has_value();
    };
    EXPECT_TRUE(stripKept(made));
    EXPECT_TRUE(stripKept(other));
    // What is kept answers as the files do.
    const SettledAtOnce settled;
    const PreflightReport whole = set.check();
    EXPECT_EQ(whole.problems, set.fresh().problems);
}
