// The journalled save and revert on copies of the captured sample.

#include "SavedSample.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <QTest>

namespace veltrix::savetests {
namespace {

using renamefixtures::contents;
using renamefixtures::files;
using renamefixtures::put;
using ui::EditableKind;

Template sourced(const std::string& set) {
    Template t;
    t.sourceSet = set;
    return t;
}

// Every kind of change a save carries out: set and frame renames, a state
// copy, a new, a deleted and a case-only renamed template.
void makeEdits(ui::ProjectStore& store) {
    ASSERT_EQ(store.rename(EditableKind::set, "app-store", "store"), std::nullopt);
    ASSERT_EQ(store.renameFrame("today", "home", "store"), std::nullopt);
    ASSERT_EQ(store.duplicate(EditableKind::state, "cart"), "cart-copy");
    store.addTemplate("fresh", sourced("store"));
    store.deleteItem(EditableKind::templateFile, "alt");
    ASSERT_EQ(store.rename(EditableKind::templateFile, "listing", "Listing"), std::nullopt);
}

std::vector<std::string> pictures(const fs::path& set) {
    std::vector<std::string> out;
    for (const auto& [path, bytes] : files(set))
        if (path.ends_with(".png")) out.push_back(fs::path(path).filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// What a failed save must leave as it was.
struct StoreState {
    std::optional<Project> saved;
    ui::Working working;
    ui::DiskNames disk;
    ui::IdMap<fs::path> templateDisk;
    std::vector<ui::TemplateEntry> entries;
    PendingRenames shown;
    explicit StoreState(const ui::ProjectStore& s)
        : saved(s.saved()->project),
          working(s.working()),
          disk(s.disk()),
          templateDisk(s.templateDisk()),
          entries(s.templateEntries()),
          shown(s.shownRenames()) {}
    bool operator==(const StoreState&) const = default;
};

}  // namespace

TEST_F(SavedSample, SaveCarriesOutEveryEdit) {
    const fs::path folder = copy();
    OpenStore s(folder);
    ASSERT_FALSE(s->loadError()) << *s->loadError();
    QPointer<ui::RunController> before = &s->runController("app-store");
    ASSERT_TRUE(QTest::qWaitFor([&] { return before->standing().counts.captured == 6; }, 5000));
    const std::vector<std::string> oldPictures = pictures(folder / "captures/app-store");
    const QByteArray listing = contents(folder / "templates/listing.json");
    makeEdits(*s.store);
    const std::string copyPath = s->project()->states.at("cart-copy").path;
    const QUuid fresh = s->templateNamed("fresh")->id;
    ASSERT_TRUE(s->isDirty());
    EXPECT_TRUE(s->templateFilesMove());

    const auto result = s->save({});

    // Captures under the set's and the frame's new names.
    EXPECT_FALSE(fs::exists(folder / "captures/app-store"));
    std::vector<std::string> expected;
    for (std::string name : oldPictures) {
        if (auto at = name.find("-today."); at != std::string::npos) name.replace(at, 7, "-home.");
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pictures(folder / "captures/store"), expected);
    EXPECT_EQ(contents(folder / copyPath / "Library/cart.plist"), "three pots");
    EXPECT_EQ(contents(folder / "templates/Listing.json"), listing);
    EXPECT_TRUE(fs::exists(folder / "captures/store.Listing"));
    EXPECT_FALSE(fs::exists(folder / "captures/app-store.listing"));
    EXPECT_FALSE(fs::exists(folder / "templates/listing.json"));
    EXPECT_EQ(contents(folder / "templates/fresh.json"), sourced("store").encoded());
    EXPECT_FALSE(fs::exists(folder / "templates/alt.json"));
    EXPECT_EQ(contents(trashFiles() / "alt.json"), listing);
    EXPECT_TRUE(renamefixtures::leftovers(folder).empty());
    EXPECT_EQ(contents(folder / "project.json"), s->project()->encoded());

    // The store takes it all as saved.
    EXPECT_FALSE(s->isDirty());
    EXPECT_EQ(s->saved()->project, *s->project());
    EXPECT_TRUE(s->disk().pending(s->working()).isEmpty());
    EXPECT_TRUE(s->working().identity.stateCopies.empty());
    EXPECT_TRUE(s->shownRenames().isEmpty());
    EXPECT_EQ(result.placed.at(fresh), folder / "templates/fresh.json");
    EXPECT_TRUE(result.written.contains(fresh));
    EXPECT_EQ(s->templateNamed("Listing")->url, folder / "templates/Listing.json");
    EXPECT_FALSE(s->templateNamed("fresh")->isNew);
    EXPECT_FALSE(s->templateFilesMove());

    // The renamed set's controller shows its captures without pending renames.
    EXPECT_TRUE(before.isNull());
    ui::RunController& after = s->runController("store");
    EXPECT_TRUE(QTest::qWaitFor([&] { return after.standing().counts.captured == 6; }, 5000));
}

TEST_F(SavedSample, SwappedTemplatesTradeTheirFiles) {
    const fs::path folder = copy();
    put(folder / "templates/alt.json", sourced("alt").encoded());
    OpenStore s(folder);
    auto entries = s->templateEntries();
    ASSERT_EQ(entries.size(), 2u);
    std::swap(entries[0].name, entries[1].name);
    s->setTemplateEntries(entries);
    const QByteArray listing = contents(folder / "templates/listing.json");
    s->save({});
    EXPECT_EQ(contents(folder / "templates/alt.json"), listing);
    EXPECT_EQ(contents(folder / "templates/listing.json"), sourced("alt").encoded());
    EXPECT_TRUE(renamefixtures::leftovers(folder).empty());
    EXPECT_FALSE(s->isDirty());
}

TEST_F(SavedSample, AnEditedDocumentIsWrittenWithoutTouchingProjectJson) {
    const fs::path folder = copy();
    OpenStore s(folder);
    const auto file = *s->templateNamed("alt");
    ui::TemplateDocument document(file.url);
    document.setContent(sourced("elsewhere"));
    const auto stamp = fs::last_write_time(folder / "project.json");
    const auto result = s->save({{file.id, &document}});
    EXPECT_EQ(contents(file.url), sourced("elsewhere").encoded());
    EXPECT_TRUE(result.written.contains(file.id));
    EXPECT_EQ(fs::last_write_time(folder / "project.json"), stamp);
}

TEST_F(SavedSample, RevertDropsTheEditsAndOneUndoBringsThemBack) {
    const fs::path folder = copy();
    OpenStore s(folder);
    makeEdits(*s.store);
    const ui::Working edited = s->working();
    const auto entries = s->templateEntries();
    s->edit("Revert to Saved", [&] { s->revert(); });
    EXPECT_EQ(*s->project(), s->saved()->project);
    EXPECT_FALSE(s->isDirty());
    std::vector<std::string> names;
    for (const auto& t : s->templates()) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"alt", "listing"}));

    s.undo.undo();
    EXPECT_EQ(s->working(), edited);
    EXPECT_EQ(s->templateEntries(), entries);
    EXPECT_TRUE(s->isDirty());
    s->save({});
    EXPECT_TRUE(fs::exists(folder / "captures/store"));
}

// Two sessions (two windows that never meet) save one folder: A renames the
// set and saves, moving its captures; B's later save is refused, so the
// project never names app-store again while its captures lie under alpha.
// Revert takes A's project, and the undo steps from before it stay away.
TEST_F(SavedSample, ASecondSessionsSaveNeverDetachesTheCapturesTheFirstMoved) {
    const fs::path folder = copy();
    OpenStore a(folder);
    OpenStore b(folder);
    ASSERT_EQ(a->rename(EditableKind::set, "app-store", "alpha"), std::nullopt);
    a->save({});
    const QByteArray saved = contents(folder / "project.json");
    ASSERT_EQ(pictures(folder / "captures/alpha").size(), 6u);

    Project edited = *b->project();
    edited.sets.at("app-store").locales.push_back("fr-FR");
    b->setProject(edited);
    EXPECT_THROW(b->save({}), ui::ProjectFileChanged);
    EXPECT_EQ(contents(folder / "project.json"), saved);
    EXPECT_EQ(pictures(folder / "captures/alpha").size(), 6u);
    EXPECT_FALSE(fs::exists(folder / "captures/app-store"));

    b.undo.beginGroup();
    b->revert();
    b.undo.setActionName("Revert to Saved");
    b.undo.endGroup();
    ASSERT_TRUE(b->project()->sets.contains("alpha"));
    EXPECT_FALSE(b->isDirty());
    ui::RunController& alpha = b->runController("alpha");
    EXPECT_TRUE(QTest::qWaitFor([&] { return alpha.standing().counts.captured == 6; }, 5000));
    b.undo.undo();
    b.undo.undo();
    EXPECT_TRUE(b->project()->sets.contains("alpha"));
    EXPECT_FALSE(b->project()->sets.contains("app-store"));

    edited = *b->project();
    edited.sets.at("alpha").locales.push_back("fr-FR");
    b->setProject(edited);
    b->save({});
    EXPECT_EQ(Project::decoded(contents(folder / "project.json")), edited);
    EXPECT_EQ(pictures(folder / "captures/alpha").size(), 6u);
}

// Mends the vacated test: a.json leaving does not make A.json, another
// program's file on this disk, one of the project's templates.
TEST_F(SavedSample, AForeignFileSpelledLikeAVacatedTemplateStays) {
    const fs::path folder = copy();
    OpenStore s(folder);
    s->deleteItem(EditableKind::templateFile, "alt");
    s->addTemplate("Alt", sourced("store"));
    put(folder / "templates/Alt.json", "someone else's");
    const auto before = files(folder);
    try {
        s->save({});
        ADD_FAILURE() << "saved over templates/Alt.json";
    } catch (const ui::PlainMessage& refusal) {
        EXPECT_EQ(refusal.description(),
                  "templates/Alt.json is already there, and isn't one of the project's templates. Move it away first.");
    }
    EXPECT_EQ(files(folder), before);
    EXPECT_TRUE(s->isDirty());
}

// Each file step of the save in turn fails: the disk and the store end as
// before, and the same save then succeeds.
TEST_F(SavedSample, AFailureAtEveryFileStepLeavesDiskAndStoreAsBefore) {
    int steps = 0;
    {
        OpenStore s(copy());
        makeEdits(*s.store);
        s->save({});
        steps = s.files->calls;
    }
    ASSERT_GT(steps, 10);
    for (int at = 1; at <= steps; ++at) {
        const fs::path folder = copy();
        OpenStore s(folder);
        makeEdits(*s.store);
        const auto disk = files(folder);
        const StoreState store(*s.store);
        s.files->failAt = at;
        EXPECT_THROW(s->save({}), RecordFileError) << at;
        EXPECT_EQ(files(folder), disk) << "step " << at;
        EXPECT_EQ(StoreState(*s.store), store) << "step " << at;
        EXPECT_TRUE(s->isDirty()) << at;
        EXPECT_TRUE(renamefixtures::leftovers(folder).empty()) << at;

        s->save({});
        EXPECT_FALSE(s->isDirty()) << at;
        EXPECT_TRUE(fs::exists(folder / "templates/fresh.json")) << at;
        fs::remove_all(trashFiles());
    }
}

// The setup test of a ctest run (tests/CMakeLists.txt) captures afresh, for
// the run's SavedSample tests to copy; disabled, so only that setup runs it.
class SavedSampleCapture : public SavedSample {
public:
    static void SetUpTestSuite() {
        fs::remove_all(sharedCapture());
        SavedSample::SetUpTestSuite();
    }
};

TEST_F(SavedSampleCapture, DISABLED_ForTheWholeRun) { publishCapture(); }

// Run by the test below in a process of its own, which dies at one file step.
TEST(ProjectSaveChild, KilledAtAFileStep) {
    const QByteArray folder = qgetenv("VELTRIX_SAVE_CHILD_FOLDER");
    if (folder.isEmpty()) GTEST_SKIP() << "run by ASaveKilledAtEveryFileStepIsUndoneOrFinishedAtTheNextOpen";
    OpenStore s(folder.toStdString());
    makeEdits(*s.store);
    s.files->killAt = qgetenv("VELTRIX_SAVE_CHILD_STEP").toInt();
    s->save({});
}

namespace {

// The listing's manifest names its template by the folder's own path.
bool sameBytes(const std::string& path, const QByteArray& a, const QByteArray& b) {
    return a == b || path.ends_with(".Listing/manifest.json");
}

}  // namespace

// A save dies at each of its file steps, and the project is opened again:
// the save is undone, with project.json, every capture, state and template
// back under its old name and bytes (a trashed template stays in the Trash,
// files the save created stay), or, once committed, finished; no file is
// left under a hidden name.
TEST_F(SavedSample, ASaveKilledAtEveryFileStepIsUndoneOrFinishedAtTheNextOpen) {
    const fs::path original = copy();
    const auto oldFiles = files(original);
    const fs::path saved = copy();
    int steps = 0;
    {
        OpenStore s(saved);
        makeEdits(*s.store);
        s->save({});
        steps = s.files->calls;
    }
    const auto newFiles = files(saved);
    fs::remove_all(trashFiles());
    ASSERT_GT(steps, 10);

    const auto inTrash = [&](const QByteArray& bytes) {
        if (!fs::exists(trashFiles())) return false;
        for (const auto& [name, held] : files(trashFiles()))
            if (held == bytes) return true;
        return false;
    };
    for (int at = 1; at <= steps; ++at) {
        const fs::path folder = copy();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VELTRIX_SAVE_CHILD_FOLDER", QString::fromStdString(folder.string()));
        environment.insert("VELTRIX_SAVE_CHILD_STEP", QString::number(at));
        child.setProcessEnvironment(environment);
        child.start(QString::fromStdString(fs::read_symlink("/proc/self/exe").string()),
                    {"--gtest_filter=ProjectSaveChild.*"});
        ASSERT_TRUE(child.waitForFinished(60000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "step " << at;

        OpenStore reopened(folder);
        EXPECT_FALSE(reopened->loadError()) << at;
        const auto now = files(folder);
        EXPECT_TRUE(renamefixtures::leftovers(folder).empty()) << "step " << at;
        const bool isNew = now.at("project.json") == newFiles.at("project.json");
        const auto& expected = isNew ? newFiles : oldFiles;
        for (const auto& [path, bytes] : expected) {
            if (!isNew && path == "templates/alt.json" && inTrash(bytes)) continue;
            const auto found = now.find(path);
            EXPECT_TRUE(found != now.end() && sameBytes(path, found->second, bytes)) << "step " << at << ": " << path;
        }
        for (const auto& [path, bytes] : now)
            EXPECT_TRUE(expected.contains(path) || (!isNew && newFiles.contains(path)))
                << "step " << at << ": " << path;
        fs::remove_all(trashFiles());
    }
}

}  // namespace veltrix::savetests
