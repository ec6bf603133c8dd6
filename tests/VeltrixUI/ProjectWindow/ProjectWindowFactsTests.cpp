// What the menus read of the window model, and the view, zoom and picture
// commands they call.

#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/TemplateDesign/StageController.h"

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

// Each check reads one menu item built from model->facts() alone, so a wrong answer can come from
// the facts the model reports or from the rule Menus applies to them.
class WindowFacts : public WindowFixtureOf<ProjectWindowModel> {
protected:
    const std::string home = "a/en-US/phone/light/home";
    const std::string list = "a/en-US/phone/light/list";

    // The item's enabled state (and title) in the menus made from the model.
    std::pair<bool, std::string> item(MenuCommand command, std::optional<EditableKind> kind = std::nullopt) {
        // Only the window part of the state is filled in; everything else keeps its default. The
        // item is then looked up by command and kind together, as newItem exists once for each
        // kind.
        MenuState state;
        state.window = model->facts();
        MenuItem like;
        like.command = command;
        like.kind = kind;
        const auto found = Menus::find(state, like);
        if (!found) ADD_FAILURE() << "no item";
        return found ? std::pair{found->enabled, found->title} : std::pair{false, std::string()};
    }
    bool enabled(MenuCommand command, std::optional<EditableKind> kind = std::nullopt) {
        return item(command, kind).first;
    }
    // A record of the cell with its picture at `relative` under the output folder.
    void captured(const std::string& cellID, const std::string& relative,
                  CellState::Status status = CellState::Status::captured) {
        // Sets up the cell's state in the store only. No picture file is written, so a test that
        // needs one on disk has to write it itself.
        CellState state;
        state.result = status;
        CellRecord record;
        record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), relative, 1, 1});
        state.record = record;
        // The run belongs to the set named before the first slash: "a/en-US/phone/light/home" goes
        // to the run of "a".
        store->runController(cellID.substr(0, cellID.find('/'))).box(cellID).setState(state);
    }
};

TEST_F(WindowFacts, TheMenusFollowTheWindowsState) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::vector<MenuCommand> on;
        std::vector<MenuCommand> off;
    };
    // The lambdas capture the fixture, not the current model, so each arrange() works on the model
    // that reopen() has just made. The lists name only the commands a case is about; a command in
    // neither list is not checked.
    const Case cases[] = {
        {"nothing routed, clean",
         [] {},
         {MenuCommand::toggleSidebar, MenuCommand::toggleInspector, MenuCommand::importPose, MenuCommand::zoomIn},
         {MenuCommand::save, MenuCommand::revert, MenuCommand::runAll, MenuCommand::toggleRunLog,
          MenuCommand::exportImages, MenuCommand::stop, MenuCommand::openSimulator, MenuCommand::deselectAll,
          MenuCommand::nextProblem, MenuCommand::renderListing, MenuCommand::tryClockAgain}},
        {"a set",
         [&] { model->setRoute(ContentRoute::set("a")); },
         {MenuCommand::runAll, MenuCommand::toggleRunLog, MenuCommand::exportImages, MenuCommand::saveReleaseReference},
         {MenuCommand::runFailed, MenuCommand::captureSelected, MenuCommand::save}},
        {"a set with a failed capture",
         [&] {
             model->setRoute(ContentRoute::set("a"));
             captured(home, "a/en-US/phone/light/01-home.png", CellState::Status::failed);
         },
         {MenuCommand::runFailed},
         {}},
        {"an edit",
         [&] { change([](Project& p) { p.output = "elsewhere"; }); },
         {MenuCommand::save, MenuCommand::revert},
         {}},
        {"one selected capture",
         [&] {
             model->setRoute(ContentRoute::set("a"));
             model->setSelection({{"a", {home}}});
         },
         {MenuCommand::captureSelected, MenuCommand::openSimulator, MenuCommand::deselectAll},
         {}},
        {"the viewer over the set",
         [&] {
             model->setRoute(ContentRoute::set("a"));
             model->setSelection({{"a", {home}}});
             // The set's selection is still there under the viewer, yet deselectAll goes off
             // because the viewer is in front. openSimulator stays on.
             model->setPath({DetailPage::capture({home})});
         },
         {MenuCommand::openSimulator},
         {MenuCommand::deselectAll, MenuCommand::toggleRunLog}},
        {"a rename waiting to move the set's captures",
         [&] {
             // The set goes by its new name at once, so the route has to use "c". Until the save
             // has moved the captures, running and exporting stay off.
             store->rename(EditableKind::set, "a", "c");
             model->setRoute(ContentRoute::set("c"));
         },
         {MenuCommand::save},
         {MenuCommand::runAll, MenuCommand::exportImages}},
        {"a run in its setup check",
         [&] {
             // The hold must come before beginRun, or the run could get past its setup check
             // before the menus are read.
             runner->hold();
             // The routed set is "b" while the run is on "a": a run in its setup check turns
             // runAll off for other sets too.
             model->setRoute(ContentRoute::set("b"));
             store->beginRun("a", store->project()->cells("a", {}));
         },
         {MenuCommand::stop},
         {MenuCommand::runAll, MenuCommand::exportImages, MenuCommand::saveReleaseReference}},
        {"a sheet over the window",
         [&] {
             model->setRoute(ContentRoute::set("a"));
             model->setSheet(ProjectSheet{ProjectSheet::Export{}});
         },
         {MenuCommand::runAll},
         {MenuCommand::exportImages, MenuCommand::importPose}},
        {"a pose import's result waiting",
         [&] {
             // A finished import counts as busy for as long as its result is set, so a second
             // import cannot be started over it.
             model->setPoseImport({false, PoseImportFlow::Done{{"ipad"}, PoseDestination::project}});
         },
         {},
         {MenuCommand::importPose}},
        {"a flow",
         [&] { model->setRoute(ContentRoute::flow("main")); },
         {MenuCommand::toggleRunLog, MenuCommand::recordFlow},
         {MenuCommand::runAll}},
        {"a profile",
         [&] { model->setRoute(ContentRoute::profile("clean")); },
         {},
         {MenuCommand::toggleInspector, MenuCommand::toggleRunLog}},
    };
    for (const Case& c : cases) {
        // A new window for each case, so that the route, selection, sheet or edit of the case
        // before does not carry over.
        reopen();
        c.arrange();
        for (MenuCommand command : c.on) EXPECT_TRUE(enabled(command)) << c.what << ": " << int(command);
        for (MenuCommand command : c.off) EXPECT_FALSE(enabled(command)) << c.what << ": " << int(command);
        // The run is stopped before the held calls are let go, so it does not carry on from its
        // setup check into the next case. Both calls are made after every case, also where nothing
        // ran or was held.
        store->stopAllRuns();
        runner->release();
    }
}

TEST_F(WindowFacts, AProjectThatDidNotLoadOffersNoNewItemsOrPanes) {
    // Checked first with a good project, so that the refusals below can be put down to the broken
    // file.
    EXPECT_TRUE(enabled(MenuCommand::newItem, EditableKind::flow));
    writeFile("project.json", "{ not json");
    reopen();
    for (EditableKind kind : EditableKinds::allCases) EXPECT_FALSE(enabled(MenuCommand::newItem, kind));
    EXPECT_FALSE(enabled(MenuCommand::toggleSidebar));
    EXPECT_FALSE(enabled(MenuCommand::toggleInspector));
    EXPECT_FALSE(enabled(MenuCommand::importPose));
}

TEST_F(WindowFacts, TheToggleTitlesAndTogglesGoBothWays) {
    model->setRoute(ContentRoute::set("a"));
    EXPECT_EQ(item(MenuCommand::toggleInspector).second, "Hide Inspector");
    model->toggleInspector();
    EXPECT_FALSE(model->inspectorShown());
    EXPECT_EQ(item(MenuCommand::toggleInspector).second, "Show Inspector");
    model->toggleSidebar();
    EXPECT_EQ(model->sidebarVisibility(), SidebarVisibility::detailOnly);
    EXPECT_EQ(item(MenuCommand::toggleSidebar).second, "Show Sidebar");
    model->toggleSidebar();
    EXPECT_EQ(model->sidebarVisibility(), SidebarVisibility::all);
    model->toggleRunLog();
    EXPECT_TRUE(model->runLogShown());
    EXPECT_EQ(item(MenuCommand::toggleRunLog).second, "Hide Run Log");

    // Where the pane cannot show, its toggle does nothing.
    model->setRoute(ContentRoute::profile("clean"));
    // The inspector was left hidden and the run log shown, so a toggle that wrongly took effect
    // would show up in either flag.
    model->toggleInspector();
    model->toggleRunLog();
    EXPECT_FALSE(model->inspectorShown());
    EXPECT_TRUE(model->runLogShown());
}

TEST_F(WindowFacts, ZoomStepsTheGridsTilesWithinTheirBoundsWhenNoStageIsInFront) {
    model->setRoute(ContentRoute::set("a"));
    // Heights are kept per grid, and a grid that was never zoomed starts from 260, the height
    // zoomActualSize goes back to. One step gives 325, six more stop at the upper bound of 480,
    // and six steps down from 260 stop at 120.
    model->zoomIn();
    EXPECT_DOUBLE_EQ(model->tileHeight().at("a"), 325);
    for (int i = 0; i < 6; ++i) model->zoomIn();
    EXPECT_DOUBLE_EQ(model->tileHeight().at("a"), 480);
    model->zoomActualSize();
    EXPECT_DOUBLE_EQ(model->tileHeight().at("a"), 260);
    for (int i = 0; i < 6; ++i) model->zoomOut();
    EXPECT_DOUBLE_EQ(model->tileHeight().at("a"), 120);

    // For a grid, zoomToFit hands the work to the fitColumns callback, once for each call.
    int fitted = 0;
    model->fitColumns = [&] { ++fitted; };
    model->zoomToFit();
    EXPECT_EQ(fitted, 1);

    // An export's grid has its own "export:" key, so an export and a set of the same name keep
    // separate heights.
    model->setRoute(ContentRoute::exportNamed("final"));
    model->zoomIn();
    EXPECT_DOUBLE_EQ(model->tileHeight().at("export:final"), 325);
    model->setRoute(ContentRoute::flow("main"));
    model->zoomIn();
    // A flow has no grid, so zooming there adds no entry: the two are still "a" and
    // "export:final".
    EXPECT_EQ(model->tileHeight().size(), 2u);
}

TEST_F(WindowFacts, ZoomActsOnTheViewersStageWithTheViewerInFront) {
    model->setRoute(ContentRoute::set("a"));
    model->setPath({DetailPage::capture({home})});
    EXPECT_EQ(model->currentStage(), &model->stage());
    model->zoomActualSize();
    EXPECT_EQ(model->stage().mode(), StageController::Mode{StageController::Percent{1}});
    model->zoomToFit();
    EXPECT_EQ(model->stage().mode(), StageController::Mode{StageController::Fit{}});
    // With no view attached the step has nothing to work from, and the mode stays at Fit.
    model->zoomIn();  // no stage view yet
    EXPECT_EQ(model->stage().mode(), StageController::Mode{StageController::Fit{}});
    // None of the zooms above reached the grid of set "a" that lies under the viewer.
    EXPECT_TRUE(model->tileHeight().empty());
    model->setPath({DetailPage::exportFile(QUrl::fromLocalFile("/x.png"))});
    EXPECT_EQ(model->currentStage(), &model->exportStage());
}

// Records what the model sends to the desktop, so that the tests touch neither the real clipboard
// nor the file browser.
class FakeDesktop : public Desktop {
public:
    QString clipboard = "before";
    QString revealed;
    void copyText(const QString& text) override { clipboard = text; }
    QString copiedText() const override { return clipboard; }
    bool openUrl(const QUrl&) override { return true; }
    void reveal(const QString& path) override { revealed = path; }
};

TEST_F(WindowFacts, PicturesAreThoseOnDiskInsideTheOutputFolder) {
    auto desktop = std::make_unique<FakeDesktop>();
    // The reference is taken before the object is moved into the shared slot, which then owns it.
    // It is valid only until the last line of the test puts another desktop there.
    FakeDesktop& seen = *desktop;
    Desktop::setShared(std::move(desktop));
    const fs::path output = folder() / Project::defaultOutput;
    // The path spells out the default output folder, so it has to change along with
    // Project::defaultOutput.
    writeFile("captures/a/en-US/phone/light/01-home.png", "png");
    writeFile("outside.png", "png");
    captured(home, "a/en-US/phone/light/01-home.png");
    // From the output folder this leads to the outside.png written above. The file exists, so it
    // is left out for where it lies and not for being missing.
    captured(list, "../outside.png");
    model->setRoute(ContentRoute::set("a"));
    model->setSelection({{"a", {home, list}}});

    EXPECT_EQ(model->selectedPictures(), std::vector<fs::path>{output / "a/en-US/phone/light/01-home.png"});
    model->copyPaths();
    EXPECT_EQ(seen.clipboard.toStdString(), (output / "a/en-US/phone/light/01-home.png").string());
    // With no usable picture selected, copyPaths leaves the clipboard as it was instead of
    // emptying it.
    model->setSelection({{"a", {list}}});
    model->copyPaths();
    EXPECT_EQ(seen.clipboard.toStdString(), (output / "a/en-US/phone/light/01-home.png").string());

    model->setQuickLook(output / "a/en-US/phone/light/01-home.png");
    EXPECT_EQ(model->quickLookItems(), std::vector<fs::path>{output / "a/en-US/phone/light/01-home.png"});
    // Leaving the set closes Quick Look, so it has no items left to show.
    model->setRoute(ContentRoute::set("b"));
    EXPECT_TRUE(model->quickLookItems().empty());

    model->showProjectInFinder();
    EXPECT_EQ(seen.revealed.toStdString(), (folder() / "project.json").string());
    // The shared desktop outlives this test, so a real one is put back for those that follow. The
    // checks above are all EXPECT, which lets a failing test still reach this line.
    Desktop::setShared(std::make_unique<SystemDesktop>());
}

TEST_F(WindowFacts, DeselectAllEmptiesTheSetsSelectionOnlyWithoutTheViewer) {
    model->setRoute(ContentRoute::set("a"));
    model->setSelection({{"a", {home}}});
    model->setPath({DetailPage::capture({home})});
    model->deselectAll();
    EXPECT_EQ(model->selection().at("a").size(), 1u);
    model->setPath({});
    model->deselectAll();
    // The set keeps its entry with an empty selection; the key is not erased. The extra
    // parentheses stop the macro from splitting the braces at their comma.
    EXPECT_EQ(model->selection(), (ProjectWindowModel::CellSelection{{"a", {}}}));
}

}  // namespace
}  // namespace veltrix::ui::testing
