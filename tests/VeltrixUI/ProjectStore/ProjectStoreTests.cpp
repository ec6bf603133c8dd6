// Loading a project folder, the working copy, its undo and what counts as unsaved.

#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QSignalSpy>

namespace veltrix::ui::testing {
namespace {

using ProjectStoreLoading = StoreFolder;

TEST_F(ProjectStoreLoading, AFailedLoadNamesTheFileAndLeavesNothingLoaded) {
    std::filesystem::remove(folder() / "project.json");
    auto store = open();
    EXPECT_EQ(store->loadError(), "No project.json at " + (folder() / "project.json").string());
    EXPECT_FALSE(store->saved());
    EXPECT_FALSE(store->project());
    EXPECT_FALSE(store->bundle());
    EXPECT_FALSE(store->isDirty());
    EXPECT_TRUE(store->problems().empty());
}

TEST_F(ProjectStoreLoading, AnInvalidProjectListsEachProblemOnALine) {
    Project invalid = sampleProject();
    invalid.sets["a"].locales.clear();
    invalid.sets["b"].devices.clear();
    write(invalid);
    auto store = open();
    ASSERT_TRUE(store->loadError());
    const QStringList lines = QString::fromStdString(*store->loadError()).split('\n');
    ASSERT_EQ(lines.size(), 3) << *store->loadError();
    EXPECT_EQ(lines[0], "Invalid project:");
    EXPECT_TRUE(lines[1].startsWith("  - ") && lines[2].startsWith("  - ")) << *store->loadError();
}

TEST_F(ProjectStoreLoading, TryingAgainLoadsWithoutAnUndoStep) {
    std::filesystem::remove(folder() / "project.json");
    auto store = open();
    UndoManager undo;
    store->setUndoManager(&undo);
    QSignalSpy errors(store.get(), &ProjectStore::loadErrorChanged);
    write(sampleProject());
    store->reload();
    EXPECT_FALSE(store->loadError());
    EXPECT_EQ(errors.count(), 1);
    ASSERT_TRUE(store->saved());
    EXPECT_EQ(store->saved()->root, folder());
    EXPECT_EQ(store->project(), sampleProject());
    EXPECT_EQ(store->working().identity.sets.size(), 2u);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(store->isDirty());
    EXPECT_EQ(store->bundle()->project, sampleProject());
}

TEST_F(ProjectStoreLoading, TheFolderIsStandardized) {
    const std::filesystem::path dotted = folder() / "." / "";
    auto store = std::make_unique<ProjectStore>(dotted, claims, nullptr);
    EXPECT_EQ(store->folder(), folder());
    EXPECT_EQ(store->name(), folder().filename().string());
}

class ProjectStoreWorking : public StoreFolder {
protected:
    ProjectStoreWorking() {
        store = open();
        store->setUndoClock(time.clock(), time.mouse());
        store->setUndoManager(&undo);
    }
    void change(const std::function<void(Project&)>& body, double after = 0) {
        Project p = *store->project();
        body(p);
        store->setProject(p);
        time.advance(after);
    }

    FakeClock time;
    UndoManager undo;
    std::unique_ptr<ProjectStore> store;
};

TEST_F(ProjectStoreWorking, AnUnchangedProjectTellsOnlyTheDiskObservers) {
    QSignalSpy working(store.get(), &ProjectStore::workingChanged);
    QSignalSpy disk(store.get(), &ProjectStore::diskChanged);
    store->setProject(store->project());
    EXPECT_EQ(working.count(), 0);
    EXPECT_EQ(disk.count(), 1);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(ProjectStoreWorking, EditsCloserThanTheMergeIntervalUndoAsOne) {
    change([](Project& p) { p.output = "one"; }, 0.3);
    change([](Project& p) { p.output = "two"; }, 1);
    change([](Project& p) { p.output = "three"; }, 1);
    undo.undo();
    EXPECT_EQ(store->project()->output, "two");
    undo.undo();
    EXPECT_EQ(store->project()->output, std::string(Project::defaultOutput));
    EXPECT_FALSE(undo.canUndo());
    undo.redo();
    EXPECT_EQ(store->project()->output, "two");
}

TEST_F(ProjectStoreWorking, ANamedEditUndoesAllItsChangesAtOnce) {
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
    ASSERT_FALSE(store->rename(EditableKind::set, "a", "c"));
    EXPECT_TRUE(store->isDirty());
    EXPECT_EQ(store->shownRenames().sets, (PendingRenames::NameMap{{"c", "a"}}));
    EXPECT_EQ(store->renameBlocksRun("c"),
              "Save first: c's captures move to their new names when you save.");
    ASSERT_FALSE(store->rename(EditableKind::set, "c", "a"));
    EXPECT_TRUE(store->shownRenames().isEmpty());
    EXPECT_FALSE(store->isDirty());
    EXPECT_FALSE(store->renameBlocksRun("a"));
}

TEST_F(ProjectStoreWorking, ADuplicatedStateIsUnsavedUntilItsFolderIsCopied) {
    ASSERT_TRUE(store->duplicate(EditableKind::state, "cart"));
    EXPECT_EQ(store->working().identity.stateCopies.size(), 1u);
    EXPECT_TRUE(store->isDirty());
}

}  // namespace
}  // namespace veltrix::ui::testing
