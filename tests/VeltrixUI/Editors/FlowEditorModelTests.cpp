// Row identity across every edit of the flow, the row edits and the
// selection they leave, and testing the flow up to a row on its test cell.

#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "tests/VeltrixUI/Editors/TapSteps.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using testing::tapOn;

// Runs a FlowEditorModel over a store opened in a test folder, changes the flow through the store
// or through the model, and compares the steps, row ids and selection that result. Steps are
// compared by value and equal ones may occur twice, so the tests take ids from rows() before a
// change and use them afterwards to tell which row is which. Where a selection is checked after a
// change written through the store, applyPendingSelection comes first; the model's own edits show
// theirs at once. The last tests cover the cell a flow is tested on and the request such a test
// makes.
const FlowStep L = FlowStep::launch();
const FlowStep A = tapOn("a");
const FlowStep B = tapOn("b");
const FlowStep B2 = tapOn("b2");
const FlowStep C = tapOn("c");

class FlowEditor : public testing::StoreFolder {
protected:
    FlowEditor() {
        store = open();
        store->setUndoClock(time.clock(), time.mouse());
        store->setUndoManager(&undo);
    }
    // Writes the project back through the store and past the model, so the model meets the change
    // as one made elsewhere and has to match old rows to new steps itself.
    void setFlow(std::vector<FlowStep> steps) {
        std::optional<Project> p = store->project();
        p->flows["main"] = std::move(steps);
        store->setProject(std::move(p));
    }
    std::vector<FlowStep> flow() const { return store->project()->flows.at("main"); }
    std::vector<QUuid> ids(FlowEditorModel& model) {
        std::vector<QUuid> ids;
        for (const auto& row : model.rows()) ids.push_back(row.id);
        return ids;
    }
    // An empty selection equals no row's id, so nothing selected and a selected id that no row has
    // both give nullopt.
    std::optional<int> selectedIndex(FlowEditorModel& model) {
        const auto rows = model.rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == model.selectedRow()) return int(i);
        return std::nullopt;
    }

    // Members are destroyed in reverse order: the store goes first, while the undo manager and the
    // clock it was given still exist.
    testing::FakeClock time;
    UndoManager undo;
    std::unique_ptr<ProjectStore> store;
};

TEST_F(FlowEditor, RowsKeepTheirIdsThroughEveryChangeOfTheFlow) {
    struct Case {
        const char* what;
        std::vector<FlowStep> before;
        std::optional<int> selected;
        std::vector<FlowStep> after;
        // For each new row, the old row whose id it keeps; -1: a fresh id.
        std::vector<int> kept;
        // A single added row takes the selection, as in "a deleted step back", while several added
        // rows leave it alone. A removed selected row hands it to the row now in its place, or to
        // the new last row.
        std::optional<int> selectedAfter;
    };
    // Taking "two steps swapped": {L, A, B} with row 1 selected becomes {L, B, A}. kept {0, 2, 1}
    // says that new row 1 has the id of old row 2 and new row 2 that of old row 1, so the
    // selection follows A to index 2.
    const Case cases[] = {
        {"nothing changes", {L, A, B}, std::nullopt, {L, A, B}, {0, 1, 2}, std::nullopt},
        {"a step edited in place", {L, A, B}, 1, {L, B2, B}, {0, 1, 2}, 1},
        {"the step after the selection edited", {L, A, B}, 2, {L, B2, B}, {0, 1, 2}, 2},
        {"two steps swapped", {L, A, B}, 1, {L, B, A}, {0, 2, 1}, 2},
        {"moved to the end", {A, B, C}, 0, {B, C, A}, {1, 2, 0}, 2},
        {"a deleted step back", {L, B}, std::nullopt, {L, A, B}, {0, -1, 1}, 1},
        {"several added", {L}, 0, {L, A, B}, {0, -1, -1}, 0},
        {"the selected step removed", {L, A, B}, 1, {L, B}, {0, 2}, 1},
        {"the selected last step removed", {L, A, B}, 2, {L, A}, {0, 1}, 1},
        {"the only step removed", {A}, 0, {}, {}, std::nullopt},
        {"another step removed", {L, A, B}, 2, {L, B}, {0, 2}, 1},
    };
    for (const Case& c : cases) {
        setFlow(c.before);
        // Each case gets a new model, so no ids or selection carry over from the case before.
        FlowEditorModel model(*store, *store, "main");
        const auto before = ids(model);
        EXPECT_EQ(ids(model), before) << c.what;  // read twice, the same ids
        EXPECT_EQ(model.selectedRow(), std::nullopt) << c.what;
        if (c.selected) model.setSelection(before[std::size_t(*c.selected)]);
        setFlow(c.after);
        model.applyPendingSelection();
        const auto after = ids(model);
        // The loop below indexes kept by the new rows, so a difference in size has to end the test
        // here.
        ASSERT_EQ(after.size(), c.kept.size()) << c.what;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (c.kept[i] < 0)
                EXPECT_EQ(std::count(before.begin(), before.end(), after[i]), 0) << c.what << " row " << i;
            else
                EXPECT_EQ(after[i], before[std::size_t(c.kept[i])]) << c.what << " row " << i;
        }
        EXPECT_EQ(selectedIndex(model), c.selectedAfter) << c.what;
    }
}

// One step added to a flow that has rows is selected, but the first step of a flow first seen
// empty is not: {A} leaves nothing selected, and {A, B} then selects index 1.
TEST_F(FlowEditor, AFlowFirstSeenEmptySelectsNothingForItsFirstChange) {
    setFlow({});
    FlowEditorModel model(*store, *store, "main");
    EXPECT_TRUE(model.rows().empty());
    setFlow({A});
    model.applyPendingSelection();
    EXPECT_EQ(model.selectedRow(), std::nullopt);
    setFlow({A, B});
    model.applyPendingSelection();
    EXPECT_EQ(selectedIndex(model), 1);
}

TEST_F(FlowEditor, RowEditsWriteTheFlowAndChooseTheSelection) {
    setFlow({L, A, B});
    FlowEditorModel model(*store, *store, "main");
    auto rows = model.rows();
    // Paste: after the selected row, else at the end; the last pasted selected.
    model.paste({C});
    EXPECT_EQ(flow(), (std::vector<FlowStep>{L, A, B, C}));
    EXPECT_EQ(selectedIndex(model), 3);
    model.setSelection(rows[0].id);
    // With row 0 selected the three steps land at 1, 2 and 3. The selection is at 3 and not at 1,
    // where an equal C stands, so it goes by row and not by the step's value.
    model.paste({C, B2, C});
    EXPECT_EQ(flow(), (std::vector<FlowStep>{L, C, B2, C, A, B, C}));
    EXPECT_EQ(selectedIndex(model), 3);
    model.paste({});
    EXPECT_EQ(flow().size(), 7u);
    // The ids of the rows there before stay.
    EXPECT_EQ(model.rows()[4].id, rows[1].id);

    setFlow({L, A, A});
    rows = model.rows();
    model.setSelection(rows[1].id);
    model.remove(rows[1].id);
    EXPECT_EQ(flow(), (std::vector<FlowStep>{L, A}));
    EXPECT_EQ(model.selectedRow(), rows[2].id);  // the equal one after it, with its id
    model.remove(rows[2].id);
    EXPECT_EQ(model.selectedRow(), rows[0].id);  // the last: the one before
    model.remove(rows[0].id);
    EXPECT_TRUE(model.rows().empty());
    EXPECT_EQ(model.selectedRow(), std::nullopt);

    setFlow({L, A, B});
    rows = model.rows();
    model.setSelection(rows[2].id);
    model.remove(rows[0].id);
    EXPECT_EQ(model.selectedRow(), rows[2].id);  // another row's deletion keeps it
    // rows was read before the first step was removed, so rows[1] now stands at index 0. Its copy
    // goes in at index 1 and takes the selection.
    model.duplicate(rows[1].id);
    EXPECT_EQ(flow(), (std::vector<FlowStep>{A, A, B}));
    EXPECT_EQ(selectedIndex(model), 1);
    // Unlike paste, add doesn't insert after the selected row 1: the new step is the fourth, at
    // index 3.
    model.add(C);
    EXPECT_EQ(selectedIndex(model), 3);
}

TEST_F(FlowEditor, MovesStayInsideTheListAndKeepIds) {
    setFlow({L, A, B});
    FlowEditorModel model(*store, *store, "main");
    const auto rows = model.rows();
    // Counting the writes shows that a move past either end, or of an unknown id, doesn't write at
    // all; comparing the flow alone would miss a write of equal steps.
    QSignalSpy writes(&filesOf(*store).events(), &FilesEvents::workingChanged);
    model.move(rows[0].id, -1);
    model.move(rows[2].id, 1);
    model.move(QUuid::createUuid(), 1);
    EXPECT_EQ(writes.count(), 0);
    model.move(rows[2].id, -1);
    EXPECT_EQ(flow(), (std::vector<FlowStep>{L, B, A}));
    EXPECT_EQ(ids(model), (std::vector<QUuid>{rows[0].id, rows[2].id, rows[1].id}));
    // The list's drop: rows 0 and 1 before the end.
    model.moveRows(0, 1, 3);
    // The destination counts positions as they were before the move: in {L, B, A}, 3 is the place
    // after A, which gives {A, L, B}.
    EXPECT_EQ(flow(), (std::vector<FlowStep>{A, L, B}));
    EXPECT_EQ(ids(model), (std::vector<QUuid>{rows[1].id, rows[0].id, rows[2].id}));
}

TEST_F(FlowEditor, TheBindingEditsItsRowWhereverItStands) {
    setFlow({L, A, B});
    // Held by pointer so that the model can be destroyed while its binding lives on.
    auto model = std::make_unique<FlowEditorModel>(*store, *store, "main");
    const auto rows = model->rows();
    model->setSelection(rows[1].id);
    auto binding = model->step(rows[1].id);
    ASSERT_TRUE(binding);
    binding->set(B);  // equal to another row's step, still its own row
    EXPECT_EQ(flow(), (std::vector<FlowStep>{L, B, B}));
    EXPECT_EQ(ids(*model), ids(*model));
    EXPECT_EQ(model->rows()[1].id, rows[1].id);
    EXPECT_EQ(model->selectedRow(), rows[1].id);
    EXPECT_EQ(binding->get(), B);
    EXPECT_FALSE(model->step(QUuid::createUuid()));
    model.reset();
    binding->set(C);  // the model is gone: dropped
    // Without its model the binding gives A, the step its row held when the binding was made, not
    // the B that the store has there now.
    EXPECT_EQ(binding->get(), A);
    EXPECT_EQ(flow(), (std::vector<FlowStep>{L, B, B}));
}

TEST_F(FlowEditor, SelectPrefersTheHintedRowThenTheFirstEqualStep) {
    setFlow({L, A, B, A});
    FlowEditorModel model(*store, *store, "main");
    model.select(A, 3);
    EXPECT_EQ(selectedIndex(model), 3);
    // The hinted row 2 holds B and not A, so the hint is passed over and the first A, at index 1,
    // is chosen. A step that is nowhere in the flow, like C below, clears the selection.
    model.select(A, 2);
    EXPECT_EQ(selectedIndex(model), 1);
    model.select(C, 0);
    EXPECT_EQ(model.selectedRow(), std::nullopt);
    // The flow up to a row includes that row.
    EXPECT_EQ(model.flow(model.rows()[1].id), (std::vector<FlowStep>{L, A}));
    EXPECT_EQ(model.flow(QUuid::createUuid()), std::nullopt);
}

TEST_F(FlowEditor, TheTestCellIsTheFirstOfTheSetsInNameOrder) {
    std::optional<Project> p = store->project();
    p->flows["other"] = {L};
    p->sets["a"].frames = {testing::frame("intro", "other"), testing::frame("list")};
    p->sets["0"] = testing::setOf({testing::frame("x", "other")});
    store->setProject(p);
    // Set "0" comes first by name but has no frame on main, and the first frame of "a" uses the
    // other flow, so the choice falls on "list". For "other" both sets would do, and "0" wins.
    FlowEditorModel main(*store, *store, "main");
    ASSERT_TRUE(main.testCell());
    EXPECT_EQ(main.testCell()->setName, "a");
    EXPECT_EQ(main.testCell()->frame.name, "list");
    EXPECT_EQ(FlowEditorModel(*store, *store, "other").testCell()->setName, "0");
    EXPECT_EQ(FlowEditorModel(*store, *store, "none").testCell(), std::nullopt);
}

TEST_F(FlowEditor, TestUpToARowRunsOneCellOnTheCutFlow) {
    std::optional<SetupRequest> asked;
    // Keeps the request and hands back no setup model, so the test can look at what would be run.
    store->makeSetupModel = [&](SetupRequest request) {
        asked = std::move(request);
        return std::shared_ptr<SetupModel>();
    };
    setFlow({L, FlowStep::wait(1), FlowStep::wait(2)});
    FlowEditorModel model(*store, *store, "main");
    // A project with a problem does nothing.
    std::optional<Project> broken = store->project();
    broken->flows["bad"] = {A};
    store->setProject(broken);
    // The problem lies in the flow "bad", not in the tested one, and still keeps the test from
    // starting.
    model.test(model.rows()[0].id);
    EXPECT_FALSE(store->isAnyRunActive());
    broken->flows.erase("bad");
    store->setProject(broken);
    model.test(model.rows()[0].id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.has_value(); }, 10000));
    ASSERT_EQ(asked->cells.size(), 1u);
    EXPECT_EQ(asked->cells[0].id(), model.testCell()->id());
    // The cut is made only in the project the request carries: one step there, while the store's
    // flow keeps its three.
    EXPECT_EQ(asked->bundle->project.flows.at("main"), std::vector<FlowStep>{L});
    EXPECT_EQ(flow().size(), 3u);
    // It captures into a scratch folder of its own, never the set's output, as a test.
    ASSERT_TRUE(store->testOutput());
    EXPECT_EQ(asked->bundle->outputRoot(), *store->testOutput());
    EXPECT_NE(asked->bundle->outputRoot(), store->bundle()->outputRoot());
    ASSERT_TRUE(store->lastTest());
    EXPECT_EQ(store->lastTest()->title(), "Test of main up to step 1 of 3");
}

}  // namespace
}  // namespace veltrix::ui
