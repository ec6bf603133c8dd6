// The window's side of an import: when one may start, what a drop keeps, and
// how its end closes the sheet, tells other windows and leaves the result.

#include "VeltrixUI/PoseImport/PoseImportModel.h"
#include "VeltrixUI/PoseImport/PoseLibraryNotice.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/PoseImport/FakePoseEngine.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include <QSignalSpy>

namespace veltrix::ui::testing {
namespace {
namespace fs = std::filesystem;

// Runs the window's model over a fake importer. The files under drop/ stand for what a user may
// drag in: a text file, an archive and a folder with a picture.
class PoseImportCommandsTest : public WindowFixtureOf<ProjectWindowModel> {
protected:
    PoseImportCommandsTest() {
        // Each import asks for an engine anew, so `engine` is the one of the latest import. It
        // must be set before an import starts.
        model->poseImportEngine = [this] { return engine = std::make_shared<FakePoseEngine>(); };
        writeFile("drop/notes.txt", "no");
        writeFile("drop/Frames.zip", "zip");
        writeFile("drop/frames/phone.png", "png");
    }
    // Null without a sheet or under a sheet of another kind. The model belongs to the sheet's
    // request, so the pointer must not be kept once the sheet closes.
    PoseImportModel* import() const {
        const auto& sheet = store->sheet();
        const auto* request = sheet ? std::get_if<ProjectSheet::ImportPoses>(&sheet->sheet) : nullptr;
        return request ? request->model.get() : nullptr;
    }
    fs::path drop(const std::string& name) const { return folder() / "drop" / name; }

    veltrix::testing::InspectorDefaults defaults;
    std::shared_ptr<FakePoseEngine> engine;
};

TEST_F(PoseImportCommandsTest, AnImportStartsOnlyWithAProjectNoSheetAndNoResultWaiting) {
    EXPECT_TRUE(model->canImportPose());
    model->importPose();
    EXPECT_TRUE(model->poseImport().choosing);
    EXPECT_TRUE(model->canImportPose()) << "the open panel does not matter";
    model->setPoseImport({});

    model->setSheet(ProjectSheet{ProjectSheet::Export{}});
    EXPECT_FALSE(model->canImportPose());
    // The refused call must also leave the Export sheet as it was, not replace it.
    model->importPoses({drop("Frames.zip")}, true);
    EXPECT_TRUE(std::holds_alternative<ProjectSheet::Export>(store->sheet()->sheet)) << "refused under another sheet";
    model->setSheet(std::nullopt);

    // A result that nobody has dismissed blocks the next import just as a sheet does, since a new
    // end would take its place.
    model->setPoseImport({.choosing = false, .question = PoseImportFlow::Done{{"a"}, PoseDestination::project}});
    EXPECT_FALSE(model->canImportPose());
    model->importPoses({drop("Frames.zip")}, true);
    EXPECT_FALSE(import()) << "refused while the result waits";
    model->dismissPoseImportResult();
    EXPECT_TRUE(model->canImportPose());
}

TEST_F(PoseImportCommandsTest, ADropKeepsWhatMayHoldPoses) {
    struct Case {
        std::vector<fs::path> dropped;
        bool isDrop;
        std::vector<fs::path> sources;
    };
    // The filter works for drops alone: with isDrop false even notes.txt goes to the scan, which
    // can then say why it was skipped. In a drop the archive and the folder with a picture stay,
    // while the text file and folder() go.
    const std::vector<Case> cases{
        {{drop("Frames.zip"), drop("notes.txt")}, true, {drop("Frames.zip")}},
        {{drop("notes.txt"), folder()}, true, {}},
        {{drop("notes.txt"), drop("frames")}, true, {drop("frames")}},
        {{drop("notes.txt")}, false, {drop("notes.txt")}},
    };
    for (const Case& c : cases) {
        // The sheet of the case before would refuse this import.
        model->setSheet(std::nullopt);
        model->importPoses(c.dropped, c.isDrop);
        // A drop with nothing left to scan opens no sheet at all.
        if (c.sources.empty()) {
            EXPECT_FALSE(import());
            continue;
        }
        ASSERT_TRUE(import());
        EXPECT_EQ(import()->sources(), c.sources);
        EXPECT_EQ(engine->scanned, c.sources) << "the scan started";
    }
    EXPECT_EQ(mayHoldPoses({drop("notes.txt"), drop("Frames.zip"), drop("frames")}),
              (std::vector<fs::path>{drop("Frames.zip"), drop("frames")}));
}

TEST_F(PoseImportCommandsTest, TheEndClosesTheSheetTellsTheLibraryAndLeavesTheResult) {
    // The notice is one shared object, so the spy is set up first and counts just what this test
    // causes.
    QSignalSpy notices(&PoseLibraryNotice::shared(), &PoseLibraryNotice::changed);
    model->importPoses({drop("Frames.zip")}, false);
    ASSERT_TRUE(import());
    EXPECT_EQ(import()->folder(PoseDestination::library), store->poseLibraryFolder);
    EXPECT_EQ(import()->folder(PoseDestination::project), store->folder() / "poses");
    import()->setDestination(PoseDestination::library);
    // From here the test plays the importer: the scan gives two rows, importChosen starts the
    // first install, and each succeed lets the model go on.
    engine->scanDone(scanOf({frameCandidate("1", "a"), frameCandidate("2", "b")}));
    import()->importChosen(false);
    engine->succeed("a");
    engine->succeed("b");
    // The last install closed the sheet, so import() is null again. Two poses make one notice,
    // because it is sent at the end and not for each pose.
    EXPECT_FALSE(store->sheet());
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(model->poseImport().question,
              (PoseImportFlow::Question{PoseImportFlow::Done{{"a", "b"}, PoseDestination::library}}));
    model->dismissPoseImportResult();
    EXPECT_FALSE(model->poseImport().question);

    // Into the project, or cancelled before anything went in: no notice.
    model->importPoses({drop("Frames.zip")}, false);
    import()->setDestination(PoseDestination::project);
    engine->scanDone(scanOf({frameCandidate("1", "ipad")}));
    import()->importChosen(false);
    engine->succeed("ipad");
    // Still the one from the library import: a pose in the project's own folder is of no use to
    // other windows.
    EXPECT_EQ(notices.count(), 1);
    EXPECT_EQ(model->poseImport().question,
              (PoseImportFlow::Question{PoseImportFlow::Done{{"ipad"}, PoseDestination::project}}));
    model->dismissPoseImportResult();
    model->importPoses({drop("Frames.zip")}, false);
    import()->cancel();
    EXPECT_FALSE(store->sheet());
    // Cancelled during the scan, so the end comes with no names and leaves no result to dismiss.
    EXPECT_FALSE(model->poseImport().question) << "nothing went in: no alert";
}

}  // namespace
}  // namespace veltrix::ui::testing
