/*
 * Checks how recorded changes become undo steps. Most tests drive Owner, an int whose setter
 * records the value it replaces, on a fake clock and mouse: a change less than 0.6 s after the
 * last recorded one, or made with the button held, joins the step before it. Steps are counted by
 * undoing to the bottom and redoing back up. One test goes through TestStore for named groups, and
 * the last two check that kept snapshots share unchanged parts and that registering an action
 * doesn't copy it.
 */
#include "TestStore.h"
#include "VeltrixUI/ProjectStore/WorkingSnapshot.h"

#include <gtest/gtest.h>

using namespace veltrix::ui;
using veltrix::ui::testing::FakeClock;

namespace {

// An owner whose setter records, as the store's working copy does.
struct Owner {
    FakeClock time;
    UndoManager undo;
    UndoSnapshots<int> snapshots{time.clock(), time.mouse()};
    int value = 0;

    Owner() { snapshots.setManager(&undo); }
    // Undo and redo call this setter too, and the value recorded then is what lets the step be run
    // the other way.
    void set(int next) {
        if (next == value) return;
        const int previous = std::exchange(value, next);
        snapshots.record(previous, "Edit", [this](const int& v) { set(v); });
    }
    // Changes 1, 2, 3, ... `gap` seconds apart.
    void changes(int count, double gap) {
        // The gap falls between changes, not before the first: 60 changes 0.05 s apart span 2.95
        // s.
        for (int i = 0; i < count; ++i) {
            if (i > 0) time.advance(gap);
            set(value + 1);
        }
    }
    // Leaves the value and the history as they were, so a test can go on undoing. Call it with
    // nothing left to redo, or the second loop would run past the starting value and the check
    // would fail.
    int steps() {
        int n = 0;
        const int now = value;
        while (undo.canUndo()) {
            undo.undo();
            ++n;
        }
        while (undo.canRedo()) undo.redo();
        EXPECT_EQ(value, now);
        return n;
    }
};

}  // namespace

TEST(UndoSnapshots, MergesChangesCloserThanTheIntervalAndWhileTheMouseIsHeld) {
    struct Case {
        const char* what;
        int count;
        double gap;
        bool mouse;
        int steps;
    };
    const Case cases[] = {
        {"three changes 0.2 s apart", 3, 0.2, false, 1},
        {"two changes 0.7 s apart", 2, 0.7, false, 2},
        {"exactly 0.6 s apart starts a new step", 2, 0.6, false, 2},
        {"just under 0.6 s merges", 2, 0.599, false, 1},
        {"a slow stream each under 0.6 s stays one step", 10, 0.5, false, 1},
        {"a three-second drag with the button held", 60, 0.05, true, 1},
        {"held button merges however far apart", 3, 5.0, true, 1},
    };
    // A new Owner for each case, so no earlier edit can be merged into.
    for (const Case& c : cases) {
        Owner owner;
        owner.time.mouseHeld = c.mouse;
        owner.changes(c.count, c.gap);
        EXPECT_EQ(owner.steps(), c.steps) << c.what;
        while (owner.undo.canUndo()) owner.undo.undo();
        // A merged step has to keep its oldest value: after 1, 2, 3 in one step, undo gives 0, not
        // 2.
        EXPECT_EQ(owner.value, 0) << c.what;
    }
}

TEST(UndoSnapshots, ADragStartedLongAfterAnEditJoinsThatEdit) {
    Owner owner;
    owner.set(1);
    // Five seconds is far past the limit, so only the held button can join the drag, 1 to 4, to
    // the first edit.
    owner.time.advance(5);
    owner.time.mouseHeld = true;
    owner.changes(3, 0.05);
    EXPECT_EQ(owner.steps(), 1);
    owner.undo.undo();
    EXPECT_EQ(owner.value, 0);
}

TEST(UndoSnapshots, UndoThenRedoGivesBackTheValueUnderTheSameName) {
    Owner owner;
    owner.set(1);
    owner.time.advance(1);
    owner.set(2);
    // Renames the step last recorded; the name has to travel with it to the redo side and back.
    owner.undo.setActionName("Rename Flow");
    owner.undo.undo();
    EXPECT_EQ(owner.value, 1);
    EXPECT_EQ(owner.undo.redoActionName(), "Rename Flow");
    owner.undo.redo();
    EXPECT_EQ(owner.value, 2);
    EXPECT_EQ(owner.undo.undoActionName(), "Rename Flow");
    owner.undo.undo();
    owner.undo.undo();
    EXPECT_EQ(owner.value, 0);
    owner.undo.redo();
    owner.undo.redo();
    EXPECT_EQ(owner.value, 2);
}

TEST(UndoSnapshots, AfterUndoOrBreakMergeTheNextChangeStartsAStep) {
    for (const bool viaUndo : {true, false}) {
        Owner owner;
        owner.changes(2, 1.0);  // steps: 0→1, 1→2
        if (viaUndo) {
            owner.undo.undo();  // value 1
        } else {
            owner.snapshots.breakMerge();
        }
        // Close enough to merge, so only the undo or breakMerge can keep the 7 apart. Merged, one
        // undo would give 0 instead of 1 after the undo, and 1 instead of 2 after breakMerge.
        owner.time.advance(0.1);
        const int before = owner.value;
        owner.set(7);
        owner.undo.undo();
        EXPECT_EQ(owner.value, before) << (viaUndo ? "after undo" : "after breakMerge");
    }
}

TEST(UndoSnapshots, UnrecordedChangesRegisterNothingAndKeepTheLastEdit) {
    Owner owner;
    owner.set(1);
    owner.time.advance(0.3);
    owner.snapshots.withoutRecording([&] { owner.set(2); });
    owner.time.advance(0.2);  // 0.5 s after the recorded edit: merges into it
    owner.set(3);
    // One undo goes from 3 straight to 0, passing over the unrecorded 2.
    EXPECT_EQ(owner.steps(), 1);

    Owner unmanaged;
    unmanaged.snapshots.setManager(nullptr);
    unmanaged.set(1);
    unmanaged.snapshots.setManager(&unmanaged.undo);
    unmanaged.time.advance(0.1);
    unmanaged.set(2);  // no earlier recorded edit, so a step of its own
    EXPECT_TRUE(unmanaged.undo.canUndo());
    unmanaged.undo.undo();
    // Back to 1 and no further, as the change made without a manager left no step.
    EXPECT_EQ(unmanaged.value, 1);
    EXPECT_FALSE(unmanaged.undo.canUndo());
}

TEST(UndoSnapshots, AGroupIsOneNamedStepAndTheNextEditStandsApart) {
    veltrix::ui::testing::TestStore store;
    store.load(veltrix::ui::testing::sampleProject());
    store.edit("New Flow", [&] {
        for (const char* name : {"x", "y", "z"}) {
            auto p = store.project();
            p.flows[name] = {veltrix::FlowStep::launch()};
            store.setProject(p);
        }
    });
    // Within the merge limit, so it is the breakMerge at the end of store.edit that keeps this
    // change out of "New Flow".
    store.time.advance(0.1);
    auto p = store.project();
    p.output = "shots";
    store.setProject(p);
    EXPECT_EQ(store.undo.undoActionName(), "Edit");
    store.undo.undo();
    // The sample project sets no output, so "captures" is the default.
    EXPECT_EQ(store.project().output, "captures");
    EXPECT_EQ(store.undo.undoActionName(), "New Flow");
    store.undo.undo();
    // The store's own identity is put into the expected value, so this compares the project alone.
    EXPECT_EQ(store.working(), (Working{veltrix::ui::testing::sampleProject(), store.identity()}));
    EXPECT_FALSE(store.project().flows.contains("x"));
}

// Undo keeps one copy of a part that edits leave alone: a project of a
// hundred thousand flows would otherwise take a copy of them every step.
TEST(WorkingSnapshots, AKeptCopySharesThePartsTheLastOneHasAndRestoresWhole) {
    using veltrix::ui::testing::sampleProject;
    DiskNames disk;
    const veltrix::Project project = sampleProject();
    // Each value differs from the one before it in known parts: second in its sets, third in its
    // flows and the identities derived from them.
    const Working first{project, disk.normalize({}, project, project)};
    Working second = first;
    second.project->sets["a"].locales.push_back("de-DE");
    Working third = second;
    third.project->flows["other"] = {veltrix::FlowStep::launch()};
    third.identity = disk.normalize(second.identity, third.project, project);

    SnapshotShelf shelf;
    const WorkingSnapshot a = shelf.keep(first);
    const WorkingSnapshot b = shelf.keep(second);
    const WorkingSnapshot c = shelf.keep(third);
    // The two counts agree on six parts in all: five shared and one changed here, then four shared
    // and two changed.
    EXPECT_EQ(b.partsSharedWith(a), 5);  // all but the sets
    EXPECT_EQ(c.partsSharedWith(b), 4);  // all but the flows and their identities
    EXPECT_EQ(a.restored(), first);
    EXPECT_EQ(b.restored(), second);
    EXPECT_EQ(c.restored(), third);
    // A working copy with no project must survive the round trip too.
    EXPECT_EQ(shelf.keep(Working{}).restored(), Working{});
}

// An action holding a whole project is moved into its step, never copied.
TEST(UndoManagerSteps, ARegisteredActionIsNotCopied) {
    // Counts through a pointer, so every copy reports to the same int. The move constructor has to
    // be declared: with a copy constructor of its own the type gets none, and moves would count as
    // copies.
    struct Counted {
        int* copies;
        Counted(int* c) : copies(c) {}
        Counted(const Counted& other) : copies(other.copies) { ++*copies; }
        Counted(Counted&&) = default;
        void operator()() const {}
    };
    int copies = 0;
    UndoManager undo;
    UndoManager::Action action{Counted(&copies)};
    // Copies made while wrapping the callable in an Action aren't in question, so counting starts
    // here.
    copies = 0;
    undo.registerUndo(std::move(action));
    EXPECT_EQ(copies, 0);
    EXPECT_TRUE(undo.canUndo());
}
