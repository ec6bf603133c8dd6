// The store's template list, poses and export folders over a folder of the
// test's own, and the save's answers before it touches anything.

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixUI/ProjectStore/PosesStore.h"
#include "tests/VeltrixUI/ProjectStore/FailingFiles.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QSignalSpy>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

// Each test lays out templates, poses or export folders on disk, opens a ProjectStore over them
// and compares the store's answers with those files. Edits change only the store's working list,
// so the tests read isDirty, the undo manager and the files themselves to tell a pending change
// from a saved one. Templates here differ mostly in sourceSet, so comparing contents shows which
// one was read. The last tests call save and check what is left on disk after a refusal, a failure
// halfway and a success.
Template sourced(const std::string& set) {
    Template t;
    t.sourceSet = set;
    return t;
}

class ProjectStoreTemplates : public StoreFolder {
protected:
    void writeTemplate(const std::string& name, const Template& content) {
        writeFile("templates/" + name + ".json", content.encoded().toStdString());
    }
    // Attaches the undo manager after the store is opened, so an undo in a test takes back that
    // test's own edit.
    std::unique_ptr<ProjectStore> opened() {
        auto store = open();
        store->setUndoManager(&undo);
        return store;
    }
    // Outlives the stores that hold its address: they are locals of a test body, and those go
    // before the fixture's members.
    UndoManager undo;
};

// Keeps the order of templates() and sorts nothing, so comparing the result checks the store's
// order too.
std::vector<std::string> names(const ProjectStore& store) {
    std::vector<std::string> out;
    for (const auto& file : store.templates()) out.push_back(file.name);
    return out;
}

TEST_F(ProjectStoreTemplates, NamesMatchExactlyAndANewTemplateWaitsForTheSave) {
    // Home.json and home.json are two files only on a disk that tells case apart; elsewhere the
    // second write would replace the first.
    writeTemplate("Home", sourced("a"));
    writeTemplate("home", sourced("b"));
    auto store = opened();
    // The order is by character code: H (72) comes before h (104), and Away goes ahead of both
    // further down.
    EXPECT_EQ(names(*store), (std::vector<std::string>{"Home", "home"}));
    EXPECT_EQ(store->templateNamed("home")->url, folder() / "templates/home.json");
    EXPECT_EQ(store->templateContent("home"), sourced("b"));
    EXPECT_FALSE(store->isDirty());

    store->addTemplate("Away", sourced("c"));
    const auto added = *store->templateNamed("Away");
    EXPECT_TRUE(added.isNew);
    EXPECT_EQ(added.url, folder() / "templates/Away.json");
    EXPECT_EQ(names(*store), (std::vector<std::string>{"Away", "Home", "home"}));
    EXPECT_EQ(store->templateContent("Away"), sourced("c"));
    EXPECT_TRUE(store->isDirty());
    // One undo takes back the entry and the unsaved mark together.
    undo.undo();
    EXPECT_FALSE(store->templateNamed("Away"));
    EXPECT_FALSE(store->isDirty());
}

TEST_F(ProjectStoreTemplates, ARenameKeepsTheOldFileUntilTheSaveAndADeleteIsUnsaved) {
    writeTemplate("listing", sourced("a"));
    auto store = opened();
    auto entries = store->templateEntries();
    // Only the name changes. The entry keeps its id, which still leads to listing.json under the
    // new name.
    entries[0].name = "shelf";
    store->setTemplateEntries(entries);
    EXPECT_EQ(store->templateNamed("shelf")->url, folder() / "templates/listing.json");
    EXPECT_TRUE(store->isDirty());
    EXPECT_TRUE(store->templateFilesMove());
    // Two edits have been made by now, yet the store is unchanged again: what counts is the
    // difference from the disk, not the number of edits.
    entries[0].name = "listing";
    store->setTemplateEntries(entries);
    EXPECT_FALSE(store->isDirty());

    // An empty list deletes each template, and a deletion counts as moving files just as a rename
    // does.
    store->setTemplateEntries({});
    EXPECT_TRUE(store->isDirty());
    EXPECT_TRUE(store->templateFilesMove());
}

TEST_F(ProjectStoreTemplates, ContentComesFromTheOpenEditorThenTheSeedThenTheFile) {
    writeTemplate("listing", sourced("a"));
    writeFile("templates/broken.json", "{ not json");
    auto store = opened();
    const QUuid listing = store->templateNamed("listing")->id;
    // Answers for one id only. With nullopt the store goes on to its next source, so broken is
    // looked up in its file.
    store->openTemplateContent = [&](const QUuid& id) {
        return id == listing ? std::optional<Template>(sourced("edited")) : std::nullopt;
    };
    EXPECT_EQ(store->templateContent("listing"), sourced("edited"));
    // A file that can't be decoded gives the same empty answer as a name that isn't listed;
    // neither throws.
    EXPECT_EQ(store->templateContent("broken"), std::nullopt);
    EXPECT_EQ(store->templateContent("missing"), std::nullopt);
}

TEST_F(ProjectStoreTemplates, TheListingIsTheFirstSavedTemplateThatFitsTheSet) {
    // First by name, but its frame and order name "nowhere", so it doesn't fit set a and has to be
    // passed over.
    Template wrongFrame = sourced("a");
    wrongFrame.frames["nowhere"] = FrameStyle{};
    wrongFrame.order = std::vector<std::string>{"nowhere"};
    writeTemplate("a-first", wrongFrame);
    writeTemplate("b-second", sourced("a"));
    auto store = opened();
    // Sorts before both files and has the content of b-second, so being unsaved is all that keeps
    // it from being chosen.
    store->addTemplate("0-unsaved", sourced("a"));
    EXPECT_EQ(store->listing("a"), "b-second");
    EXPECT_EQ(store->listing("no-such-set"), std::nullopt);
}

TEST_F(ProjectStoreTemplates, TheFolderScanKeepsVisibleEntriesByName) {
    writeFile("x/x.json", "{}");
    writeFile("x/y.JSON", "{}");
    writeFile("x/.z.json", "{}");
    fs::create_directories(folder() / "x/w.json");
    // The folder w.json is kept because scan doesn't ask what kind an entry is. y.JSON falls out
    // on the case of its extension and .z.json on its leading dot.
    EXPECT_EQ(ProjectStore::scan(folder() / "x", std::string("json")),
              (std::vector<fs::path>{folder() / "x/w.json", folder() / "x/x.json"}));
    // A missing folder is an empty list, not an error.
    EXPECT_TRUE(ProjectStore::scan(folder() / "missing", std::nullopt).empty());

    fs::create_directories(folder() / "exports/B");
    fs::create_directories(folder() / "exports/a");
    fs::create_directories(folder() / "exports/.d");
    writeFile("exports/c.txt", "");
    auto store = opened();
    // Unlike scan above, this takes folders only, so c.txt is left out. B (66) sorts before a
    // (97).
    EXPECT_EQ(store->exportFolders(), (std::vector<std::string>{"B", "a"}));
}

TEST_F(ProjectStoreTemplates, APoseNameIsListedOnceAndChangesInPlaceAreNoticed) {
    QTemporaryDir library;
    const fs::path libraryFolder = library.path().toStdString();
    writeFile("poses/Phone/pose.json", "{}");
    writeFile("poses/Phone/body.png", "one");
    fs::create_directories(libraryFolder / "phone");
    std::ofstream(libraryFolder / "phone/pose.json") << "{}";
    fs::create_directories(libraryFolder / "tablet");
    std::ofstream(libraryFolder / "tablet/pose.json") << "{}";
    auto store = opened();
    store->poseLibraryFolder = libraryFolder;
    // The library folder is set after the store was opened, so its poses are listed only once this
    // has run.
    store->rescanPoses();
    // Pose names are compared without case, unlike template names: the project's Phone hides the
    // library's phone, which leaves tablet alone in the library's list.
    EXPECT_EQ(store->poses(), (std::vector<std::string>{"Phone"}));
    EXPECT_EQ(store->libraryPoses(), (std::vector<std::string>{"tablet"}));
    EXPECT_EQ(store->poseSource("PHONE"), PoseLibrary::Source::project);
    EXPECT_EQ(store->poseSource("Tablet"), PoseLibrary::Source::library);
    EXPECT_EQ(store->poseSource("nothing"), std::nullopt);

    QSignalSpy poses(&posesOf(*store).events(), &PosesEvents::posesChanged);
    QSignalSpy library2(&posesOf(*store).events(), &PosesEvents::libraryPosesChanged);
    EXPECT_FALSE(store->rescanPoses());
    EXPECT_EQ(poses.count() + library2.count(), 0);

    // The new picture has 15 bytes where the old one had 3, so the file differs in size and not
    // just in its time.
    fs::remove(folder() / "poses/Phone/body.png");
    writeFile("poses/Phone/body.png", "another picture");
    // The return value tells of changed files, the signal of a changed list of names. Here the
    // names stay the same, so the answer is true and posesChanged stays silent.
    EXPECT_TRUE(store->rescanPoses());
    EXPECT_EQ(poses.count(), 0);
}

// A project without poses of its own, as the sample is: New Template frames
// each set's first device with the built-in pose of its screen size.
TEST_F(ProjectStoreTemplates, ANewTemplateTakesTheBuiltInPoseOfTheFirstDevicesScreen) {
    Project p = sampleProject();
    p.devices["phone"].expectedSize = PixelSize{1320, 2868};
    p.devices["tablet"] = DeviceSlot{.simulator = "iPad", .expectedSize = PixelSize{2064, 2752}};
    // The tablet is put first, so b has to get the tablet's pose although it holds the phone as
    // well.
    p.sets["b"].devices = {"tablet", "phone"};
    write(p);
    auto store = opened();
    // Nothing has been written there yet, so the first two answers can come only from the built-in
    // poses.
    store->poseLibraryFolder = folder() / "library";
    store->rescanPoses();
    ASSERT_TRUE(store->poses().empty());
    ASSERT_FALSE(store->builtInPoses().empty()) << "the program's own poses";
    EXPECT_EQ(store->newTemplate("a").defaults.device, DeviceStyle{.pose = "iphone-6.9"});
    EXPECT_EQ(store->newTemplate("b").defaults.device, DeviceStyle{.pose = "ipad-13"});

    // One of the user's library, of that size, comes before it.
    writeFile("library/my-phone/pose.json",
              R"({"schemaVersion": 1, "scale": 3, "flat": {"screen": [440, 956], "cornerRadius": 50}})");
    // A flat screen of 440 by 956 at scale 3 is 1320 by 2868 pixels, the phone's expected size.
    // Now my-phone and iphone-6.9 both fit, and the order of the candidates decides.
    store->rescanPoses();
    EXPECT_EQ(store->newTemplate("a").defaults.device, DeviceStyle{.pose = "my-phone"});
    const auto candidates = store->poseCandidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front(), (PoseScreen::Candidate{"my-phone", folder() / "library/my-phone"}));
}

TEST_F(ProjectStoreTemplates, ASaveWithNothingLoadedOrAnInvalidProjectWritesNothing) {
    fs::remove(folder() / "project.json");
    writeTemplate("listing", sourced("a"));
    auto unloaded = opened();
    // Asks for a deletion, so a save that went ahead would visibly remove listing.json.
    unloaded->setTemplateEntries({});
    // With no project loaded, save answers with an empty result instead of throwing.
    EXPECT_EQ(unloaded->save({}), ProjectStore::SavedTemplates{});
    EXPECT_TRUE(fs::exists(folder() / "templates/listing.json"));

    write(sampleProject());
    auto store = opened();
    Project invalid = *store->project();
    // A set without locales is invalid, which makes the save throw before it deletes the template
    // or writes project.json.
    invalid.sets["a"].locales.clear();
    store->setProject(invalid);
    store->setTemplateEntries({});
    EXPECT_THROW(store->save({}), VeltrixError);
    EXPECT_TRUE(fs::exists(folder() / "templates/listing.json"));
    EXPECT_EQ(ProjectBundle::load(folder().string()).project, sampleProject());
}

// A library pose that a template uses is copied into the project by the
// save; a failure at the last step, project.json, takes the copy away again.
TEST_F(ProjectStoreTemplates, ALibraryPoseIsCopiedWithTheSaveAndGoesWithItsRollBack) {
    QTemporaryDir library;
    const fs::path libraryFolder = library.path().toStdString();
    fs::create_directories(libraryFolder / "lib-small");
    std::ofstream(libraryFolder / "lib-small/pose.json") << R"({"schemaVersion": 1, "scale": 1,
      "flat": {"screen": [30, 60], "cornerRadius": 4, "bezel": 3, "rim": 1, "island": [10, 3, 2]}})";
    writeTemplate("listing",
                  Template::decoded(R"({"schemaVersion": 1, "defaults": {"device": {"pose": "lib-small"}}})"));
    auto store = opened();
    store->poseLibraryFolder = libraryFolder;
    store->rescanPoses();
    ASSERT_EQ(store->libraryPoses(), (std::vector<std::string>{"lib-small"}));
    auto files = std::make_shared<savetests::FailingFiles>();
    files->failWriting = folder() / "project.json";
    // The test keeps its own pointer to these files, so it can lift the failure later without a
    // new store.
    store->saveFiles = files;
    Project edited = *store->project();
    // Gives the save a change to write to project.json, the write that is set to fail.
    edited.sets["a"].locales.push_back("de-DE");
    store->setProject(edited);

    EXPECT_THROW(store->save({}), RecordFileError);
    // The whole poses folder is gone, not just lib-small in it: the roll back also removes the
    // parent made for the copy.
    EXPECT_FALSE(fs::exists(folder() / "poses"));
    EXPECT_EQ(ProjectBundle::load(folder().string()).project, sampleProject());
    // The edit survives the failed save, so the same store can simply save again.
    EXPECT_TRUE(store->isDirty());

    files->failWriting.clear();
    store->save({});
    EXPECT_TRUE(fs::exists(folder() / "poses/lib-small/pose.json"));
    // Once copied, the pose belongs to the project and leaves the library's list, as a name is
    // listed once.
    EXPECT_EQ(store->poses(), (std::vector<std::string>{"lib-small"}));
    EXPECT_TRUE(store->libraryPoses().empty());
    EXPECT_FALSE(store->isDirty());
}

}  // namespace
}  // namespace veltrix::ui::testing
