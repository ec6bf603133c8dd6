// A recent folder's summary from its project file and manifests; the rows'
// model and their standing lines; the fans' cards; the recents without the
// installed sample.

#include "VeltrixUI/Welcome/RecentRows.h"
#include "VeltrixUI/Welcome/StartModel.h"
#include "VeltrixUI/Welcome/ThumbnailImage.h"
#include "tests/VeltrixUI/Welcome/WelcomeFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace veltrix::ui::testing::welcome {
namespace {

using Status = CellRecord::Status;
using Standing = RecentProject::Standing;

// Fixed times an hour apart, so tests can compare a standing's date exactly and tell which
// manifest it came from.
const QDateTime earlier = QDateTime::fromSecsSinceEpoch(1'700'000'000);
const QDateTime later = earlier.addSecs(3600);

// Each test writes a project file and manifests into a fresh folder and then reads the folder back
// as one summary.
class RecentProjectRead : public ::testing::Test {
protected:
    // Matches the relative output folder that projectWith sets; a manifest written elsewhere would
    // not be found.
    fs::path output() const { return folder.root() / "captures"; }
    // Relative to the output folder, as manifests store it. Expected thumbnails join it to
    // output().
    std::string picture(const std::string& name) const { return "app-store/en-US/phone/light/" + name + ".png"; }

    FixtureProject folder;
};

TEST_F(RecentProjectRead, WhatTheFolderHolds) {
    // The folder itself exists here. What makes it missing is the absent project.json.
    EXPECT_EQ(RecentProject::read(folder.root()), RecentProject::missing(folder.root()));
    folder.put("project.json", "{ not json");
    // A project file that cannot be parsed still shows that a project is there, so the result is
    // the placeholder and not missing.
    EXPECT_EQ(RecentProject::read(folder.root()), RecentProject::placeholder(folder.root()));
    folder.write(projectWith({{"app-store", welcomeSet({"home"})}}));
    EXPECT_EQ(RecentProject::read(folder.root()), RecentProject::placeholder(folder.root()));
    // Records of a frame the set no longer has count for nothing.
    folder.manifest(output(), "app-store", {record("app-store", "gone", 1, Status::captured, picture("01-gone"))},
                    later);
    EXPECT_EQ(RecentProject::read(folder.root()), RecentProject::placeholder(folder.root()));
}

TEST_F(RecentProjectRead, StandingAcrossSets) {
    folder.write(projectWith({{"app-store", welcomeSet({"home", "list"})}, {"promo", welcomeSet({"home"})}}));
    folder.manifest(output(), "app-store",
                    {record("app-store", "home", 1, Status::captured, picture("01-home")),
                     record("app-store", "list", 2, Status::captured)},
                    earlier);
    folder.manifest(output(), "promo",
                    {record("promo", "home", 1, Status::captured, "promo/en-US/phone/light/01-home.png")}, later);
    // The counts add up over the sets, two from app-store and one from promo, and the date is the
    // later of the two manifests. None of the pictures is written to disk, so thumbnails are taken
    // from the manifests without checking that the files exist.
    RecentProject read = RecentProject::read(folder.root());
    EXPECT_TRUE(read.exists);
    EXPECT_EQ(read.standing, Standing::captured(3, later));
    EXPECT_EQ(read.capturedSetCount, 2);

    // Overwrites promo's manifest. Its one unsettled record counts as a failure, and a single
    // failure outranks the two captures in app-store, so the standing becomes failed(1) and not
    // captured(2).
    folder.manifest(output(), "promo",
                    {record("promo", "home", 1, Status::unsettled, "promo/en-US/phone/light/01-home.png")}, later);
    read = RecentProject::read(folder.root());
    EXPECT_EQ(read.standing, Standing::failed(1, later));
    // A captured record without outputs counts, but is no thumbnail.
    EXPECT_EQ(read.thumbnails, std::vector<fs::path>{output() / picture("01-home")});
}

TEST_F(RecentProjectRead, ThumbnailsComeFromTheFirstVariantWithCapturesInPositionOrder) {
    CaptureSet set = welcomeSet({"a", "b", "c", "d", "e", "f"}, {"phone"}, {"en-US", "de-DE"});
    folder.write(projectWith({{"app-store", set}}));
    std::vector<CellRecord> records;
    // en-US has only a failure; de-DE has all six, listed out of order.
    records.push_back(record("app-store", "a", 1, Status::failed, picture("01-a")));
    // Written out of order on purpose, so the expected order can only come from the positions and
    // not from the order in the manifest.
    for (int position : {6, 2, 4, 1, 5, 3}) {
        // Position 1 is frame a and position 6 is frame f, in step with the frames of the set.
        const std::string frame(1, static_cast<char>('a' + position - 1));
        records.push_back(record("app-store", frame, position, Status::captured,
                                 "app-store/de-DE/phone/light/0" + std::to_string(position) + ".png", "de-DE"));
    }
    folder.manifest(output(), "app-store", records, later);
    const RecentProject read = RecentProject::read(folder.root());
    std::vector<fs::path> expected;
    // Six captures are on record but the list stops at four, positions 1 to 4.
    for (int position = 1; position <= 4; ++position)
        expected.push_back(output() / ("app-store/de-DE/phone/light/0" + std::to_string(position) + ".png"));
    EXPECT_EQ(read.thumbnails, expected);
    // The en-US failure gives no thumbnail, yet it still decides the standing over six captures in
    // the other locale.
    EXPECT_EQ(read.standing, Standing::failed(1, later));
}

TEST_F(RecentProjectRead, TheSetWithMostThumbnailsThenTheNewerThenTheFirstByName) {
    // Four captured records for a set, each with a path that starts with the set's name, so the
    // first thumbnail tells which set was picked.
    const auto four = [&](const std::string& set) {
        std::vector<CellRecord> records;
        for (int p = 1; p <= 4; ++p) {
            const std::string frame(1, static_cast<char>('a' + p - 1));
            records.push_back(record(set, frame, p, Status::captured, set + "/" + frame + ".png"));
        }
        return records;
    };
    folder.write(
        projectWith({{"alpha", welcomeSet({"a", "b", "c", "d"})}, {"beta", welcomeSet({"a", "b", "c", "d"})}}));
    folder.manifest(output(), "alpha", four("alpha"), earlier);
    folder.manifest(output(), "beta", four("beta"), later);
    // Both sets have four thumbnails, so the count is a tie and the later manifest, beta's, wins.
    EXPECT_EQ(RecentProject::read(folder.root()).thumbnails.front(), output() / "beta/a.png");
    // With the dates equal as well, the name decides and alpha comes before beta.
    folder.manifest(output(), "beta", four("beta"), earlier);
    EXPECT_EQ(RecentProject::read(folder.root()).thumbnails.front(), output() / "alpha/a.png");
}

TEST_F(RecentProjectRead, AnOutputFolderOutsideTheProject) {
    QTemporaryDir elsewhere;
    Project project = projectWith({{"app-store", welcomeSet({"home"})}});
    // An absolute output path is used as it stands and not joined to the project folder.
    project.output = elsewhere.path().toStdString();
    folder.write(project);
    folder.manifest(elsewhere.path().toStdString(), "app-store",
                    {record("app-store", "home", 1, Status::captured, picture("01-home"))}, later);
    const RecentProject read = RecentProject::read(folder.root());
    EXPECT_EQ(read.standing, Standing::captured(1, later));
    EXPECT_EQ(read.thumbnails, std::vector<fs::path>{fs::path(elsewhere.path().toStdString()) / picture("01-home")});
}

TEST_F(RecentProjectRead, PathsThatLeaveTheOutputFolderAreNoThumbnails) {
    QTemporaryDir outside;
    Project project = projectWith({{"app-store", welcomeSet({"a", "b", "c", "d"})}});
    project.output = "shots/captures";
    const fs::path root = folder.root() / "shots/captures";
    // Both files exist inside the project but outside its output folder, so records a and b are
    // left out because of where they point and not because nothing is there.
    folder.put("outside.png", "png");
    folder.put("x.png", "png");
    fs::create_directories(root / "app-store");
    // Read as text, a path through this link stays below the output folder. Only resolving the
    // link shows that it leaves.
    fs::create_directory_symlink(outside.path().toStdString(), root / "app-store/out");
    folder.put("shots/captures/app-store/d.png", "png");
    folder.write(project);
    folder.manifest(root, "app-store",
                    {record("app-store", "a", 1, Status::captured, "../../outside.png"),
                     record("app-store", "b", 2, Status::captured, (folder.root() / "x.png").string()),
                     record("app-store", "c", 3, Status::captured, "app-store/out/03-c.png"),
                     record("app-store", "d", 4, Status::captured, "app-store/d.png")},
                    later);
    const RecentProject read = RecentProject::read(folder.root());
    // Record a climbs from shots/captures back to the project folder, b is absolute and c goes
    // through the link. Only d stays inside.
    EXPECT_EQ(read.thumbnails, std::vector<fs::path>{root / "app-store/d.png"});
    // Reads only: the captures still count.
    EXPECT_EQ(read.standing, Standing::captured(4, later));
}

TEST(RecentProjectRow, StandingLines) {
    const fs::path folder("/tmp/garden");
    // A fixed present, and a locale passed with each call, keep the wording independent of the
    // machine's clock and language.
    const QDateTime now = QDateTime(QDate(2026, 3, 12), QTime(15, 0));
    struct Case {
        RecentProject project;
        StandingLine expected;
    };
    // A folder that exists, without thumbnails, since the line depends on neither the folder nor
    // its pictures.
    const auto with = [&](Standing standing, int sets) { return RecentProject{folder, true, {}, standing, sets}; };
    // A folder that does not exist reads Not Found even with three captures on record. The number
    // of sets is named only above one: twelve captures in three sets mention it, one capture in
    // one set does not. A failed line gives the failures and the date alone. Dates are relative:
    // 300 seconds read as 5 minutes, nine days as last week.
    const std::vector<Case> cases{
        {RecentProject::missing(folder), {CellStatus::failed, "Not Found"}},
        {RecentProject{folder, false, {}, Standing::captured(3, now), 1}, {CellStatus::failed, "Not Found"}},
        {RecentProject::placeholder(folder), {std::nullopt, "Not captured yet"}},
        {with(Standing::captured(1, now.addSecs(-300)), 1), {CellStatus::captured, "1 capture · 5 minutes ago"}},
        {with(Standing::captured(12, now.addDays(-1)), 3), {CellStatus::captured, "12 captures · 3 sets · yesterday"}},
        {with(Standing::captured(2, now.addSecs(-7200)), 2),
         {CellStatus::captured, "2 captures · 2 sets · 2 hours ago"}},
        {with(Standing::failed(4, now.addDays(-9)), 1), {CellStatus::failed, "4 failed · last week"}},
        {with(Standing::failed(1, now.addMonths(-3)), 1), {CellStatus::failed, "1 failed · 3 months ago"}},
        {with(Standing::captured(5, now), 1), {CellStatus::captured, "5 captures · now"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecentProjectRow::line(c.project, now, "en_US"), c.expected) << c.expected.text;
    // The words for the date follow the locale passed in, here German for yesterday.
    EXPECT_EQ(RelativeDate::text(now.addDays(-1), now, "de_DE"), "gestern");
}

TEST(HomePath, ShortenedOnlyInsideTheHomeFolder) {
    OwnHome home;
    EXPECT_EQ(HomePath::shortened(home.path() / "Projects/Garden"), "~/Projects/Garden");
    // The home folder itself keeps its full path and does not become a bare tilde.
    EXPECT_EQ(HomePath::shortened(home.path()), QString::fromStdString(home.path().string()));
    EXPECT_EQ(HomePath::shortened("/opt/garden"), "/opt/garden");
    // A sibling whose name merely starts with the home folder's name. A plain text prefix test
    // would shorten it wrongly.
    EXPECT_EQ(HomePath::shortened(home.path().string() + "x/a"), QString::fromStdString(home.path().string() + "x/a"));
}

// A reader that waits, on the task pool, until let go.
struct HeldReader {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = true;
    std::atomic<int> reads{0};
    // The returned reader keeps a pointer to this object, so the object must outlive each load
    // that uses it. The wrapped function is copied.
    RecentRows::Reader reader(std::function<RecentProject(const fs::path&)> read) {
        return [this, read](const fs::path& folder) {
            ++reads;
            std::unique_lock lock(mutex);
            // The condition is tested before waiting, so a reader that starts after release goes
            // straight through, and a spurious wake-up does not let one out early.
            changed.wait(lock, [&] { return !held; });
            return read(folder);
        };
    }
    void release() {
        std::lock_guard lock(mutex);
        held = false;
        changed.notify_all();
    }
};

TEST(RecentRows, OneLoadAssignsEverythingAndTheNewestLoadWins) {
    FixtureProject present;
    present.write(projectWith({}));
    const fs::path gone = present.root() / "gone";
    RecentRows rows;
    QSignalSpy changed(&rows, &RecentRows::rowsChanged);
    QSignalSpy loaded(&rows, &RecentRows::loaded);
    // A folder that was not loaded yet has a placeholder row, so a list can be drawn before any
    // reading is done.
    EXPECT_EQ(rows.row(gone), RecentProject::placeholder(gone));

    HeldReader first;
    // This load stays blocked in its reader, and its folder list holds a duplicate. Its answer,
    // one capture for each folder, differs from what the disk says, so it would show if it were
    // ever assigned.
    rows.load({present.root(), gone, present.root()}, first.reader([](const fs::path& f) {
        return RecentProject{f, true, {}, Standing::captured(1, earlier), 1};
    }));
    // Started while the first load is still held, which makes it the newest and the one whose
    // answer counts.
    rows.load({present.root(), gone}, &RecentProject::read);
    first.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 1; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows.isLoading(); }));
    // Gives a late answer from the first load a chance to arrive before the counts are checked
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(loaded.count(), 1);
    // Two folders were read, but the rows are assigned together and announced once.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(rows.rows(),
              (std::map<fs::path, RecentProject>{{present.root(), RecentProject::placeholder(present.root())},
                                                 {gone, RecentProject::missing(gone)}}));

    // The same again tells nobody; a folder whose file went since it was read turns missing.
    rows.load({present.root(), gone});
    // The load is reported as finished, but equal rows bring no second change signal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 2; }));
    EXPECT_EQ(changed.count(), 1);
    // This reader says the folder exists whatever the disk holds, so the missing row at the end
    // can only come from a separate check of the project file.
    rows.load({present.root()}, [](const fs::path& f) {
        return RecentProject{f, true, {}, Standing::captured(2, later), 1};
    });
    fs::remove(present.root() / "project.json");
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() == 3; }));
    EXPECT_EQ(rows.row(present.root()), RecentProject::missing(present.root()));
}

TEST(RecentRows, CanOpenTurnsAGoneFolderMissing) {
    FixtureProject folder;
    folder.write(projectWith({}));
    RecentRows rows;
    EXPECT_TRUE(rows.canOpen(folder.root()));
    EXPECT_EQ(rows.row(folder.root()), RecentProject::placeholder(folder.root()));
    fs::remove(folder.root() / "project.json");
    // Set up after the first canOpen, so it counts only the signal for the row that turns missing.
    QSignalSpy changed(&rows, &RecentRows::rowsChanged);
    EXPECT_FALSE(rows.canOpen(folder.root()));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(rows.row(folder.root()).exists);
}

TEST(FanCards, OneToFourPictures) {
    struct Case {
        int pictures;
        std::vector<FanCard> expected;
    };
    // The spread passed in is 12 and 78. Three cards use it in full, from -12 and -78 through zero
    // to 12 and 78. Two cards use half, 6 and 39, on either side with none in the middle. A fourth
    // picture adds no card.
    const std::vector<Case> cases{
        {0, {}},
        {1, {{0, 0, 0, true}}},
        {2, {{0, -6, -39, false}, {1, 6, 39, false}}},
        {3, {{0, -12, -78, false}, {1, 0, 0, true}, {2, 12, 78, false}}},
        {4, {{0, -12, -78, false}, {1, 0, 0, true}, {2, 12, 78, false}}},
    };
    for (const Case& c : cases) EXPECT_EQ(FanCards::of(c.pictures, 12, 78), c.expected) << c.pictures;
    // Twice the length given: 274 becomes 548.
    EXPECT_EQ(FanCards::maxPixels(274), 548);
    EXPECT_EQ(FanCards::maxPixels(96), 192);
}

TEST(StartModel, PersonalRecentsLeaveOutTheInstalledSample) {
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const fs::path sample = root / "Sample Project";
    fs::create_directories(sample);
    fs::create_directory_symlink(sample, root / "link");
    // The last three entries all lead to the sample: directly, through a link and through a parent
    // step. The folder named other is not created, so the comparison must resolve a path with a
    // part that does not exist.
    const std::vector<fs::path> recents{root / "mine", sample, root / "link", root / "other/../Sample Project"};
    EXPECT_EQ(StartModel::personalRecents(recents, true, sample), std::vector<fs::path>{root / "mine"});
    // With the flag false the list comes back whole and in order, sample included.
    EXPECT_EQ(StartModel::personalRecents(recents, false, sample), recents);
    EXPECT_EQ(StartModel::personalRecents({sample}, true, sample), std::vector<fs::path>{});
}

}  // namespace
}  // namespace veltrix::ui::testing::welcome
