// Loading a project folder, the working copy, its undo and what counts as unsaved.

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "tests/VeltrixKit/Records/RenameFixtures.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QSignalSpy>

namespace veltrix::ui::testing {
namespace {

using ProjectStoreLoading = StoreFolder;

// Follows a project from its folder into the store's working copy, through edits, undo and redo,
// and back to disk by save or away by revert. The loading tests open a store themselves, often
// over a folder spoiled first, while the working tests share a loaded store with an undo manager
// and a fake clock. Their edits copy the project, alter the copy and hand it back through
// setProject, so the store sees whole values. Whether something is unsaved is judged against the
// disk, including pending renames and state copies that the project's own text doesn't show. The
// last test stands apart and checks sameProject part by part.
TEST_F(ProjectStoreLoading, AFailedLoadNamesTheFileAndLeavesNothingLoaded) {
    std::filesystem::remove(folder() / "project.json");
    auto store = open();
    EXPECT_EQ(store->loadError(), "No project.json at " + (folder() / "project.json").string() + ".");
    EXPECT_FALSE(store->saved());
    EXPECT_FALSE(store->project());
    EXPECT_FALSE(store->bundle());
    EXPECT_FALSE(store->isDirty());
    // Problems belong to a working copy, and there is none; the reason for the failure is in
    // loadError alone.
    EXPECT_TRUE(store->problems().empty());
}

TEST_F(ProjectStoreLoading, AnInvalidProjectListsEachProblemOnALine) {
    Project invalid = sampleProject();
    // Two faults in two sets, so the message needs its heading and two more lines, three in all.
    invalid.sets["a"].locales.clear();
    invalid.sets["b"].devices.clear();
    write(invalid);
    auto store = open();
    ASSERT_TRUE(store->loadError());
    const QStringList lines = QString::fromStdString(*store->loadError()).split('\n');
    // Stops here on a wrong count, since the lines are read by index below.
    ASSERT_EQ(lines.size(), 3) << *store->loadError();
    EXPECT_EQ(lines[0], "Invalid project:");
    EXPECT_TRUE(lines[1].startsWith("  - ") && lines[2].startsWith("  - ")) << *store->loadError();
}

TEST_F(ProjectStoreLoading, TryingAgainLoadsWithoutAnUndoStep) {
    std::filesystem::remove(folder() / "project.json");
    auto store = open();
    UndoManager undo;
    // Attached before the reload, so a step registered by it would show in canUndo.
    store->setUndoManager(&undo);
    QSignalSpy errors(&filesOf(*store).events(), &FilesEvents::loadErrorChanged);
    write(sampleProject());
    store->reload();
    EXPECT_FALSE(store->loadError());
    EXPECT_EQ(errors.count(), 1);
    ASSERT_TRUE(store->saved());
    EXPECT_EQ(store->saved()->root, folder());
    EXPECT_EQ(store->project(), sampleProject());
    // The reload also gives the sets their identities, one for a and one for b, which later
    // renames depend on.
    EXPECT_EQ(store->working().identity.sets.size(), 2u);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(store->isDirty());
    EXPECT_EQ(store->bundle()->project, sampleProject());
}

TEST_F(ProjectStoreLoading, TheFolderIsStandardized) {
    // The path ends in "/./", and a path with a closing slash has an empty filename. Without
    // standardizing, name() would be empty too.
    const std::filesystem::path dotted = folder() / "." / "";
    auto store = std::make_unique<ProjectStore>(dotted, claims, nullptr);
    EXPECT_EQ(store->folder(), folder());
    EXPECT_EQ(store->name(), folder().filename().string());
}

class ProjectStoreWorking : public StoreFolder {
protected:
    ProjectStoreWorking() {
        store = open();
        // Time passes only where a test advances it, so whether two edits merge doesn't depend on
        // how fast the test runs.
        store->setUndoClock(time.clock(), time.mouse());
        store->setUndoManager(&undo);
    }
    // The time passes after the edit, so it is the gap before the next one; with 0 the next edit
    // comes at the same moment. A project has to be loaded, as it is read without a check.
    void change(const std::function<void(Project&)>& body, double after = 0) {
        Project p = *store->project();
        body(p);
        store->setProject(p);
        time.advance(after);
    }

    FakeClock time;
    UndoManager undo;
    // Declared last and so destroyed first, while the clock and the undo manager it was given
    // still exist.
    std::unique_ptr<ProjectStore> store;
};

// The working copy is checked as the project is when it is opened, with the
// template list as the save leaves it, so a save never writes a project that
// then can't be opened: here set a.listing beside set a and template listing.
TEST_F(ProjectStoreWorking, ASetInAnotherSetsFramedFolderIsAProblemAndNeverSaved) {
    change([](Project& p) { p.sets["a.listing"] = p.sets.at("b"); });
    store->addTemplate("listing", Template{});
    const std::vector<std::string> problems = store->problems();
    EXPECT_EQ(problems, std::vector<std::string>{"sets.a.listing: its folder is also where set a is framed with the "
                                                 "template listing"});
    // Compares the file's text, so even a rewrite with the same meaning but another layout would
    // be noticed.
    const std::string before = renamefixtures::contents(folder() / "project.json").toStdString();
    EXPECT_THROW(store->save({}), VeltrixError);
    EXPECT_EQ(renamefixtures::contents(folder() / "project.json").toStdString(), before);
    // A second store reads the folder afresh and shows that the refused save left a project that
    // still opens.
    EXPECT_FALSE(open()->loadError());

    // Without the template the project saves, and opens again.
    store->setTemplateEntries({});
    EXPECT_TRUE(store->problems().empty());
    store->save({});
    EXPECT_EQ(open()->loadError(), std::nullopt);
}

TEST_F(ProjectStoreWorking, AnUnchangedProjectTellsOnlyTheDiskObservers) {
    QSignalSpy working(&filesOf(*store).events(), &FilesEvents::workingChanged);
    QSignalSpy disk(&filesOf(*store).events(), &FilesEvents::diskChanged);
    store->setProject(store->project());
    EXPECT_EQ(working.count(), 0);
    // Setting an equal project still announces the disk once, though no undo step is made.
    EXPECT_EQ(disk.count(), 1);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ProjectStoreWorking, EditsCloserThanTheMergeIntervalUndoAsOne) {
    // The edits fall at 0, 0.3 and 1.3 seconds. The gap of 0.3 joins "one" and "two" into one
    // step, and the gap of 1 starts another for "three", so two undos lead back to the default.
    change([](Project& p) { p.output = "one"; }, 0.3);
    change([](Project& p) { p.output = "two"; }, 1);
    change([](Project& p) { p.output = "three"; }, 1);
    undo.undo();
    EXPECT_EQ(store->project()->output, "two");
    undo.undo();
    EXPECT_EQ(store->project()->output, std::string(Project::defaultOutput));
    EXPECT_FALSE(undo.canUndo());
    // Redo goes to the end of the merged step; "one" is not a stop on the way.
    undo.redo();
    EXPECT_EQ(store->project()->output, "two");
}

TEST_F(ProjectStoreWorking, ANamedEditUndoesAllItsChangesAtOnce) {
    // The changes touch output, flows and profiles, so comparing the whole project afterwards
    // shows that each was taken back.
    store->edit("Tidy Up", [&] {
        change([](Project& p) { p.output = "one"; });
        change([](Project& p) { p.flows.erase("main"); });
        change([](Project& p) { p.profiles.erase("clean"); });
    });
    EXPECT_EQ(undo.undoActionName(), "Tidy Up");
    undo.undo();
    EXPECT_EQ(store->project(), sampleProject());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ProjectStoreWorking, ARenamedSetIsUnsavedAndBlocksItsRunsUntilNamedBack) {
    // rename answers with nothing when it succeeds, so a pass is false here.
    ASSERT_FALSE(store->rename(EditableKind::set, "a", "c"));
    EXPECT_TRUE(store->isDirty());
    // The map runs from the new name to the one on disk: c is still saved as a.
    EXPECT_EQ(store->shownRenames().sets, (PendingRenames::NameMap{{"c", "a"}}));
    EXPECT_EQ(store->renameBlocksRun("c"), "Save first: c's captures move to their new names when you save.");
    // Renaming back leaves no entry, rather than a chain from a through c to a.
    ASSERT_FALSE(store->rename(EditableKind::set, "c", "a"));
    EXPECT_TRUE(store->shownRenames().isEmpty());
    EXPECT_FALSE(store->isDirty());
    EXPECT_FALSE(store->renameBlocksRun("a"));
}

TEST_F(ProjectStoreWorking, ADuplicatedStateIsUnsavedUntilItsFolderIsCopied) {
    // Unlike rename, duplicate gives a value when it succeeds.
    ASSERT_TRUE(store->duplicate(EditableKind::state, "cart"));
    EXPECT_EQ(store->working().identity.stateCopies.size(), 1u);
    EXPECT_TRUE(store->isDirty());
}

// What the store works out once per change (what is unsaved, the pending
// renames, the problems) is what working it out afresh gives, through
// renames of every kind, undo, redo, a save and a revert.
TEST_F(ProjectStoreWorking, WhatIsWorkedOutOncePerChangeMatchesWorkingItOutAfresh) {
    // Needs a loaded project and a saved one, as it reads both without a check. The label names
    // the step in a failure, since the same lines run for each.
    const auto afresh = [&](const char* after) {
        SCOPED_TRACE(after);
        const Working& w = store->working();
        EXPECT_EQ(store->pendingRenames(), store->disk().pending(w));
        // Any one of three things makes the store unsaved: a project that differs, a rename not
        // yet carried out, or a duplicated state whose folder isn't copied.
        const bool dirty = w.project && (*w.project != store->saved()->project || !store->disk().pending(w).isEmpty() ||
                                         !w.identity.stateCopies.empty());
        EXPECT_EQ(store->isDirty(), dirty);
        EXPECT_EQ(store->problems(), w.project->validate());
    };
    afresh("the load");
    ASSERT_FALSE(store->rename(EditableKind::flow, "main", "start"));
    // A full second between edits keeps each its own undo step; the undos below count on that.
    time.advance(1);
    afresh("a flow renamed");
    ASSERT_FALSE(store->rename(EditableKind::state, "cart", "basket"));
    time.advance(1);
    afresh("a state renamed");
    // Makes the list of problems non-empty, so comparing it isn't just one empty list against
    // another.
    change([](Project& p) { p.sets["a"].locales.clear(); }, 1);
    afresh("a problem");
    ASSERT_FALSE(store->rename(EditableKind::set, "b", "c"));
    time.advance(1);
    afresh("a set renamed");
    undo.undo();
    afresh("undone");
    // The first undo took back the set's rename. These two take back the missing locales and the
    // state's rename, leaving only the flow's, and the redo then brings the state's back.
    undo.undo();
    undo.undo();
    afresh("undone thrice");
    undo.redo();
    afresh("redone");
    // The save refuses a set without locales, so a has one before it.
    change([](Project& p) { p.sets["a"].locales = {"en-US"}; }, 1);
    store->save({});
    afresh("saved");
    ASSERT_FALSE(store->rename(EditableKind::profile, "clean", "tidy"));
    time.advance(1);
    afresh("a profile renamed");
    // The profile's rename is still pending here, so the revert has to drop it along with the
    // change to the project.
    store->revert();
    afresh("reverted");
}

// The store's own comparison of projects sees a change in every part of one.
TEST(SameProject, EveryPartOfAProjectCounts) {
    const Project base = sampleProject();
    // Each row changes one part. The table is kept by hand, so a part added to Project is tested
    // only once it has a row here.
    const std::vector<std::pair<const char*, std::function<void(Project&)>>> changes{
        {"schemaVersion", [](Project& p) { p.schemaVersion = 2; }},
        {"app", [](Project& p) { p.app.bundleID = "org.example.other"; }},
        {"devices", [](Project& p) { p.devices["phone"].simulator = "iPad"; }},
        {"profiles", [](Project& p) { p.profiles["other"] = Profile{}; }},
        {"states", [](Project& p) { p.states["cart"].path = "states/other"; }},
        {"flows", [](Project& p) { p.flows["main"].push_back(FlowStep::wait(1)); }},
        {"sets", [](Project& p) { p.sets["b"].locales.push_back("de-DE"); }},
        {"settle", [](Project& p) { p.settle.timeout = 3; }},
        {"output", [](Project& p) { p.output = "elsewhere"; }},
        {"preflight", [](Project& p) { p.preflight = PreflightSettings{}; }},
        {"links", [](Project& p) { p.links = LinkSettings{"-link"}; }},
    };
    // Compares with a project built anew, so the answer can't come from both being the same
    // object.
    EXPECT_TRUE(sameProject(base, sampleProject()));
    for (const auto& [part, change] : changes) {
        // Starts from base each time, so the changes don't add up and one row can't hide another.
        Project changed = base;
        change(changed);
        // Proves that the row really changes the project; otherwise the check after it would say
        // nothing about that part.
        ASSERT_NE(changed, base) << part;
        EXPECT_FALSE(sameProject(base, changed)) << part;
    }
}

}  // namespace
}  // namespace veltrix::ui::testing
