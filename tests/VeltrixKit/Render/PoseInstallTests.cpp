#include "PoseImportFixture.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Render/Poses/Pose.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace veltrix::rendertest {
namespace {

struct Installed : ImportFixture {
    PoseScan scan;
    Installed() { scan = importer().scan({picture(root / "in" / "phone.png")}, false); }
    const PoseCandidate& candidate() const { return scan.candidates.at(0); }
    std::vector<std::string> hidden() const {
        std::vector<std::string> out;
        for (const std::string& name : entries(poses)) {
            if (name.front() == '.') out.push_back(name);
        }
        return out;
    }
};

TEST(PoseInstall, InstallsAndRefusesATakenName) {
    Installed f;
    EXPECT_EQ(f.importer().install(f.candidate(), std::nullopt, std::nullopt, false), "phone");
    EXPECT_EQ(ImportFixture::entries(f.poses / "phone"), (std::vector<std::string>{"body.png", "pose.json"}));
    EXPECT_TRUE(f.hidden().empty());
    EXPECT_EQ(failureOf([&] { f.importer().install(f.candidate(), std::nullopt, std::nullopt, false); }),
              "There's already a pose called phone.");
    EXPECT_EQ(failureOf([&] { f.importer().install(f.candidate(), std::string("a b"), std::nullopt, false); }),
              "\"a b\" can't be a pose's name: use letters, digits, - and _.");
}

// Two imports of one name at once: the one that moves in second finds the
// name taken, and says so rather than the rename's failure.
TEST(PoseInstall, AnotherImportOfTheSameNameFirstIsATakenName) {
    Installed f;
    PoseImporter importer = f.importer();
    importer.move = [&](const fs::path& from, const fs::path& to) {
        put(to / "pose.json", "{}");  // the other import's pose, moved in meanwhile
        PoseImporter::renameEntry(from, to);
    };
    EXPECT_EQ(failureOf([&] { importer.install(f.candidate(), std::nullopt, std::nullopt, false); }),
              "There's already a pose called phone.");
    EXPECT_TRUE(f.hidden().empty());
    EXPECT_EQ(ImportFixture::entries(f.poses / "phone"), std::vector<std::string>{"pose.json"});
}

// The old pose goes to the Trash under its own name, with the info file that
// says where it was, as a file manager shows and restores it; a second one
// of that name gets a name of its own there.
TEST(PoseInstall, ReplacingSendsTheOldPoseToTheTrashUnderItsName) {
    Installed f;
    f.importer().install(f.candidate(), std::nullopt, std::nullopt, false);
    const fs::path info = f.trash().parent_path() / "info";
    for (const std::string version : {"old", "older"}) {
        put(f.poses / "phone" / "marker", version);
        EXPECT_EQ(f.importer().install(f.candidate(), std::nullopt, std::nullopt, true), "phone");
    }
    EXPECT_FALSE(fs::exists(f.poses / "phone" / "marker"));
    EXPECT_TRUE(f.hidden().empty());
    EXPECT_EQ(ImportFixture::entries(f.trash()), (std::vector<std::string>{"phone", "phone 2"}));
    EXPECT_EQ(bytes(f.trash() / "phone" / "marker"), "old");
    EXPECT_EQ(bytes(f.trash() / "phone 2" / "marker"), "older");
    EXPECT_EQ(ImportFixture::entries(info), (std::vector<std::string>{"phone 2.trashinfo", "phone.trashinfo"}));
    const std::string text = bytes(info / "phone.trashinfo").toStdString();
    const std::string path =
        QByteArray::fromStdString((f.poses / "phone").string()).toPercentEncoding("/").toStdString();
    EXPECT_EQ(text.rfind("[Trash Info]\nPath=" + path + "\nDeletionDate=", 0), 0u) << text;
    EXPECT_EQ(text.size(), std::string("[Trash Info]\nPath=\nDeletionDate=2026-01-02T03:04:05\n").size() + path.size())
        << text;

    // What a killed replace left beside the new pose goes the same way.
    put(f.poses / ".replaced.phone.999999999-0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0" / "marker", "left");
    PoseImporter::recoverInterrupted(f.poses, 0);
    EXPECT_TRUE(f.hidden().empty());
    EXPECT_EQ(bytes(f.trash() / "phone 3" / "marker"), "left");
    EXPECT_TRUE(fs::exists(info / "phone 3.trashinfo"));
}

// Replacing takes only a pose's place: a folder of something else (a set's
// captures put there by its output) or a link stays, and the Trash gets nothing.
TEST(PoseInstall, ReplacingRefusesWhatIsNotAPose) {
    Installed f;
    put(f.poses / "phone" / "light" / "01-home.png", "capture");
    fs::create_directories(f.root / "elsewhere");
    fs::create_directory_symlink(f.root / "elsewhere", f.poses / "tablet");
    for (const std::string name : {"phone", "tablet"}) {
        EXPECT_EQ(failureOf([&] { f.importer().install(f.candidate(), name, std::nullopt, true); }),
                  "There's already a folder called " + name + " in " + f.poses.string() +
                      " that isn't a pose, so it isn't replaced; give the new pose another name.");
    }
    EXPECT_EQ(bytes(f.poses / "phone" / "light" / "01-home.png"), "capture");
    EXPECT_TRUE(fs::is_symlink(f.poses / "tablet"));
    EXPECT_FALSE(fs::exists(f.trash()));
    EXPECT_TRUE(f.hidden().empty());
}

TEST(PoseInstall, CorrectedCornersMakeAFreshPose) {
    Installed f;
    const Points corners{{10, 10}, {50, 10}, {50, 90}, {10, 90}};
    EXPECT_EQ(f.importer().install(f.candidate(), std::string("fixed"), corners, false), "fixed");
    const Pose pose = Pose::load(f.poses / "fixed");
    EXPECT_NEAR(pose.corners[0].x(), 9, 1e-9);
    EXPECT_NEAR(pose.corners[2].y(), 91, 1e-9);
    const double far = 1e308;  // finite, but the area they enclose is not
    for (const Points& bad :
         {Points{{0, 0}, {5, 5}, {10, 10}, {2, 2}}, Points{{0, 0}, {10, 0}, {10, 10}},
          Points{{-far, 0}, {far, 0}, {far, far}, {-far, far}}, Points{{0, 0}, {NAN, 0}, {50, 90}, {10, 90}}}) {
        EXPECT_EQ(failureOf([&] { f.importer().install(f.candidate(), std::string("bad"), bad, false); }),
                  "Those corners don't make a screen.");
    }
    EXPECT_FALSE(fs::exists(f.poses / "bad"));
}

TEST(PoseInstall, AFailedMoveKeepsTheOldPoseOrNamesWhereItIs) {
    // Moves: the old pose aside, the new one in, and the old one back.
    for (const std::vector<int>& failing : {std::vector<int>{1}, std::vector<int>{2}, std::vector<int>{2, 3}}) {
        SCOPED_TRACE(failing.size() == 2 ? 3 : failing[0]);
        Installed f;
        f.importer().install(f.candidate(), std::nullopt, std::nullopt, false);
        put(f.poses / "phone" / "marker", "old");
        PoseImporter importer = f.importer();
        int moves = 0;
        importer.move = [&](const fs::path& from, const fs::path& to) {
            if (std::find(failing.begin(), failing.end(), ++moves) != failing.end()) {
                throw fs::filesystem_error("injected", from, std::make_error_code(std::errc::io_error));
            }
            fs::rename(from, to);
        };
        const std::string failure =
            failureOf([&] { importer.install(f.candidate(), std::nullopt, std::nullopt, true); });
        if (failing == std::vector<int>{1}) {
            // Moving the old pose aside failed: nothing changed.
            EXPECT_NE(failure.find("injected"), std::string::npos);
            EXPECT_EQ(bytes(f.poses / "phone" / "marker"), "old");
            EXPECT_TRUE(f.hidden().empty());
        } else if (failing == std::vector<int>{2}) {
            // The new pose couldn't go in: the old one went back.
            EXPECT_NE(failure.find("injected"), std::string::npos);
            EXPECT_EQ(bytes(f.poses / "phone" / "marker"), "old");
            EXPECT_TRUE(f.hidden().empty());
        } else {
            // Neither could the old one go back: the sentence names where it is.
            const auto hidden = f.hidden();
            ASSERT_EQ(hidden.size(), 1u);
            EXPECT_EQ(failure, "The new pose couldn't go in, and the old phone couldn't go back: it's in " +
                                   (f.poses / hidden[0]).string() + ".");
            EXPECT_EQ(bytes(f.poses / hidden[0] / "marker"), "old");
            PoseImporter::recoverInterrupted(f.poses, 0);
            EXPECT_EQ(bytes(f.poses / "phone" / "marker"), "old");
        }
    }
}

// A Trash that can't take the old pose: the old one goes back and the import
// is refused; where even that fails, the sentence says where the old one is.
TEST(PoseInstall, AnOldPoseTheTrashCantTakeIsNeverHidden) {
    for (const bool putBackFails : {false, true}) {
        SCOPED_TRACE(putBackFails);
        Installed f;
        f.importer().install(f.candidate(), std::nullopt, std::nullopt, false);
        put(f.poses / "phone" / "marker", "old");
        // A file where the Trash's folder goes: the real Trash refuses it.
        put(f.root / "data" / "Trash", "not a folder");
        PoseImporter importer = f.importer();
        int moves = 0;
        // Moves: the old pose aside, the new one in, the new one out again, the old one back.
        importer.move = [&](const fs::path& from, const fs::path& to) {
            if (putBackFails && ++moves == 3)
                throw fs::filesystem_error("injected", from, std::make_error_code(std::errc::io_error));
            fs::rename(from, to);
        };
        const std::string failure =
            failureOf([&] { importer.install(f.candidate(), std::nullopt, std::nullopt, true); });
        const std::string why =
            "The old phone couldn't go to the Trash (" + (f.root / "data" / "Trash").string() + ": permission denied)";
        if (!putBackFails) {
            EXPECT_EQ(failure, why + ", so it wasn't replaced; remove it from " + f.poses.string() +
                                   " yourself, or import the new one under another name.");
            EXPECT_EQ(bytes(f.poses / "phone" / "marker"), "old");
            EXPECT_TRUE(f.hidden().empty());
        } else {
            const auto hidden = f.hidden();
            ASSERT_EQ(hidden.size(), 1u);
            EXPECT_EQ(failure, why + ", so it's in " + (f.poses / hidden[0]).string() + ".");
            EXPECT_EQ(bytes(f.poses / hidden[0] / "marker"), "old");
            EXPECT_FALSE(fs::exists(f.poses / "phone" / "marker"));
        }
    }
}

TEST(PoseRecovery, OwnersAndAges) {
    const std::string self = std::to_string(::getpid());
    const std::string uuid = freshUUID();
    EXPECT_EQ(PoseImporter::ownerIsRunning(".import-" + self + "-" + uuid), true);
    EXPECT_EQ(PoseImporter::ownerIsRunning(".replaced.phone." + self + "-" + uuid), true);
    EXPECT_EQ(PoseImporter::ownerIsRunning(".import-999999999-" + uuid), false);
    for (const std::string& tag : {"0-" + uuid, "-5-" + uuid, "x-" + uuid, self + "-nope", self}) {
        EXPECT_EQ(PoseImporter::ownerIsRunning(".import-" + tag), std::nullopt) << tag;
    }

    ImportFixture f;
    const std::string dead = ".import-999999999-" + freshUUID();
    const std::string mine = ".import-" + PoseImporter::leftoverTag();
    const std::string asideRestored = ".replaced.gone." + PoseImporter::leftoverTag();
    const std::string asideDone = ".replaced.phone.999999999-" + freshUUID();
    const std::string refused = ".replaced.a b.999999999-" + freshUUID();
    const std::string dotted = ".replaced..hidden.999999999-" + freshUUID();
    for (const std::string& name :
         {dead, mine, asideRestored, asideDone, refused, dotted, std::string(".importx"), std::string("ordinary")}) {
        fs::create_directories(f.poses / name);
    }
    f.poseFolder(f.poses / "phone");
    std::vector<std::string> discarded;
    auto discard = [&](const fs::path& p) { discarded.push_back(p.filename().string()); };

    PoseImporter::recoverInterrupted(f.poses, 300, discard);
    EXPECT_FALSE(fs::exists(f.poses / dead));
    EXPECT_TRUE(fs::exists(f.poses / mine));           // young, and its owner runs
    EXPECT_TRUE(fs::exists(f.poses / asideRestored));  // likewise
    EXPECT_EQ(discarded, (std::vector<std::string>{asideDone}));

    // The attribute date can't be set back, so an age of 0 stands for "old enough".
    PoseImporter::recoverInterrupted(f.poses, 0, discard);
    EXPECT_FALSE(fs::exists(f.poses / mine));
    EXPECT_FALSE(fs::exists(f.poses / asideRestored));
    EXPECT_TRUE(fs::exists(f.poses / "gone"));  // put back under its name
    for (const std::string& untouched : {refused, dotted, std::string(".importx"), std::string("ordinary")}) {
        EXPECT_TRUE(fs::exists(f.poses / untouched)) << untouched;
    }
}

}  // namespace
}  // namespace veltrix::rendertest
