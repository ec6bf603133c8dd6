/*
 * Checks which items the context menus of tiles and headers offer and what choosing them does. A
 * test puts records into the cells' boxes, selects tiles, asks GridMenus for a menu through the
 * coordinator, then compares its titles or runs an item by title. The effects are read back from
 * the window model, the store and the desktop double in `seen`. Opening a tile's menu can itself
 * change the selection, and a test that edits the project calls show() before it opens the next
 * menu, so that the coordinator has the new grid.
 */
#include "VeltrixUI/CaptureGrid/GridMenus.h"

#include "VeltrixUI/CaptureGrid/CaptureItem.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;
using Hit = MatrixLayout::HeaderHit;

// The menu's titles, "-" for a separator.
std::vector<std::string> titles(const std::optional<GridMenus::Menu>& menu) {
    // No menu gives an empty list, so a comparison with expected titles fails cleanly instead of
    // dereferencing nothing.
    std::vector<std::string> out;
    if (!menu) return out;
    for (const auto& item : *menu) out.push_back(item.isSeparator() ? "-" : item.title.toStdString());
    return out;
}

// Runs the first item with that title. The assertion leaves only this function, and a missing
// title is recorded as a failure without stopping the test, so the caller's later checks still
// run.
void choose(const std::optional<GridMenus::Menu>& menu, const std::string& title) {
    ASSERT_TRUE(menu);
    for (const auto& item : *menu) {
        if (item.title.toStdString() == title) return item.run();
    }
    ADD_FAILURE() << "no item " << title;
}

// The underscore keeps the fixture from hiding veltrix::ui::GridMenus, which the test bodies call.
class GridMenus_ : public GridFixture {};

TEST_F(GridMenus_, TileMenusOfferWhatTheSelectionAndStateAllow) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string clicked;
        std::vector<std::string> items;
    };
    const std::string en = id("en-US"), de = id("de-DE"), fr = id("fr-FR");
    // A picture brings the viewer, copy and Finder items, a failure brings its details, and a
    // signed-out state brings the simulator. With several tiles selected the items meant for one
    // tile, Edit Flow included, are gone and the copy titles carry the number of pictures.
    const std::vector<Case> cases{
        {"a captured tile alone",
         [&] { captured("en-US"); },
         en,
         {"Capture Again", "Open in Viewer", "Quick Look", "-", "Copy Image", "Copy Path", "Show in Finder", "-",
          "Edit Flow"}},
        {"one of three selected with pictures",
         [&] {
             for (const char* locale : {"en-US", "de-DE", "fr-FR"}) captured(locale);
             select({en, de, fr});
         },
         de,
         {"Capture Again", "-", "Copy 3 Images", "Copy 3 Paths", "Show in Finder"}},
        {"a failed tile without a picture",
         [&] { record(en, CellState::Status::failed, ""); },
         en,
         {"Capture Again", "-", "Show Failure Details", "Edit Flow"}},
        {"a failed tile keeps its failure screenshot",
         [&] {
             // The last argument of record() fills the failure screenshot and leaves the outputs
             // empty, so the picture items here come from that screenshot alone.
             picture("_failures/a/en-US/phone/light/01-home.png");
             record(en, CellState::Status::failed, "_failures/a/en-US/phone/light/01-home.png", true);
         },
         en,
         {"Capture Again", "Open in Viewer", "Quick Look", "-", "Copy Image", "Copy Path", "Show in Finder", "-",
          "Show Failure Details", "Edit Flow"}},
        {"a signed-out tile",
         [&] { record(en, CellState::Status::signedOut, ""); },
         en,
         {"Capture Again", "-", "Edit Flow", "Open Simulator"}},
        {"a tile never captured", [] {}, fr, {"Capture Again", "-", "Edit Flow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the home cells and the selection are cleared before
        // each. This comes before arrange(), which may make a selection of its own.
        for (const char* locale : {"en-US", "de-DE", "fr-FR"}) store->runController("a").box(id(locale)).setState({});
        select({});
        c.arrange();
        EXPECT_EQ(titles(GridMenus::tile(coordinator, at(c.clicked))), c.items);
    }
}

TEST_F(GridMenus_, ARightClickOnAnUnselectedTileSelectsItAlone) {
    captured("fr-FR");
    select({id("en-US"), id("de-DE")});
    const auto menu = GridMenus::tile(coordinator, at(id("fr-FR")));
    EXPECT_EQ(model->selection().at("a"), std::set<std::string>{id("fr-FR")});
    EXPECT_EQ(coordinator.selectedPaths(), std::set{at(id("fr-FR"))});
    // The menu is built after the selection has changed: for the two tiles selected before, the
    // second entry would be a separator.
    EXPECT_EQ(titles(menu).at(1), "Open in Viewer");

    // On a selected tile the selection stays whole.
    select({id("en-US"), id("de-DE")});
    GridMenus::tile(coordinator, at(id("de-DE")));
    EXPECT_EQ(model->selection().at("a").size(), 2u);
}

TEST_F(GridMenus_, TileItemsActOnWhatTheMenuOpenedWith) {
    captured("en-US");
    captured("de-DE");
    select({id("en-US"), id("de-DE")});
    const auto several = GridMenus::tile(coordinator, at(id("en-US")));
    choose(several, "Copy 2 Images");
    // The files follow the order of the set's locales, en-US first, although sorted cell ids would
    // put de-DE first. The image data is that of the first file, whose bytes captured() wrote as
    // "en-US home".
    EXPECT_EQ(seen->urls,
              (QStringList{QString::fromStdString((output() / "a/en-US/phone/light/01-home.png").string()),
                           QString::fromStdString((output() / "a/de-DE/phone/light/01-home.png").string())}));
    EXPECT_EQ(seen->png, "en-US home");
    choose(several, "Copy 2 Paths");
    // Two paths are joined by one line break, with none at the end.
    EXPECT_EQ(seen->text.count('\n'), 1);
    choose(several, "Show in Finder");
    EXPECT_EQ(seen->revealed, seen->urls);

    select({id("en-US")});
    const auto single = GridMenus::tile(coordinator, at(id("en-US")));
    choose(single, "Quick Look");
    EXPECT_EQ(model->quickLook(), output() / "a/en-US/phone/light/01-home.png");
    choose(single, "Open in Viewer");
    ASSERT_EQ(model->path().size(), 1u);
    EXPECT_EQ(model->path().back().cell(), id("en-US"));
}

TEST_F(GridMenus_, EditFlowOfAFailedCaptureOpensItAtTheFailingStep) {
    ElementWaitFailure wait{1, true, ElementQuery{}, {}, "main"};
    wait.query.identifier = "go";
    // The flow's second step is made from the very wait that the record reports as failed, so the
    // editor has a matching step to select, at row index 1.
    change([&](Project& p) { p.flows["main"] = {FlowStep::launch(), wait.flowStep()}; });
    show();
    CellState state;
    state.result = CellState::Status::failed;
    CellRecord failed;
    failed.failure = FailureReason{FailureReason::ElementWait{wait}};
    state.record = failed;
    store->runController("a").box(id("en-US")).setState(state);
    const auto menu = GridMenus::tile(coordinator, at(id("en-US")));
    choose(menu, "Show Failure Details");
    EXPECT_TRUE(model->inspectorShown());
    choose(menu, "Edit Flow");
    EXPECT_EQ(model->route(), ContentRoute::flow("main"));
    FlowEditorModel& editor = model->flowModel("main");
    EXPECT_EQ(editor.selectedRow(), editor.rows().at(1).id);
}

TEST_F(GridMenus_, HeaderMenusByKind) {
    struct Case {
        Hit hit;
        std::vector<std::string> items;
    };
    // The set has only the rows 0 and 1. Row 7 names no frame, so its menu has no flow to edit but
    // keeps the other items.
    const std::vector<Case> cases{
        {{Hit::Kind::row, 1}, {"Capture Row Again", "-", "Select Row", "-", "Edit Flow"}},
        {{Hit::Kind::row, 7}, {"Capture Row Again", "-", "Select Row"}},
        {{Hit::Kind::device, 0}, {"Capture Device Again", "-", "Select Device", "-", "Open Simulator"}},
        {{Hit::Kind::column, 2}, {"Capture Column Again", "-", "Select Column"}},
    };
    for (const Case& c : cases) EXPECT_EQ(titles(GridMenus::header(coordinator, c.hit)), c.items);
}

TEST_F(GridMenus_, SelectRowReplacesTheSelectionAndEditFlowRoutesToTheFlow) {
    select({id("en-US")});
    const auto menu = GridMenus::header(coordinator, {Hit::Kind::row, 1});
    choose(menu, "Select Row");
    EXPECT_EQ(model->selection().at("a"),
              (std::set<std::string>{id("en-US", "list"), id("de-DE", "list"), id("fr-FR", "list")}));
    choose(menu, "Edit Flow");
    EXPECT_EQ(model->route(), ContentRoute::flow("main"));
}

TEST_F(GridMenus_, CaptureAgainRunsOnlyWhenTheWindowMayRun) {
    runner->hold();
    // Another route by the time it is chosen: nothing starts.
    const auto column = GridMenus::header(coordinator, {Hit::Kind::column, 0});
    // The menu was opened on the set's screen, so this shows that the route is looked at when the
    // item is chosen, not when the menu is built.
    model->setRoute(ContentRoute::flow("main"));
    choose(column, "Capture Column Again");
    EXPECT_FALSE(store->isActiveRun("a"));

    model->setRoute(ContentRoute::set("a"));
    // A frame in the column now names a flow that does not exist. Choosing the item starts nothing
    // and leaves an error in the model, and once the flow is restored below the same choice starts
    // the run.
    change([](Project& p) { p.sets["a"].frames[0].flow = "missing"; });
    show();
    choose(GridMenus::header(coordinator, {Hit::Kind::column, 0}), "Capture Column Again");
    EXPECT_FALSE(store->isActiveRun("a"));
    EXPECT_TRUE(model->saveError());

    change([](Project& p) { p.sets["a"].frames[0].flow = "main"; });
    show();
    choose(GridMenus::header(coordinator, {Hit::Kind::column, 0}), "Capture Column Again");
    EXPECT_TRUE(store->isActiveRun("a"));
}

TEST_F(GridMenus_, PicturesOutsideTheOutputFolderDropOutOfCopyAndShowInFinder) {
    hostileRecords();
    // Each tile is marked captured, but its path leads out of the output folder by "..", by an
    // absolute path or through a link. Its menu is then that of a tile never captured.
    for (const char* locale : {"en-US", "de-DE", "fr-FR"}) {
        select({id(locale)});
        EXPECT_EQ(titles(GridMenus::tile(coordinator, at(id(locale)))),
                  (std::vector<std::string>{"Capture Again", "-", "Edit Flow"}))
            << locale;
    }
    captured("en-US", "list");
    select({id("en-US"), id("de-DE"), id("fr-FR"), id("en-US", "list")});
    // Four tiles are selected but only one has a usable picture, so the title is the singular
    // "Copy Image". The viewer items stay away because the selection still holds several tiles.
    const auto menu = GridMenus::tile(coordinator, at(id("en-US", "list")));
    EXPECT_EQ(titles(menu),
              (std::vector<std::string>{"Capture Again", "-", "Copy Image", "Copy Path", "Show in Finder"}));
    choose(menu, "Copy Image");
    EXPECT_EQ(seen->urls.size(), 1);
    EXPECT_EQ(seen->png, "en-US list");
    choose(menu, "Show in Finder");
    EXPECT_EQ(seen->revealed, seen->urls);
}

TEST_F(GridMenus_, CopyingUnreadablePicturesLeavesTheClipboardAlone) {
    EXPECT_FALSE(copyPictures({output() / "gone.png"}));
    EXPECT_FALSE(copyPictures({}));
    EXPECT_EQ(seen->copies, 0);
    const fs::path there = picture("a/x.png", "bytes");
    // An unreadable file is skipped rather than failing the whole copy, so both the image data and
    // the file list start at the first readable one.
    EXPECT_TRUE(copyPictures({output() / "gone.png", there}));
    EXPECT_EQ(seen->png, "bytes");
    EXPECT_EQ(seen->urls, QStringList{QString::fromStdString(there.string())});
}

// A pending highlight overrides the present selection in both directions, and without one the
// selection itself decides.
TEST(CaptureItemTest, ARubberBandShowsThePendingSelection) {
    using H = CaptureItem::Highlight;
    EXPECT_FALSE(CaptureItem::showsSelected(false, H::none));
    EXPECT_TRUE(CaptureItem::showsSelected(true, H::none));
    EXPECT_TRUE(CaptureItem::showsSelected(false, H::forSelection));
    EXPECT_FALSE(CaptureItem::showsSelected(true, H::forDeselection));
    EXPECT_FALSE(CaptureItem::showsSelected(false, H::forDeselection));
}

}  // namespace
}  // namespace veltrix::ui::testing
