// A frame row of the set's inspector without widgets: the name draft and its
// commit, refusals, the typing registry, and the menu's named undo steps.

#include "VeltrixUI/Inspector/FrameRowModel.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "tests/VeltrixUI/Inspector/InspectorFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace veltrix::ui::testing {
namespace {

using Strings = std::vector<std::string>;

// A row is a snapshot: it is built from the project as it stands and these tests refresh it by
// hand, so a test that edits or undoes must call update() with the frame read again before
// expecting the row to follow.
class FrameRowModelTest : public InspectorFixture {
protected:
    // The row of the set's frame at that place, as the inspector builds it now.
    std::unique_ptr<FrameRowModel> row(int index, const std::string& set = "a") {
        // The index has to be below the set's frame count, as the subscript checks nothing. The
        // count is taken at this moment too, and it is what decides whether the row may move down
        // or go.
        const CaptureSet& s = setNamed(set);
        return std::make_unique<FrameRowModel>(*model, *store, set, index, static_cast<int>(s.frames.size()),
                                               s.frames[static_cast<std::size_t>(index)]);
    }
    // The frames come in by reopening the project, which leaves no undo step behind. The move test
    // relies on that when it expects canUndo() to be false at its end.
    void threeFrames() {
        reopenWith([](Project& p) { p.sets["a"].frames = {frame("home"), frame("list"), frame("cart")}; });
    }
};

struct RenameCase {
    std::string typed;
    // Compared with the window model's refusal as a whole, so none also covers a commit that
    // changed nothing, such as " home " trimmed to the name the frame already has.
    std::optional<std::string> problem;  // none: renamed
    std::string draftAfter;
    Strings framesAfter;
};

// The cases share one row and one project, so their order matters. The first five leave "home" in
// place, and the last, which really renames, has to stay at the end. The name of 183 characters is
// one past the 182 its message allows.
TEST_F(FrameRowModelTest, ACommitRenamesOrShowsTheNameTheFrameKeptWithTheReason) {
    const std::vector<RenameCase> cases{
        {" home ", std::nullopt, "home", {"home", "list"}},
        {"list", "a already has a frame called \u201Clist\u201D.", "home", {"home", "list"}},
        {"", "A frame needs a name.", "home", {"home", "list"}},
        {"my/frame",
         "\u201Cmy/frame\u201D can't be a frame's name. Use letters, digits, hyphens, underscores and dots.",
         "home",
         {"home", "list"}},
        {std::string(183, 'f'),
         "A frame's name can't be longer than 182 characters here: the names of the files named after it would pass "
         "the 255 a disk allows.",
         "home",
         {"home", "list"}},
        {"  start\t", std::nullopt, "start", {"start", "list"}},
    };
    auto first = row(0);
    for (const RenameCase& c : cases) {
        // The refusal lives in the window model, not in the row, so it is cleared to make sure
        // that what is read after the commit belongs to this case.
        model->setRenameProblem(std::nullopt);
        // Gives the row the name the project holds now, so that a refused draft has the right name
        // to fall back to.
        first->update(0, 2, setNamed("a").frames[0]);
        first->setDraft(c.typed);
        first->commit();
        EXPECT_EQ(model->renameProblem(), c.problem) << c.typed;
        EXPECT_EQ(first->draft(), c.draftAfter) << c.typed;
        EXPECT_EQ(frameNames(), c.framesAfter) << c.typed;
    }
    // Of the six commits only the last changed a name, "home" to "start", and it is the step named
    // here.
    EXPECT_EQ(undo.undoActionName(), "Rename Frame");
}

TEST_F(FrameRowModelTest, AFocusedFieldCommitsThroughTheTypingRegistryAndWhenItLosesFocus) {
    auto first = row(0);
    // Stands for the field gaining focus. From here the registry knows the row, so the commit()
    // below reaches it without the test naming it.
    first->setNaming(true);
    first->setDraft("start");
    TypingInProgress::commit();
    EXPECT_EQ(frameNames(), (Strings{"start", "list"}));

    // The project already says "start". The row is told so before the next draft, so "begin" is a
    // rename from the current name.
    first->update(0, 2, setNamed("a").frames[0]);
    first->setDraft("begin");
    // Losing focus commits by itself, with no call to commit().
    first->setNaming(false);
    EXPECT_EQ(frameNames(), (Strings{"begin", "list"}));
    // Unfocused, the registry holds nothing of the row.
    first->setDraft("later");
    TypingInProgress::commit();
    EXPECT_EQ(frameNames(), (Strings{"begin", "list"}));
}

TEST_F(FrameRowModelTest, ARowThatGoesCommitsNothing) {
    auto first = row(0);
    first->setNaming(true);
    first->setDraft("start");
    // The row goes while it is registered and holds an uncommitted draft. Its destruction must
    // neither rename the frame nor leave an entry behind, or the commit() below would call into a
    // destroyed object.
    first.reset();
    TypingInProgress::commit();
    EXPECT_EQ(frameNames(), (Strings{"home", "list"}));
}

TEST_F(FrameRowModelTest, ANewNameReachesTheDraftOnlyWhileTheFieldHasNoFocus) {
    auto first = row(0);
    QSignalSpy drafts(first.get(), &FrameRowModel::draftChanged);
    // This frame is not the project's: update() takes what it is handed, so a new name can be
    // tried without a rename.
    first->update(0, 2, frame("start"));
    EXPECT_EQ(first->draft(), "start");
    EXPECT_EQ(drafts.count(), 1);
    first->setNaming(true);
    first->setDraft("typed");
    first->update(0, 2, frame("home"));
    EXPECT_EQ(first->draft(), "typed");
    first->update(0, 2, frame("home"));
    // Still the one signal from the first update. Neither setDraft() nor the two updates held back
    // by the focus emitted another.
    EXPECT_EQ(drafts.count(), 1);
}

// An undo while the field has focus: with nothing typed since, the name the
// frame has again replaces the draft, and leaving the field renames nothing.
TEST_F(FrameRowModelTest, AnUndoneRenameReachesAFocusedFieldWithNothingTypedAndLeavingCommitsNothing) {
    auto first = row(0);
    first->setNaming(true);
    first->setDraft("start");
    // Committing keeps the focus but settles the draft, so the row counts as having nothing typed
    // when the undo comes.
    first->commit();
    ASSERT_EQ(frameNames(), (Strings{"start", "list"}));
    undo.undo();
    ASSERT_EQ(frameNames(), (Strings{"home", "list"}));
    first->update(0, 2, setNamed("a").frames[0]);
    EXPECT_EQ(first->draft(), "home");
    first->setNaming(false);
    TypingInProgress::commit();
    EXPECT_EQ(frameNames(), (Strings{"home", "list"}));
    // A rename made on leaving the field would have been a new step, and the undone one could no
    // longer be redone.
    EXPECT_TRUE(undo.canRedo());
}

// A name typed back to the one the frame has leaves nothing typed: a later undo still reaches the field.
TEST_F(FrameRowModelTest, ANameTypedBackToTheFramesOwnLetsALaterUndoReachTheField) {
    auto first = row(0);
    first->setNaming(true);
    first->setDraft("start");
    first->commit();
    // The draft equals the name just committed, so the second commit has nothing to rename and
    // adds no step. That is why the single undo below goes straight back to "home".
    first->setDraft("start");
    first->commit();
    undo.undo();
    ASSERT_EQ(frameNames(), (Strings{"home", "list"}));
    first->update(0, 2, setNamed("a").frames[0]);
    EXPECT_EQ(first->draft(), "home");
    first->setNaming(false);
    TypingInProgress::commit();
    EXPECT_EQ(frameNames(), (Strings{"home", "list"}));
}

TEST_F(FrameRowModelTest, MoveUpOnTheThirdRowSwapsItWithTheSecondAndOneUndoSwapsBack) {
    threeFrames();
    row(2)->move(-1);
    EXPECT_EQ(frameNames(), (Strings{"home", "cart", "list"}));
    EXPECT_EQ(undo.undoActionName(), "Move Frame");
    undo.undo();
    EXPECT_EQ(frameNames(), (Strings{"home", "list", "cart"}));
    // The last row can't go down nor the first up. Both calls leave the order alone, and as
    // canUndo() is false afterwards, neither added a step.
    row(2)->move(+1);
    row(0)->move(-1);
    EXPECT_EQ(frameNames(), (Strings{"home", "list", "cart"}));
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(FrameRowModelTest, DeleteFrameAsksNothingAndUndoBringsTheFrameBack) {
    threeFrames();
    row(1)->remove();
    EXPECT_EQ(frameNames(), (Strings{"home", "cart"}));
    EXPECT_EQ(undo.undoActionName(), "Delete Frame");
    undo.undo();
    EXPECT_EQ(frameNames(), (Strings{"home", "list", "cart"}));
}

struct MenuCase {
    int index;
    int count;
    bool up, down, remove;
};

// The flags follow the index and count given to update(), not the project, which is how one row
// over a set of two frames can play the third of three. In {2, 3} the index is count - 1, so down
// is off; in {0, 1} the row is both first and last and nothing is offered.
TEST_F(FrameRowModelTest, TheMenuKeepsTheFirstRowFromMovingUpTheLastDownAndTheOnlyFrameFromGoing) {
    const std::vector<MenuCase> cases{
        {0, 3, false, true, true}, {1, 3, true, true, true}, {2, 3, true, false, true}, {0, 1, false, false, false}};
    auto r = row(0);
    for (const MenuCase& c : cases) {
        r->update(c.index, c.count, frame("home"));
        EXPECT_EQ(r->canMoveUp(), c.up) << c.index << "/" << c.count;
        EXPECT_EQ(r->canMoveDown(), c.down) << c.index << "/" << c.count;
        EXPECT_EQ(r->canDelete(), c.remove) << c.index << "/" << c.count;
    }
    auto only = row(0, "b");
    // The row itself refuses to remove a set's only frame, so the rule holds even when the call
    // doesn't come through the menu.
    only->remove();
    EXPECT_EQ(frameNames("b"), Strings{"home"});
}

// The position is the index plus one, padded to two digits but never cut: 8 gives "09", 9 gives
// "10" and 99 gives "100". The label for the name field uses the same number without padding, so
// index 0 reads "Name of frame 1".
TEST_F(FrameRowModelTest, PositionsShowAtLeastTwoDigits) {
    const std::vector<std::pair<int, QString>> cases{{0, "01"}, {8, "09"}, {9, "10"}, {99, "100"}, {122, "123"}};
    auto r = row(0);
    for (const auto& [index, shown] : cases) {
        r->update(index, 200, frame("home"));
        EXPECT_EQ(r->position(), shown);
        EXPECT_EQ(r->nameLabel(), "Name of frame " + QString::number(index + 1));
    }
}

TEST_F(FrameRowModelTest, ThePickersWriteTheFramesFlowAndState) {
    reopenWith([](Project& p) {
        p.flows["other"] = {FlowStep::launch()};
        p.sets["a"].frames[1].state = "cart";
    });
    row(1)->chooseFlow("other");
    // Choosing a flow leaves the state "cart" as it was; the two pickers write separate fields.
    EXPECT_EQ(setNamed("a").frames[1], frame("list", "other", "cart"));
    time.advance(1);
    // No value clears the state and keeps the flow. The row is built anew so that it starts from
    // the frame with the flow just chosen.
    row(1)->chooseState(std::nullopt);
    EXPECT_EQ(setNamed("a").frames[1], frame("list", "other"));
    EXPECT_EQ(undo.undoActionName(), "Edit");
}

}  // namespace
}  // namespace veltrix::ui::testing
