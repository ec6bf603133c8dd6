/*
 * Tests the model behind the many-captures inspector without a widget: its summary lines, its
 * Capture Again and its Show in Finder. Each test builds the model from cell ids over the
 * fixture's fakes, changes cell states, runs, recorder or route, and then reads what the fakes
 * kept: the runs asked of the store, the questions put to the run gate and the paths given to the
 * desktop. The fakes are shared within a test, so the order of its steps matters.
 */
#include "VeltrixUI/Inspector/CaptureAgain.h"
#include "VeltrixUI/Inspector/ManyCapturesModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "tests/VeltrixUI/Inspector/ManyCapturesFixture.h"

#include <gtest/gtest.h>

namespace veltrix::ui {

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// ManyCapturesModel and outside the unnamed one. A line that is not there prints as a dash: "3
// captures selected | 2 failed | -".
inline void PrintTo(const ManyCapturesModel::Lines& lines, std::ostream* out) {
    *out << lines.headline << " | " << lines.failed.value_or("-") << " | " << lines.signedOut.value_or("-");
}

namespace {

class ManyCapturesModelTest : public testing::ManyCapturesFixture {
protected:
    // Each id must be a cell of the routed set: the fake looks it up there and gives nullopt for
    // others, which is dereferenced here unchecked. So call this while set "a" is routed.
    ManyCapturesModel many(const std::vector<std::string>& ids) {
        std::vector<Cell> cells;
        for (const auto& cellID : ids) cells.push_back(*captures.cell(cellID));
        return ManyCapturesModel(state, captures, runs, store, store, "a", cells);
    }
};

TEST_F(ManyCapturesModelTest, LinesCountTheSelectionAndOnlyFailuresAndSignOutsThatAreThere) {
    using Status = CellState::Status;
    using Lines = ManyCapturesModel::Lines;
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Status>> states;
        Lines expected;
    };
    const std::vector<std::string> three = {id("en-US"), id("de-DE"), id("fr-FR")};
    const std::vector<Case> cases = {
        {"none recorded", {}, {"3 captures selected", std::nullopt, std::nullopt}},
        {"all captured",
         {{id("en-US"), Status::captured}, {id("de-DE"), Status::captured}, {id("fr-FR"), Status::captured}},
         {"3 captures selected", std::nullopt, std::nullopt}},
        {"two failed, one signed out",
         {{id("en-US"), Status::failed}, {id("de-DE"), Status::signedOut}, {id("fr-FR"), Status::failed}},
         {"3 captures selected", "2 failed", "1 signed out"}},
        {"one signed out", {{id("de-DE"), Status::signedOut}}, {"3 captures selected", std::nullopt, "1 signed out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes outlive a row. Without this reset, "one signed out" would still count the two
        // failures of the row before.
        for (const auto& cellID : three) store.runController("a").box(cellID).setState(CellState());
        for (const auto& [cellID, state] : c.states) status(cellID, state);
        EXPECT_EQ(many(three).lines(), c.expected);
    }
    // A failure outside the selection does not count.
    status(id("de-DE"), Status::captured);
    status(id("en-US", "list"), Status::failed);
    EXPECT_EQ(many({id("en-US"), id("de-DE")}).lines(), (Lines{"2 captures selected", std::nullopt, std::nullopt}));
}

TEST_F(ManyCapturesModelTest, TheLinesFollowTheLiveCellStates) {
    // Made before the failure, so the second reading passes only if lines() looks at the boxes
    // again instead of keeping its first counts.
    const auto selection = many({id("en-US"), id("de-DE")});
    EXPECT_FALSE(selection.lines().failed);
    status(id("de-DE"), CellState::Status::failed);
    EXPECT_EQ(selection.lines().failed, "1 failed");
}

// During a recording neither the inspector's button, a tile's menu nor
// the header's Capture Again starts a run.
TEST_F(ManyCapturesModelTest, CaptureAgainDuringARecordingRunsNothing) {
    auto selection = many({id("en-US"), id("de-DE")});
    // The recorder need not start: isIdle() is false as soon as the store holds one.
    store.setRecorder(recording.recording(selection.cells().front().frame.flow, selection.cells().front()));
    ASSERT_TRUE(store.recorder());
    EXPECT_FALSE(selection.canCaptureAgain());
    selection.captureAgain();
    captureAgain(runs, state, store, selection.cells());
    // The gate was really asked, not passed by; the fake counts each canRun().
    EXPECT_EQ(runs.asked, 2);
    EXPECT_TRUE(store.runsAsked.empty());
    store.setRecorder(nullptr);
    EXPECT_TRUE(selection.canCaptureAgain());
}

TEST_F(ManyCapturesModelTest, CaptureAgainWaitsWhileAnyRunOfTheProjectIsActive) {
    // The active check covers just the controllers already handed out, so asking for "b" below is
    // also what enters it there.
    auto selection = many({id("en-US"), id("de-DE")});
    EXPECT_TRUE(selection.canCaptureAgain());
    // Another set's run in its setup check counts as active.
    store.runController("b").beginPreflight();
    EXPECT_TRUE(store.isAnyRunActive());
    EXPECT_FALSE(selection.canCaptureAgain());
    selection.captureAgain();
    EXPECT_TRUE(store.runsAsked.empty());
    store.runController("b").endPreflight();
    EXPECT_TRUE(selection.canCaptureAgain());
    selection.captureAgain();
    // The set's run of exactly those cells, through its setup check.
    ASSERT_EQ(store.runsAsked.size(), 1u);
    EXPECT_EQ(store.runsAsked[0].set, "a");
    EXPECT_EQ(store.runsAsked[0].cells, selection.cells());
    EXPECT_TRUE(store.runsAsked[0].checked);
}

TEST_F(ManyCapturesModelTest, CaptureAgainDoesNothingOffASetRoute) {
    auto selection = many({id("en-US"), id("de-DE")});
    state.setRoute(ContentRoute::flow("main"));
    selection.captureAgain();
    // The store is idle, so the gate says yes; the flow route is what stops the run.
    EXPECT_EQ(runs.asked, 1);
    EXPECT_TRUE(store.runsAsked.empty());
}

TEST_F(ManyCapturesModelTest, ShowInFinderRevealsThePicturesOfThoseWithOneInOneCall) {
    const std::filesystem::path enUS = captured("en-US");
    const std::filesystem::path frFR = captured("fr-FR");
    auto selection = many({id("en-US"), id("de-DE"), id("fr-FR")});
    // A marker that would still be there if nothing had been revealed.
    seen->revealed = {"untouched"};
    selection.showInFinder();
    EXPECT_EQ(seen->revealed,
              QStringList({QString::fromStdString(enUS.string()), QString::fromStdString(frFR.string())}));
    // None with a picture: the file manager opens on the project folder.
    auto bare = many({id("de-DE"), id("de-DE", "list")});
    bare.showInFinder();
    // Still the two paths from before: the second call revealed nothing and opened the folder
    // instead.
    EXPECT_EQ(seen->revealed.size(), 2);
    EXPECT_EQ(seen->opened, QList<QUrl>({QUrl::fromLocalFile(QString::fromStdString(store.folder().string()))}));
}

}  // namespace
}  // namespace veltrix::ui
