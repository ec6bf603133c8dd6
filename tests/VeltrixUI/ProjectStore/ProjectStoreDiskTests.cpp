// What a save finds on disk: project.json changed by another program, the
// project folder moved, deleted or replaced, a project.json that is a link.

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "tests/VeltrixKit/Records/RenameFixtures.h"
#include "tests/VeltrixUI/ProjectStore/InterruptedSaves.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QSignalSpy>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;
using renamefixtures::contents;

class ProjectStoreDisk : public StoreFolder {
protected:
    ProjectStoreDisk() {
        write(ours());
        store = open();
        store->setUndoManager(&undo);
    }
    // The sample with set a in light and dark.
    static Project ours() {
        Project p = sampleProject();
        p.sets["a"].appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
        return p;
    }
    // Another program's edit: a flow added, and de-DE in set a.
    static Project theirs() {
        Project p = ours();
        p.flows["theirs"] = {FlowStep::launch()};
        p.sets["a"].locales.push_back("de-DE");
        return p;
    }
    // Unticks Dark in set a, as the inspector does.
    void untickDark() {
        Project p = *store->project();
        p.sets["a"].appearances = {veltrix::Appearance::light};
        store->setProject(p);
    }
    QByteArray onDisk() const { return contents(folder() / "project.json"); }

    UndoManager undo;
    std::unique_ptr<ProjectStore> store;
};

TEST_F(ProjectStoreDisk, AnotherProgramsEditIsNeverWrittenOverAndRevertTakesIt) {
    untickDark();
    write(theirs());
    const QByteArray written = onDisk();

    try {
        store->save({});
        FAIL() << "saved over another program's project.json";
    } catch (const ProjectFileChanged& refused) {
        EXPECT_STREQ(refused.what(), "project.json was changed by another program since it was opened.");
        EXPECT_EQ(refused.file(), folder() / "project.json");
    }
    EXPECT_EQ(onDisk(), written);
    EXPECT_TRUE(store->isDirty());

    // Revert takes the other program's version, and saves go on from it.
    store->revert();
    EXPECT_EQ(store->project(), theirs());
    EXPECT_EQ(store->saved()->project, theirs());
    EXPECT_FALSE(store->isDirty());
    untickDark();
    store->save({});
    Project expected = theirs();
    expected.sets["a"].appearances = {veltrix::Appearance::light};
    EXPECT_EQ(Project::decoded(onDisk()), expected);
}

TEST_F(ProjectStoreDisk, SaveAnywayWritesOverItAndTheNextChangeIsNoticedAgain) {
    untickDark();
    write(theirs());
    store->save({}, ProjectStore::ChangedFile::replace);
    EXPECT_EQ(Project::decoded(onDisk()), *store->project());
    EXPECT_FALSE(store->isDirty());

    // Its own save is what the store remembers: a second save of its own passes.
    Project p = *store->project();
    p.sets["b"].locales.push_back("fr-FR");
    store->setProject(p);
    store->save({});
    EXPECT_EQ(Project::decoded(onDisk()), p);

    // Deleted by another program: asked as well.
    fs::remove(folder() / "project.json");
    untickDark();
    p.sets["b"].locales = {"en-US"};
    store->setProject(p);
    EXPECT_THROW(store->save({}), ProjectFileChanged);
    EXPECT_FALSE(fs::exists(folder() / "project.json"));
}

TEST_F(ProjectStoreDisk, AnUnchangedFileTouchedByAnotherProgramDoesNotAsk) {
    const QByteArray bytes = onDisk();
    fs::remove(folder() / "project.json");
    renamefixtures::put(folder() / "project.json", bytes);  // another file, the same bytes
    untickDark();
    EXPECT_NO_THROW(store->save({}));
    EXPECT_FALSE(store->isDirty());
}

// The folder moved away, deleted, or another folder put at its path: the
// save writes nothing anywhere and the edits stay unsaved.
TEST_F(ProjectStoreDisk, SavingIntoAFolderThatWasMovedDeletedOrReplacedRefuses) {
    const fs::path away = folder().string() + "-away";
    const std::vector<std::pair<const char*, std::function<void()>>> cases{
        {"moved", [&] { fs::rename(folder(), away); }},
        {"deleted", [&] { fs::remove_all(folder()); }},
        {"replaced",
         [&] {
             fs::rename(folder(), away);
             fs::create_directory(folder());
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        write(ours());
        store = open();
        untickDark();
        QSignalSpy gone(&filesOf(*store).events(), &FilesEvents::folderGoneChanged);
        change();
        const bool replaced = fs::exists(folder());
        try {
            store->save({});
            ADD_FAILURE() << "saved";
        } catch (const PlainMessage& refused) {
            EXPECT_EQ(refused.description(), "The project folder " + folder().string() +
                                                 " was moved or deleted, so your changes weren't saved.");
        }
        EXPECT_TRUE(replaced ? fs::is_empty(folder()) : !fs::exists(folder()));
        EXPECT_TRUE(store->isDirty());
        EXPECT_TRUE(store->folderGone());
        EXPECT_EQ(gone.count(), 1);
        fs::remove_all(folder());
        if (fs::exists(away)) fs::rename(away, folder());
        fs::create_directories(folder());
    }
}

TEST_F(ProjectStoreDisk, AFolderThatComesBackIsSavedInto) {
    const fs::path away = folder().string() + "-away";
    untickDark();
    fs::rename(folder(), away);
    EXPECT_THROW(store->save({}), PlainMessage);
    fs::rename(away, folder());
    store->save({});
    EXPECT_FALSE(store->folderGone());
    EXPECT_EQ(Project::decoded(onDisk()), *store->project());
}

// A linked project.json is refused when the project opens, so no save can
// meet it; one linked after the opening refuses the save, and its target stays.
TEST_F(ProjectStoreDisk, ALinkedProjectFileIsRefusedAtOpenAndAtSave) {
    const fs::path target = folder() / "elsewhere" / "project.json";
    fs::create_directories(target.parent_path());
    fs::rename(folder() / "project.json", target);
    fs::create_symlink(target, folder() / "project.json");
    const auto linked = open();
    EXPECT_EQ(linked->loadError(), "Couldn't open " + (folder() / "project.json").string() +
                                       ": it is a symbolic link. Veltrix saves a project only into its own folder, "
                                       "never through a link. Put the file itself in place of the link.");
    EXPECT_FALSE(linked->project());

    untickDark();
    const QByteArray before = contents(target);
    try {
        store->save({}, ProjectStore::ChangedFile::replace);
        ADD_FAILURE() << "saved through the link";
    } catch (const PlainMessage& refused) {
        EXPECT_EQ(refused.description(), (folder() / "project.json").string() +
                                             " is a symbolic link now, so your changes weren't saved. Veltrix saves a "
                                             "project only into its own folder, never through a link. Put the file "
                                             "itself in place of the link.");
    }
    EXPECT_EQ(contents(target), before);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder() / "project.json")));
    EXPECT_TRUE(store->isDirty());
}

// A save killed part-way is put right by the next load, and the store keeps
// the sentence saying what was done until the window has told it, once.
TEST_F(ProjectStoreDisk, AnInterruptedSaveIsUndoneOrFinishedAtTheLoadAndToldOnce) {
    struct Case {
        bool committed;
        Project afterwards;
        std::string told;
    };
    const Case cases[] = {
        {false, ours(),
         "The last save of this project was interrupted, so it was undone: project.json is as it was before that "
         "save, and its changes need making again."},
        {true, theirs(),
         "The last save of this project was interrupted after it had written everything, so it was finished."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.committed);
        write(ours());
        leaveInterruptedSave(folder(), theirs().encoded(), c.committed);
        const auto reopened = open();
        EXPECT_EQ(reopened->project(), c.afterwards);
        EXPECT_EQ(reopened->interruptedSave(), c.told);
        EXPECT_FALSE(fs::exists(InterruptedSave::logFile(folder())));
        EXPECT_TRUE(renamefixtures::leftovers(folder()).empty());

        QSignalSpy told(&filesOf(*reopened).events(), &FilesEvents::interruptedSaveChanged);
        reopened->setInterruptedSave(std::nullopt);
        reopened->reload();
        EXPECT_EQ(reopened->interruptedSave(), std::nullopt);
        EXPECT_EQ(told.count(), 1);
    }
}

// A journal that can't be used stays under its name: the load says so once,
// naming it, and a save refuses with the same sentence rather than write over it.
TEST_F(ProjectStoreDisk, AnUnusableJournalIsKeptNamedOnceAndTheSaveRefused) {
    const fs::path log = InterruptedSave::logFile(folder());
    renamefixtures::put(log, "not a journal\n");
    const std::string sentence =
        "A save of this project was interrupted, and its journal can't be read, so nothing "
        "was put back; the project saves again once .lumeno-save-journal is moved out of the "
        "project folder.";
    const auto reopened = open();
    EXPECT_FALSE(reopened->loadError());
    EXPECT_EQ(reopened->interruptedSave(), sentence);
    reopened->setInterruptedSave(std::nullopt);
    reopened->reload();
    EXPECT_EQ(reopened->interruptedSave(), std::nullopt) << "the same journal is told once";

    Project p = *reopened->project();
    p.sets["a"].appearances = {veltrix::Appearance::light};
    reopened->setProject(p);
    const QByteArray before = onDisk();
    try {
        reopened->save({});
        ADD_FAILURE() << "saved over a journal it can't use";
    } catch (const RecordFileError& refused) {
        EXPECT_EQ(refused.what(), sentence);
    }
    EXPECT_EQ(reopened->interruptedSave(), std::nullopt) << "the save's own alert says it";
    EXPECT_EQ(onDisk(), before);
    EXPECT_EQ(contents(log), "not a journal\n");
}

// Another session's save that died while this window was open is put right
// before this save starts, and said so; the save then goes on.
TEST_F(ProjectStoreDisk, ASaveFirstPutsRightAnotherSessionsInterruptedSaveAndSaysSo) {
    untickDark();
    leaveInterruptedSave(folder(), theirs().encoded(), false);
    store->save({});
    EXPECT_EQ(store->interruptedSave(),
              "The last save of this project was interrupted, so it was undone: "
              "project.json is as it was before that save, and its changes need making "
              "again.");
    Project expected = ours();
    expected.sets["a"].appearances = {veltrix::Appearance::light};
    EXPECT_EQ(Project::decoded(onDisk()), expected);
    EXPECT_FALSE(store->isDirty());
}

}  // namespace
}  // namespace veltrix::ui::testing
