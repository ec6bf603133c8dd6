/*
 * Exercises the coordinator between the window's state and a capture grid view, with faked faces
 * and a bare QObject for the view. A value read from the routed set goes in through update, which
 * rebuilds columns and layout when the structure key differs, and signals tell the view. Calls
 * such as setVisible, pinch and select go the other way, and their results are read back from the
 * state. An update takes effect only after attach, and a reveal scrolls only once setVisible has
 * given a size. The fixture's state, store and roles are shared by its helpers, and reopen
 * replaces them together.
 */
#include "VeltrixUI/CaptureGrid/CaptureGridCoordinator.h"

#include "VeltrixUI/RunControl/RunController.h"
#include "tests/VeltrixUI/CaptureGrid/CapturedState.h"
#include "tests/VeltrixUI/CaptureGrid/FacesGrid.h"

#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace veltrix::ui::testing {
namespace {

using Coordinator = CaptureGridCoordinator;
using Hit = MatrixLayout::HeaderHit;
using PinchPhase = Coordinator::PinchPhase;

// Over the faked store's faces and a plain view state: the grid reads no window.
class GridCoordination : public FacesGrid {
protected:
    // Attaches but does not update, so a test decides for itself when the first value arrives.
    GridCoordination() {
        arrange({"en-US"}, {"phone"}, {"home", "list"});
        coordinator.attach(&view);
    }

    // A fresh store, state and roles over the sample project, routed to set a.
    void reopen() {
        // The roles are built over the old state and store, so they go first; otherwise they would
        // outlive what they were built on.
        roles.reset();
        state = std::make_unique<FakeWindowState>();
        store = std::make_unique<FakeStore>(sampleProject(), folder());
        roles = std::make_unique<GridRoles>(*state, *store);
        state->setRoute(ContentRoute::set("a"));
    }
    // Set a with these locales, devices and frames (flow main), light only.
    void arrange(std::vector<std::string> locales, std::vector<std::string> devices, std::vector<std::string> frames,
                 std::vector<Appearance> appearances = {Appearance::light}) {
        change([&](Project& p) {
            p.devices["tablet"].simulator = "iPad";
            CaptureSet& set = p.sets["a"];
            set.locales = locales;
            set.devices = devices;
            set.appearances = appearances;
            // Cleared first because the frames are appended, and a test may call arrange more than
            // once.
            set.frames.clear();
            for (const auto& name : frames) set.frames.push_back(frame(name));
        });
        state->setRoute(ContentRoute::set("a"));
    }
    // Dereferences grid() without a check, so the route must show a set when this is called.
    CaptureGrid value() { return *grid(); }
    void show() { coordinator.update(value()); }

    std::filesystem::path outputRoot() { return store->bundle()->outputRoot(); }
    // Takes the controller of set a whatever the id says, so the id has to be one of that set's.
    CellBox& box(const std::string& cellID) { return store->runController("a").box(cellID); }
    void land(const std::string& cellID, int width, int height) { box(cellID).setState(capturedState(width, height)); }
    // Sets no picture size on the record, so an aspect can come only from the screenshot file
    // itself.
    void fail(const std::string& cellID, const std::string& screenshot) {
        CellState state;
        state.result = CellState::Status::failed;
        CellRecord record;
        record.failureScreenshot = screenshot;
        state.record = record;
        box(cellID).setState(state);
    }
    void picture(const std::filesystem::path& file, int width, int height) {
        // Makes the folders above the file too, so a case can name a picture in a folder that does
        // not exist yet.
        std::filesystem::create_directories(file.parent_path());
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::gray);
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    }

    const std::string home = "a/en-US/phone/light/home";
    const std::string list = "a/en-US/phone/light/list";
    // Declared before the coordinator and so destroyed after it: members go in reverse order.
    QObject view;
    Coordinator coordinator;
};

// Neither coordinator has both a view and a value here: the fixture's was attached but not
// updated, this one is updated but not attached. So fitColumns is not yet installed on the state,
// and the column count stays 0 although the value is kept.
TEST_F(GridCoordination, AnUpdateBeforeAViewOnlyKeepsItsValue) {
    Coordinator alone;
    alone.update(value());
    ASSERT_TRUE(alone.grid());
    EXPECT_EQ(alone.grid()->setName, "a");
    EXPECT_EQ(alone.columnCount(), 0);
    EXPECT_TRUE(alone.appliedStructure().empty());
    EXPECT_FALSE(state->fitColumns);
}

TEST_F(GridCoordination, RowsAreFramesColumnsVariantsAndDevicesGroupTheirColumns) {
    // Two locales on two devices give four columns, with the locales running within a device: 0
    // and 1 are phone, 2 and 3 tablet. Row 1, column 3 is therefore list in de-DE on tablet.
    arrange({"en-US", "de-DE"}, {"phone", "tablet"}, {"home", "list"});
    QSignalSpy structure(&coordinator, &Coordinator::structureChanged);
    show();
    EXPECT_EQ(structure.count(), 1);
    EXPECT_EQ(coordinator.rowCount(), 2);
    ASSERT_EQ(coordinator.columnCount(), 4);
    EXPECT_EQ(coordinator.groups(), (std::vector<Coordinator::DeviceGroup>{{"phone", {0, 1}}, {"tablet", {2, 3}}}));
    // A device start marks where a later group begins. Column 0 is not in the set, and one device
    // alone leaves it empty.
    EXPECT_EQ(coordinator.layout().deviceStarts(), std::set<int>{2});
    EXPECT_EQ(coordinator.layout().rows(), 2);
    EXPECT_EQ(coordinator.layout().groups(), (MatrixLayout::Groups{{0, 1}, {2, 3}}));
    ASSERT_TRUE(coordinator.cellAt({1, 3}));
    EXPECT_EQ(coordinator.cellAt({1, 3})->id(), "a/de-DE/tablet/light/list");
    EXPECT_EQ(coordinator.path("a/de-DE/tablet/light/list"), (MatrixLayout::TilePath{1, 3}));
    // Row 2 lies past the last row and fr-FR is not in the set. Both lookups give nothing rather
    // than a neighbouring cell.
    EXPECT_FALSE(coordinator.cellAt({2, 0}));
    EXPECT_FALSE(coordinator.path("a/fr-FR/phone/light/home"));

    arrange({"en-US"}, {"phone"}, {"home"});
    show();
    EXPECT_TRUE(coordinator.layout().deviceStarts().empty());
    EXPECT_EQ(coordinator.groups(), (std::vector<Coordinator::DeviceGroup>{{"phone", {0, 0}}}));
}

TEST_F(GridCoordination, AViewToldOfANewLayoutReadsTheCellsOfItsNewColumns) {
    show();
    // What a view laying out the tiles reads each time it is told.
    std::vector<std::string> misplaced;
    // The slot runs inside update, at the moment the signal goes out. The change below takes the
    // grid from one column to two, so if the layout were announced before the cells and variants
    // were replaced, column 1 would find no cell and land in misplaced.
    QObject::connect(&coordinator, &Coordinator::layoutChanged, &view, [&] {
        for (int row = 0; row < coordinator.rowCount(); ++row)
            for (int column = 0; column < coordinator.columnCount(); ++column) {
                const Cell* cell = coordinator.cellAt({row, column});
                if (!cell || cell->deviceKey != coordinator.variants()[size_t(column)].device)
                    misplaced.push_back(std::to_string(row) + "," + std::to_string(column));
            }
    });
    arrange({"en-US"}, {"phone", "tablet"}, {"home", "list"});
    show();
    ASSERT_EQ(coordinator.columnCount(), 2);
    EXPECT_TRUE(misplaced.empty()) << misplaced.front();
}

TEST_F(GridCoordination, AColumnsAspectComesFromTheExpectedSizeARecordOrAFailureScreenshot) {
    // A case runs on a reopened store with one column, whose aspect is width over height: 600 by
    // 800 gives 0.75 and 500 by 1000 gives 0.5. With nothing usable known, the column falls back
    // to 0.46.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        double aspect;
    };
    const auto expected = [this](int width, int height) {
        change([&](Project& p) { p.devices["phone"].expectedSize = PixelSize{width, height}; });
    };
    // Beside the output folder, not in it. The picture put there is real and has an aspect of 0.5,
    // so a result of 0.46 shows that it was refused and not merely missing.
    const auto outside = [this] { return outputRoot().parent_path() / "canary.png"; };
    const Case cases[] = {
        {"nothing known", [] {}, 0.46},
        {"the expected size", [&] { expected(600, 800); }, 0.75},
        {"the expected size wins over a record",
         [&] {
             expected(600, 800);
             land(home, 500, 1000);
         },
         0.75},
        {"an expected height of 0 gives way to the record",
         [&] {
             expected(600, 0);
             land(home, 500, 1000);
         },
         0.5},
        {"a record", [&] { land(list, 500, 1000); }, 0.5},
        {"a record with a height of 0", [&] { land(home, 500, 0); }, 0.46},
        {"a record with a width of 0", [&] { land(home, 0, 1000); }, 0.46},
        {"a damaged record gives way to the next",
         [&] {
             land(home, 500, 0);
             land(list, 500, 1000);
         },
         0.5},
        {"a failure screenshot",
         [&] {
             picture(outputRoot() / "_failures/a.png", 400, 800);
             fail(home, "_failures/a.png");
         },
         0.5},
        {"an unreadable failure screenshot stops the search",
         [&] {
             // The broken picture belongs to home and the good one to list. The search ends at
             // home's screenshot, so the column gets 0.46 although list could give 0.5. A record
             // with a height of 0, in the case further up, lets the search go on.
             std::filesystem::create_directories(outputRoot());
             std::ofstream(outputRoot() / "broken.png") << "not a picture";
             picture(outputRoot() / "good.png", 400, 800);
             fail(home, "broken.png");
             fail(list, "good.png");
         },
         0.46},
        {"a failure screenshot outside the output folder",
         [&] {
             picture(outside(), 400, 800);
             // The output folder must exist for ../canary.png to resolve through it. Without it
             // the path would fail for a reason other than leaving the folder.
             std::filesystem::create_directories(outputRoot());
             fail(home, "../canary.png");
         },
         0.46},
        {"an absolute failure screenshot",
         [&] {
             picture(outside(), 400, 800);
             fail(home, outside().string());
         },
         0.46},
        {"a failure screenshot through a symbolic link",
         [&] {
             picture(outside(), 400, 800);
             std::filesystem::create_directories(outputRoot());
             // The link makes out/canary.png read like a path inside the folder, while it leads to
             // the folder's parent. A check of the text alone would accept it.
             std::filesystem::create_symlink(outputRoot().parent_path(), outputRoot() / "out");
             fail(home, "out/canary.png");
         },
         0.46},
    };
    for (const Case& c : cases) {
        reopen();
        c.arrange();
        // A new coordinator for each case, so that no aspect or structure key kept from the case
        // before can decide this one.
        Coordinator fresh;
        fresh.attach(&view);
        fresh.update(value());
        ASSERT_EQ(fresh.layout().aspects().size(), 1u) << c.what;
        EXPECT_EQ(fresh.layout().aspects()[0], c.aspect) << c.what;
        // A width divided by a height of 0 would be infinite, and the content width would be
        // infinite with it.
        EXPECT_TRUE(std::isfinite(fresh.layout().contentSize().width())) << c.what;
        std::error_code ignored;
        // The cases share one folder on disk, so what one wrote goes before the next begins.
        // remove_all deletes a symbolic link without following it, so the picture outside needs a
        // removal of its own. Errors are ignored because some cases write neither.
        std::filesystem::remove_all(outputRoot(), ignored);
        std::filesystem::remove(outside(), ignored);
    }
}

TEST_F(GridCoordination, TheRecordedAspectOfAVariantIsAskedOfItsOwnCellsOnly) {
    // Only de-DE has a record, on list, and that is enough for its whole column. The en-US column
    // must not borrow it, and a dark variant, which this set does not have, gets nothing.
    arrange({"en-US", "de-DE"}, {"phone"}, {"home", "list"});
    land("a/de-DE/phone/light/list", 500, 1000);
    EXPECT_EQ(coordinator.recordedAspect({"de-DE", "phone", Appearance::light}, value()), 0.5);
    EXPECT_FALSE(coordinator.recordedAspect({"en-US", "phone", Appearance::light}, value()));
    EXPECT_FALSE(coordinator.recordedAspect({"de-DE", "phone", Appearance::dark}, value()));
}

TEST_F(GridCoordination, TheStructureKeyIsFramesCellsAndAspectsAndOnlyItsChangeRebuilds) {
    show();
    // The key lists the frame names, then the cell ids, then the column's aspect as text. The
    // spies are made after this first update, so the second one, with an equal key, has to leave
    // them at 0.
    EXPECT_EQ(coordinator.appliedStructure(), (std::vector<std::string>{"home", "list", home, list, "0.46"}));
    QSignalSpy structure(&coordinator, &Coordinator::structureChanged);
    QSignalSpy layout(&coordinator, &Coordinator::layoutChanged);
    show();
    EXPECT_EQ(structure.count(), 0);
    EXPECT_EQ(layout.count(), 0);

    land(list, 500, 1000);
    show();
    EXPECT_EQ(structure.count(), 1);
    EXPECT_GE(layout.count(), 1);
    EXPECT_EQ(coordinator.appliedStructure().back(), "0.5");
    // 1206 ÷ 2622 is about 0.45995, very close to the fallback of 0.46. Written out to fifteen
    // digits it is still a key of its own, so even a small change of aspect is noticed.
    land(list, 1206, 2622);
    show();
    EXPECT_EQ(coordinator.appliedStructure().back(), "0.459954233409611");
}

TEST_F(GridCoordination, EachSetKeepsItsScrollOriginConstrainedToTheContent) {
    change([](Project& p) { p.sets["b"].frames = {frame("home")}; });
    show();
    coordinator.setVisible({0, 0, 200, 200});
    coordinator.setVisible({100, 300, 200, 200});
    QSignalSpy scrolls(&coordinator, &Coordinator::scrollRequested);

    state->setRoute(ContentRoute::set("b"));
    show();
    EXPECT_EQ(coordinator.shownSet(), "b");
    // The origin is kept as the view reported it. At the default height of 260 the content is 154
    // + 0.46 × 260 = 273.6 wide, which leaves 73.6 to scroll in a view of 200, so x = 100 is
    // already beyond that. The limit is applied when the set is shown again.
    EXPECT_EQ(coordinator.scrollOrigins().at("a"), QPointF(100, 300));
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.takeFirst().at(0).toPointF(), QPointF(0, 0));

    // Back at smaller tiles: 2 rows of 132 and 86 leave 150 to scroll; 209.2 wide leave 9.2.
    state->setTileHeight({{"a", 120}});
    state->setRoute(ContentRoute::set("a"));
    show();
    // Coming back may ask for more than one scroll; the last one is where the view ends up.
    ASSERT_FALSE(scrolls.isEmpty());
    const QPointF origin = scrolls.takeLast().at(0).toPointF();
    EXPECT_NEAR(origin.x(), 9.2, 1e-9);
    EXPECT_EQ(origin.y(), 150);
    // The layout takes the constrained origin at once, without waiting for the view to report it
    // through setVisible.
    EXPECT_EQ(coordinator.layout().visible().topLeft(), origin);
}

TEST_F(GridCoordination, APinchZoomsTheLayoutAndStoresTheHeightOnceAtTheEnd) {
    for (PinchPhase end : {PinchPhase::ended, PinchPhase::cancelled}) {
        // An empty map brings back the default of 260, so both endings start from the same height.
        // The spy is made after this reset and does not count it.
        state->setTileHeight({});
        show();
        coordinator.setVisible({0, 0, 400, 300});
        ASSERT_EQ(coordinator.layout().tileHeight(), 260);
        QSignalSpy stored(state.get(), &WindowState::tileHeightChanged);
        // Magnifications multiply: 260 × 1.5 = 390, and the next 0.5 would give 585, which is held
        // to the upper limit of 480.
        coordinator.pinch(0.5, {100, 100}, PinchPhase::began);
        EXPECT_EQ(coordinator.layout().tileHeight(), 390);
        EXPECT_TRUE(coordinator.isPinching());
        show();  // an update during the gesture leaves the height alone
        EXPECT_EQ(coordinator.layout().tileHeight(), 390);
        coordinator.pinch(0.5, {100, 100}, PinchPhase::changed);
        EXPECT_EQ(coordinator.layout().tileHeight(), 480);
        EXPECT_EQ(stored.count(), 0);
        // The end brings no magnification of its own. A cancelled pinch also keeps and stores the
        // zoomed height instead of going back to 260.
        coordinator.pinch(0, {100, 100}, end);
        EXPECT_FALSE(coordinator.isPinching());
        EXPECT_EQ(stored.count(), 1);
        EXPECT_EQ(state->tileHeight().at("a"), 480);
    }
    // 480 × 0.1 = 48 is raised to the lower limit of 120. The NaN that follows gives no usable
    // factor, so the height stays at 120 and that is what is stored.
    coordinator.pinch(-0.9, {100, 100}, PinchPhase::began);
    EXPECT_EQ(coordinator.layout().tileHeight(), 120);
    coordinator.pinch(std::nan(""), {100, 100}, PinchPhase::ended);
    EXPECT_EQ(state->tileHeight().at("a"), 120);
}

TEST_F(GridCoordination, AWheelNotchIsOneWholePinchAboutThePointer) {
    show();
    coordinator.setVisible({0, 0, 100, 100});
    QSignalSpy stored(state.get(), &WindowState::tileHeightChanged);
    QSignalSpy scrolls(&coordinator, &Coordinator::scrollRequested);
    // One call both begins and ends the pinch, so 260 × 1.1 = 286 is stored straight away, without
    // a separate end.
    coordinator.pinchOnce(0.1, {60, 90});
    EXPECT_EQ(state->tileHeight().at("a"), 286);
    EXPECT_EQ(stored.count(), 1);
    ASSERT_EQ(scrolls.count(), 1);
    // 90 × (298 × 2 + 86) ÷ (272 × 2 + 86) − 90
    EXPECT_NEAR(scrolls.takeFirst().at(0).toPointF().y(), 90.0 * 682 / 630 - 90, 1e-9);
    coordinator.pinchOnce(-0.1, {60, 90});
    // The second notch works on the new height: 286 × 0.9 = 257.4. A notch in and a notch out
    // therefore do not lead back to 260.
    EXPECT_NEAR(state->tileHeight().at("a"), 257.4, 1e-9);
    EXPECT_FALSE(coordinator.isPinching());
}

TEST_F(GridCoordination, FittingTheColumnsStoresTheFittingHeightWithin120And480) {
    show();
    struct Case {
        double width;  // one column of 0.46: fitting = (width − 154) ÷ 0.46
        double stored;
    };
    // The first width would fit a height of 90, below the lower limit, and the last one 700, above
    // the upper limit. The middle one, 292 wide, gives its 300 unchanged.
    const Case cases[] = {{154 + 0.46 * 90, 120}, {154 + 0.46 * 300, 300}, {154 + 0.46 * 700, 480}};
    for (const Case& c : cases) {
        coordinator.setVisible({0, 0, c.width, 600});
        roles->zoomToFit();
        EXPECT_NEAR(state->tileHeight().at("a"), c.stored, 1e-9) << c.width;
        show();
        EXPECT_NEAR(coordinator.layout().tileHeight(), c.stored, 1e-9);
    }
}

TEST_F(GridCoordination, ARevealIsTakenOnceAndScrollsWhenTheViewHasASize) {
    roles->reveal("a", list);
    QSignalSpy scrolls(&coordinator, &Coordinator::scrollRequested);
    const CaptureGrid offered = value();
    ASSERT_TRUE(offered.reveal);
    coordinator.update(offered);
    // The coordinator takes the request over. The roles learn its id and have nothing pending any
    // more, while the coordinator keeps the cell until there is a view size to scroll in.
    EXPECT_EQ(roles->revealDone(), offered.reveal->id);
    EXPECT_FALSE(roles->pendingReveal());
    EXPECT_EQ(coordinator.pendingReveal(), list);
    EXPECT_EQ(scrolls.count(), 0);

    // A view without a size cannot centre a tile, so an empty rectangle must not use the request
    // up.
    coordinator.setVisible({0, 0, 0, 0});
    EXPECT_EQ(scrolls.count(), 0);
    coordinator.setVisible({0, 0, 300, 200});
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_FALSE(coordinator.pendingReveal());
    // Row 1's tile centred below the band: 348 + 130 − 64 − 68, within the 430 there is to scroll.
    EXPECT_EQ(scrolls.takeFirst().at(0).toPointF().y(), 346);

    // The same value carries the same request id, which is already done. Neither this update nor a
    // later scroll to y = 10 may pull the view back to the revealed tile.
    coordinator.update(offered);
    coordinator.setVisible({0, 10, 300, 200});
    EXPECT_EQ(scrolls.count(), 0);

    // A request for a capture the grid does not show stays pending.
    CaptureGrid unknown = value();
    unknown.reveal = RevealRequest::fresh("a/fr-FR/phone/light/home");
    coordinator.update(unknown);
    EXPECT_EQ(coordinator.pendingReveal(), "a/fr-FR/phone/light/home");
}

TEST_F(GridCoordination, HeaderClicksSelectARowAColumnOrADeviceAndControlAdds) {
    // Three locales on two devices make six columns of three rows, 18 cells. A column is therefore
    // 3 cells, a row 6, and the three columns of a device 9.
    arrange({"en-US", "de-DE", "fr-FR"}, {"phone", "tablet"}, {"home", "list", "detail"});
    show();
    QSignalSpy focus(&coordinator, &Coordinator::focusRequested);
    const auto selected = [this] { return state->selection().at("a"); };
    coordinator.select({Hit::Kind::column, 2}, false);
    EXPECT_EQ(selected(), (std::set<std::string>{"a/fr-FR/phone/light/home", "a/fr-FR/phone/light/list",
                                                 "a/fr-FR/phone/light/detail"}));
    EXPECT_EQ(coordinator.selectedPaths().size(), 3u);
    coordinator.select({Hit::Kind::column, 0}, true);
    EXPECT_EQ(selected().size(), 6u);
    coordinator.select({Hit::Kind::row, 1}, false);
    EXPECT_EQ(selected().size(), 6u);
    EXPECT_TRUE(selected().contains("a/de-DE/tablet/light/list"));
    coordinator.select({Hit::Kind::device, 1}, false);
    EXPECT_EQ(selected().size(), 9u);
    EXPECT_TRUE(selected().contains("a/en-US/tablet/light/detail"));
    // The devices are 0 and 1. A hit on one that does not exist selects nothing, which clears the
    // earlier selection, and it still asks for the focus as the fifth of the five calls.
    coordinator.select({Hit::Kind::device, 2}, false);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(focus.count(), 5);

    // The next update brings the same selection back and finds nothing to do.
    coordinator.select({Hit::Kind::column, 2}, false);
    QSignalSpy shown(&coordinator, &Coordinator::selectionChanged);
    show();
    EXPECT_EQ(shown.count(), 0);
}

TEST_F(GridCoordination, TheWindowsSelectionReachesTheViewWithoutComingBack) {
    show();
    QSignalSpy shown(&coordinator, &Coordinator::selectionChanged);
    QSignalSpy written(state.get(), &WindowState::selectionChanged);
    bool applying = false;
    // The slot plays a view that reports its selection back as soon as it is told of one. That
    // echo has no path for a/gone, so writing it would drop the id from the window's selection.
    // isApplyingSelection is true during this time, and the echo is not written.
    QObject::connect(&coordinator, &Coordinator::selectionChanged, [&] {
        applying = coordinator.isApplyingSelection();
        coordinator.syncSelection(coordinator.selectedPaths());  // the view's echo
    });
    state->setSelection({{"a", {list, "a/gone"}}});
    // The test's own setSelection has just been counted. Cleared, the spy sees what the update
    // writes and nothing else.
    written.clear();
    show();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(applying);
    EXPECT_EQ(coordinator.selectedPaths(), (std::set<MatrixLayout::TilePath>{{1, 0}}));
    EXPECT_EQ(written.count(), 0);

    // The grid has two rows and one column, so {1, 1} and {2, 0} hold no cell and are dropped.
    // This report comes outside an update, so it is written, and it replaces the whole selection,
    // a/gone included.
    coordinator.syncSelection({{0, 0}, {1, 0}, {1, 1}, {2, 0}});  // two slots without a cell
    EXPECT_EQ(state->selection().at("a"), (std::set<std::string>{home, list}));
    EXPECT_EQ(coordinator.selectedPaths(), (std::set<MatrixLayout::TilePath>{{0, 0}, {1, 0}}));
}

TEST_F(GridCoordination, OpeningTakesTheTileOrTheFirstSelectedCapture) {
    show();
    coordinator.openSelection();
    EXPECT_TRUE(roles->viewed.empty());
    coordinator.open({5, 5});
    EXPECT_TRUE(roles->viewed.empty());
    // With a selection, its first capture; a tile, its own.
    state->setSelection({{"a", {list}}});
    coordinator.openSelection();
    coordinator.open({0, 0});
    EXPECT_EQ(roles->viewed, (std::vector<std::string>{list, home}));
}

TEST_F(GridCoordination, HeadersCarryTheirColumnDeviceAndFrame) {
    arrange({"en-US"}, {"phone", "tablet"}, {"home", "list"}, {Appearance::light, Appearance::dark});
    change([](Project& p) { p.devices["tablet"].expectedSize = PixelSize{2064, 2752}; });
    state->setRoute(ContentRoute::set("a"));
    show();
    ASSERT_EQ(coordinator.columnCount(), 4);
    // Within a device the appearances follow each other: column 0 is phone light, 1 phone dark,
    // and 2 and 3 are the tablet's.
    const auto column = coordinator.columnHeader(1);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->variant, (Variant{"en-US", "phone", Appearance::dark}));
    EXPECT_TRUE(column->showsAppearance);
    EXPECT_FALSE(coordinator.columnHeader(4));

    // Changed after the last update: the header is put together when asked and tells the boxes'
    // present state. Its total of 4 is two columns of two frames.
    box("a/en-US/tablet/light/home").modify([](CellState& state) { state.result = CellState::Status::queued; });
    const auto tablet = coordinator.deviceHeader(1);
    ASSERT_TRUE(tablet);
    EXPECT_EQ(tablet->device, "tablet");
    EXPECT_EQ(tablet->glyph, "ipad");
    EXPECT_EQ(tablet->simulator, "iPad");
    EXPECT_EQ(tablet->counts.total, 4);
    EXPECT_EQ(tablet->statusText(), "Waiting");
    EXPECT_EQ(coordinator.deviceHeader(0)->glyph, "iphone.gen3");
    EXPECT_EQ(coordinator.deviceHeader(0)->simulator, "iPhone");
    EXPECT_FALSE(coordinator.deviceHeader(2));

    const auto row = coordinator.rowHeader(1);
    ASSERT_TRUE(row);
    // The shown number counts from 1, so row index 1 reads 02.
    EXPECT_EQ(row->number(), "02");
    EXPECT_EQ(row->flowLine(), "flow: main");
    EXPECT_FALSE(coordinator.rowHeader(2));

    arrange({"en-US"}, {"phone"}, {"home"});
    show();
    EXPECT_FALSE(coordinator.columnHeader(0)->showsAppearance);
}

TEST_F(GridCoordination, TheSetScreensValueIsTheRoutedSetWithTheWindowsHeightSelectionAndReveal) {
    // Only the tablet gets an expected size, so phone has no entry in the map expected below.
    change([](Project& p) { p.devices["tablet"].expectedSize = PixelSize{2064, 2752}; });
    CaptureGrid grid = value();
    EXPECT_EQ(grid.state, state.get());
    EXPECT_EQ(grid.files, store.get());
    EXPECT_EQ(grid.runStore, store.get());
    EXPECT_EQ(grid.setName, "a");
    ASSERT_EQ(grid.frames.size(), 2u);
    EXPECT_EQ(grid.frames[1].name, "list");
    EXPECT_EQ(grid.cells, store->project()->cells("a", {}));
    EXPECT_EQ(grid.expectedSizes, (std::map<std::string, PixelSize>{{"tablet", {2064, 2752}}}));
    EXPECT_EQ(grid.tileHeight, 260);
    EXPECT_TRUE(grid.selection.empty());
    EXPECT_FALSE(grid.reveal);

    state->setTileHeight({{"a", 333}, {"b", 140}});
    // Revealing a capture also selects it: the value read next has list selected although the test
    // set no selection.
    roles->reveal("a", list);
    grid = value();
    EXPECT_EQ(grid.tileHeight, 333);
    EXPECT_EQ(grid.selection, std::set<std::string>{list});
    ASSERT_TRUE(grid.reveal);
    EXPECT_EQ(grid.reveal->cell, list);

    state->setRoute(ContentRoute::templateNamed("listing"));
    // A template's route shows no set, so there is no value at all, and value() must not be called
    // here.
    EXPECT_FALSE(roles->grid());
}

TEST_F(GridCoordination, APicturesHeaderIsReadAgainOnlyWhenTheFileChanges) {
    ImageHeaderSizes sizes;
    const auto file = outputRoot() / "shot.png";
    picture(file, 400, 800);
    const auto then = std::filesystem::last_write_time(file);
    EXPECT_EQ(sizes.size(file), QSize(400, 800));
    // The new picture has another size but gets the old write time back. The answer is still 400
    // by 800, so an equal time is enough to keep the size without reading the header again.
    picture(file, 500, 600);
    std::filesystem::last_write_time(file, then);
    EXPECT_EQ(sizes.size(file), QSize(400, 800));  // the same time: the kept size
    std::filesystem::last_write_time(file, then + std::chrono::seconds(5));
    EXPECT_EQ(sizes.size(file), QSize(500, 600));
    std::filesystem::remove(file);
    EXPECT_FALSE(sizes.size(file));
    // A folder exists and has a write time like a file, so neither of these is enough for a size,
    // whatever the name ends in.
    std::filesystem::create_directories(outputRoot() / "folder.png");
    EXPECT_FALSE(sizes.size(outputRoot() / "folder.png"));
}

TEST_F(GridCoordination, CaptureAgainRunsTheOneCellOfTheRoutedSetWhenTheWindowLetsIt) {
    show();
    const Cell cell = *coordinator.cell(list);
    coordinator.captureAgain(cell);
    ASSERT_EQ(store->runsAsked.size(), 1u);
    EXPECT_EQ(store->runsAsked[0].set, "a");
    EXPECT_EQ(store->runsAsked[0].cells, std::vector<Cell>{cell});
    EXPECT_TRUE(store->runsAsked[0].checked);
    // Not while the window refuses a run, nor off the set's route.
    roles->runAllowed = false;
    coordinator.captureAgain(cell);
    roles->runAllowed = true;
    state->setRoute(ContentRoute::templateNamed("listing"));
    coordinator.captureAgain(cell);
    EXPECT_EQ(store->runsAsked.size(), 1u);
}

TEST_F(GridCoordination, AColumnBelongsToItsDevicesGroup) {
    arrange({"en-US", "de-DE"}, {"phone", "tablet"}, {"home"});
    show();
    EXPECT_EQ(coordinator.group(0), 0);
    EXPECT_EQ(coordinator.group(1), 0);
    EXPECT_EQ(coordinator.group(3), 1);
    // -1 answers for a column outside the grid on either side, so a caller must test for it before
    // using the result as an index.
    EXPECT_EQ(coordinator.group(4), -1);
    EXPECT_EQ(coordinator.group(-1), -1);
}

TEST_F(GridCoordination, AGoneWindowModelLeavesEveryOperationWithNothingToDo) {
    show();
    coordinator.setVisible({0, 0, 300, 200});
    // The hook lives on the state, so a copy is taken while the state still exists. It is called
    // at the very end, when it has to find the window gone and do nothing.
    const auto fit = state->fitColumns;
    roles.reset();
    state.reset();
    coordinator.fitColumns();
    coordinator.pinch(0.5, {10, 10}, PinchPhase::ended);
    coordinator.select({Hit::Kind::row, 0}, false);
    coordinator.openSelection();
    EXPECT_FALSE(coordinator.deviceHeader(0));
    // The zoom itself needs no window: 260 × 1.5 = 390 reaches the layout, and there is just no
    // state left to store it in.
    EXPECT_EQ(coordinator.layout().tileHeight(), 390);
    // The kept value still refers to the state that is gone. The update has to notice that instead
    // of following the pointer, and the one column stays.
    coordinator.update(coordinator.grid().value());
    EXPECT_EQ(coordinator.columnCount(), 1);
    fit();
}

}  // namespace
}  // namespace veltrix::ui::testing
