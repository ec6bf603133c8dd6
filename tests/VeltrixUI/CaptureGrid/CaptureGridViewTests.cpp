// The capture grid on screen, offscreen: set "a" (en-US, de-DE, fr-FR of one
// phone; rows home and list) in the set screen over the window model, driven
// by QTest's clicks, keys and wheel.

#include "VeltrixUI/CaptureGrid/GridMenus.h"
#include "VeltrixUI/CaptureGrid/GridTableModel.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/CaptureGrid/Views/TileDelegate.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"
#include "tests/VeltrixUI/CaptureGrid/PixelDifference.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <map>

namespace veltrix::ui::testing {
namespace {

using Path = MatrixLayout::TilePath;

// Owns one shown SetScreen over the fixture's model and store and watches it through two hooks:
// tilePaints counts the paints by cell id, and the drag starter notes what a drag would carry.
// Pointer events go to the viewport, keys to the grid itself.
class CaptureGridViewTest : public GridFixture {
protected:
    CaptureGridViewTest() {
        screen = std::make_unique<SetScreen>(*model, *store, *store, *store, *model, *model, *model, *model, *model);
        // Set before the screen is shown, so that the first paint is counted too.
        grid().setTilePainted([this](const std::string& cellID) { ++tilePaints[cellID]; });
        screen->resize(900, 760);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        // Takes the place of a real drag, which would hold the test until a drop. It notes the
        // file names and the image and returns at once.
        grid().setDragStarter(
            [this](QWidget*, std::unique_ptr<QMimeData> data, const CaptureGridView::DragImage& image) {
                for (const QUrl& url : data->urls()) dragged << url.fileName();
                dragImage = image;
            });
    }

    CaptureGridView& grid() const { return screen->grid(); }
    // The screen resized so that its grid gets that size, the banners and the bar around it.
    void resizeGrid(QSize size) {
        // Screen size less grid size is what the surroundings take. That is right only with a
        // settled layout, hence activate before measuring, and again afterwards to place the grid.
        // If the grid had 860 by 700 of the 900 by 760 screen, a grid of 420 by 360 would need a
        // screen of 460 by 420.
        screen->layout()->activate();
        screen->resize(size + (screen->size() - grid().size()));
        screen->layout()->activate();
    }
    QWidget* port() const { return grid().viewport(); }
    // In viewport coordinates, so it must be asked again once the grid has scrolled or zoomed.
    QPoint centre(const std::string& cellID) const { return grid().tileRect(at(cellID)).center(); }
    std::set<std::string> selected() const {
        const auto found = model->selection().find("a");
        return found == model->selection().end() ? std::set<std::string>{} : found->second;
    }
    void click(const std::string& cellID, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(port(), Qt::LeftButton, modifiers, centre(cellID));
    }
    void press(QPoint at) { QTest::mousePress(port(), Qt::LeftButton, {}, at); }
    void moveHeld(QPoint to) {
        // A move names no button as its cause but carries the held one among its buttons. Without
        // that the view would see a hover, as the helper below sends it.
        QMouseEvent move(QEvent::MouseMove, to, port()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(port(), &move);
    }
    void hover(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, port()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(port(), &move);
    }
    void capturedAt(const std::string& cellID, int width, int height) {
        store->runController("a").box(cellID).setState(capturedState(width, height));
    }
    void key(int code, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&grid(), Qt::Key(code), modifiers); }
    // headerFrame answers in content coordinates; taking off the scroll values gives the point on
    // the viewport that a click needs.
    QPoint headerPoint(MatrixLayout::Kind kind, int index) const {
        const QRectF frame = grid().coordinator().layout().headerFrame(kind, index);
        const QPointF shift(grid().horizontalScrollBar()->value(), grid().verticalScrollBar()->value());
        return (frame.center() - shift).toPoint();
    }
    double storedHeight() const {
        // No stored height for the set means the default of 260.
        const auto found = model->tileHeight().find("a");
        return found == model->tileHeight().end() ? 260 : found->second;
    }
    // Everything the view was asked to repaint, also by the calls the event
    // loop holds queued now, has been painted: a repaint of one pixel of the
    // pinned corner, asked behind them, comes in their frame or later.
    bool allPainted() {
        struct Marker : QObject {
            QRect pixel;
            bool seen = false;
            bool eventFilter(QObject*, QEvent* event) override {
                // Tests the region and not the event's bounding rectangle, which can include the
                // corner when the corner itself is not painted.
                if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->region().contains(pixel))
                    seen = true;
                // Returning false lets the paint go on to the viewport; the filter only watches.
                return false;
            }
        } marker;
        marker.pixel = QRect(1, 1, 1, 1);
        port()->installEventFilter(&marker);
        // Queued, so that the update runs after the calls already waiting in the event loop.
        // Called directly, it could be painted before them, and the wait would end while their
        // repaints are still to come.
        QMetaObject::invokeMethod(
            port(), [&] { port()->update(marker.pixel); }, Qt::QueuedConnection);
        const bool painted = QTest::qWaitFor([&] { return marker.seen; });
        port()->removeEventFilter(&marker);
        return painted;
    }

    // Tiles painted since the count was cleared, by cell id (made before the screen, which tells it).
    std::map<std::string, int> tilePaints;
    std::unique_ptr<SetScreen> screen;
    QStringList dragged;
    CaptureGridView::DragImage dragImage;
};

// An id is set, locale, device, appearance and frame, so home("de-DE") is
// a/de-DE/phone/light/home.
std::string home(const char* locale) { return "a/" + std::string(locale) + "/phone/light/home"; }
std::string list(const char* locale) { return "a/" + std::string(locale) + "/phone/light/list"; }

TEST_F(CaptureGridViewTest, ArrowsWalkRowsAndColumnsAndShiftExtends) {
    click(home("en-US"));
    key(Qt::Key_Right);
    EXPECT_EQ(selected(), (std::set{home("de-DE")}));
    key(Qt::Key_Down);
    EXPECT_EQ(selected(), (std::set{list("de-DE")}));
    key(Qt::Key_Down);  // no row below: it stays
    EXPECT_EQ(selected(), (std::set{list("de-DE")}));
    // With Shift the list tile of de-DE stays the anchor while the other end moves: left makes two
    // tiles, then up makes the rectangle of two rows by two columns.
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::set{list("de-DE"), list("en-US")}));
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selected().size(), 4u);
}

// A selection the window gave, as a new page or a closed viewer has it: the
// first arrow moves from it, whichever way the focus came.
TEST_F(CaptureGridViewTest, TheFirstArrowMovesFromTheSelectionTheWindowGave) {
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    for (const Qt::FocusReason reason : {Qt::OtherFocusReason, Qt::TabFocusReason}) {
        // Shares the model with the fixture's screen, so selected() tells what this one does.
        // Nothing has been clicked in it, so the arrow has no earlier tile to start from but the
        // selection.
        SetScreen fresh(*model, *store, *store, *store, *model, *model, *model, *model, *model);
        fresh.resize(screen->size());
        model->setSelection({{"a", {home("de-DE")}}});
        fresh.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        fresh.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
        // However the focus arrives, it must leave the selected tile as the place to start: one
        // step right of de-DE is fr-FR.
        fresh.grid().setFocus(reason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.grid().hasFocus(); }));
        QTest::keyClick(&fresh.grid(), Qt::Key_Right);
        EXPECT_EQ(selected(), (std::set{home("fr-FR")})) << reason;
    }
}

TEST_F(CaptureGridViewTest, ClicksSelectShiftTakesTheRangeAndCtrlToggles) {
    click(home("en-US"));
    EXPECT_EQ(selected(), (std::set{home("en-US")}));
    // The range is the rectangle between the two clicks, 4 tiles. In reading order it would also
    // take in home of fr-FR and have 5.
    click(list("de-DE"), Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::set{home("en-US"), home("de-DE"), list("en-US"), list("de-DE")}));
    click(home("fr-FR"), Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 5u);
    // Ctrl on a selected tile takes it out, so 5 become 4. The plain click that follows replaces
    // the whole selection with one tile.
    click(home("en-US"), Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 4u);
    EXPECT_FALSE(selected().contains(home("en-US")));
    click(list("fr-FR"));
    EXPECT_EQ(selected(), (std::set{list("fr-FR")}));
}

TEST_F(CaptureGridViewTest, HeaderClicksSelectARowAColumnOrADeviceAndCtrlAdds) {
    using Kind = MatrixLayout::Kind;
    QTest::mouseClick(port(), Qt::LeftButton, {}, headerPoint(Kind::row, 1));
    EXPECT_EQ(selected(), (std::set{list("en-US"), list("de-DE"), list("fr-FR")}));
    QTest::mouseClick(port(), Qt::LeftButton, {}, headerPoint(Kind::column, 1));
    EXPECT_EQ(selected(), (std::set{home("de-DE"), list("de-DE")}));
    QTest::mouseClick(port(), Qt::LeftButton, Qt::ControlModifier, headerPoint(Kind::column, 2));
    EXPECT_EQ(selected(), (std::set{home("de-DE"), list("de-DE"), home("fr-FR"), list("fr-FR")}));
    // The one device has three columns of two rows, so its header takes 6 tiles.
    QTest::mouseClick(port(), Qt::LeftButton, {}, headerPoint(Kind::device, 0));
    EXPECT_EQ(selected().size(), 6u);
    // A press on a header must not begin a drag of the tiles it selects.
    EXPECT_TRUE(dragged.isEmpty());
}

TEST_F(CaptureGridViewTest, APressOnOneOfThreeNarrowsOnReleaseAndADragCarriesAllThree) {
    // A tile without a picture takes no part in a drag, so the three names expected below need
    // three captures.
    for (const char* locale : {"en-US", "de-DE", "fr-FR"}) captured(locale);
    const std::set three{home("en-US"), home("de-DE"), home("fr-FR")};
    QTest::mouseClick(port(), Qt::LeftButton, {}, headerPoint(MatrixLayout::Kind::row, 0));
    ASSERT_EQ(selected(), three);

    press(centre(home("de-DE")));
    // A press on one of several selected tiles leaves the selection alone, since it may be the
    // start of dragging them together. The release without a move in between is what narrows it to
    // one.
    EXPECT_EQ(selected(), three);
    QTest::mouseRelease(port(), Qt::LeftButton, {}, centre(home("de-DE")));
    EXPECT_EQ(selected(), (std::set{home("de-DE")}));

    QTest::mouseClick(port(), Qt::LeftButton, {}, headerPoint(MatrixLayout::Kind::row, 0));
    const QRect tile = grid().tileRect(at(home("de-DE")));
    // Pressed 12 right of and 30 below the tile's corner. The hot spot of the drag image has to be
    // the same offset.
    const QPoint pressed = tile.topLeft() + QPoint(12, 30);
    press(pressed);
    // 40 pixels each way are more than Qt's usual distance before a press becomes a drag.
    moveHeld(pressed + QPoint(40, 40));
    QTest::mouseRelease(port(), Qt::LeftButton, {}, pressed + QPoint(40, 40));
    EXPECT_EQ(dragged.size(), 3);
    EXPECT_EQ(selected(), three);
    // Under the pointer: the pressed tile at its size, held where it was pressed.
    ASSERT_FALSE(dragImage.image.isNull());
    EXPECT_EQ(dragImage.image.deviceIndependentSize().toSize(), tile.size());
    EXPECT_EQ(dragImage.hotSpot, QPoint(12, 30));
    EXPECT_EQ(dragImage.image.toImage(), port()->grab(tile).toImage()) << "the tile as the grid draws it";
}

TEST_F(CaptureGridViewTest, ARubberBandChangesTheWindowsSelectionOnceOnRelease) {
    click(list("fr-FR"));
    QSignalSpy changes(model.get(), &WindowState::selectionChanged);
    // Begins in the empty space at the right edge, because a press on a tile would not open a
    // band. It lies 40 above the middle of the home row, so the band stays within that row on its
    // way left.
    const QPoint start(port()->width() - 8, centre(home("en-US")).y() - 40);
    press(start);
    for (int step = 1; step <= 6; ++step) moveHeld(start + (centre(home("en-US")) - start) * step / 6);
    // The band has crossed the whole row by now, yet the window still has the old selection. The
    // release writes once and replaces the list tile, so what follows the selection is not
    // refreshed at every step.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(selected(), (std::set{list("fr-FR")}));
    QTest::mouseRelease(port(), Qt::LeftButton, {}, centre(home("en-US")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(selected(), (std::set{home("en-US"), home("de-DE"), home("fr-FR")}));
}

TEST_F(CaptureGridViewTest, DoubleClickAndReturnOpenTheViewerAndEscapeDeselects) {
    captured("de-DE");
    QTest::mouseDClick(port(), Qt::LeftButton, {}, centre(home("de-DE")));
    // The viewer is one entry on the window's path. It is closed again before the next way of
    // opening it is tried, so a size of 1 can only come from the latest one.
    ASSERT_EQ(model->path().size(), 1u);
    EXPECT_EQ(model->path().back().cell(), std::optional(home("de-DE")));
    model->closeViewer();
    click(home("de-DE"));
    key(Qt::Key_Return);
    EXPECT_EQ(model->path().size(), 1u);
    model->closeViewer();
    grid().setFocus();
    key(Qt::Key_Escape);
    EXPECT_TRUE(selected().empty());
    key(Qt::Key_Return);  // nothing selected: nothing opens
    EXPECT_TRUE(model->path().empty());
}

TEST_F(CaptureGridViewTest, AHeldSpaceTogglesQuickLookOnce) {
    captured("en-US");
    click(home("en-US"));
    QTest::keyPress(&grid(), Qt::Key_Space);
    ASSERT_TRUE(model->quickLook());
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the event as an auto-repeat, which is what a held key sends. If
        // these toggled too, three of them would close what the press opened.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
        QApplication::sendEvent(&grid(), &repeat);
    }
    EXPECT_TRUE(model->quickLook());
    // After the release the next press is a new one and toggles again, this time to closed.
    QTest::keyRelease(&grid(), Qt::Key_Space);
    key(Qt::Key_Space);
    EXPECT_FALSE(model->quickLook());
}

TEST_F(CaptureGridViewTest, CopyPutsTheFirstPicturesPngAndEveryPicturesUrl) {
    captured("en-US");
    captured("de-DE");
    click(home("en-US"));
    click(home("de-DE"), Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(seen->copies, 1);
    EXPECT_EQ(seen->urls.size(), 2);
    // The fixture's picture holds this text and no image data. Equal bytes show that the file's
    // content is passed on as it is, without being decoded and encoded again.
    EXPECT_EQ(seen->png, QByteArray("en-US home"));
}

TEST_F(CaptureGridViewTest, CtrlEqualsAndCtrlMinusStepTheTileHeight) {
    key(Qt::Key_Equal, Qt::ControlModifier);
    // A step is a factor of 1.25: 260 × 1.25 = 325. Two steps back divide by it, 325 to 260 to
    // 208, so unlike the wheel's notches a step in and a step out cancel.
    EXPECT_DOUBLE_EQ(storedHeight(), 325);
    EXPECT_DOUBLE_EQ(grid().coordinator().layout().tileHeight(), 325);
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(storedHeight(), 208);
}

TEST_F(CaptureGridViewTest, CtrlWheelZoomsOneWholePinchPerNotchAboutThePointer) {
    // In the second row and below the tile's middle, so a zoom about the grid's corner would
    // visibly shift what lies under the pointer.
    const QPoint pointer = centre(list("de-DE")) + QPoint(0, 30);
    const auto wheel = [&](int delta) {
        QWheelEvent event(pointer, port()->mapToGlobal(pointer), {}, QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port(), &event);
    };
    wheel(60);  // half a notch: nothing yet
    EXPECT_DOUBLE_EQ(storedHeight(), 260);
    // A notch is 120 units, so 60 and 60 make one: 260 × 1.1 = 286. For that the first half has to
    // be remembered between the events.
    wheel(60);
    EXPECT_DOUBLE_EQ(storedHeight(), 286);
    EXPECT_EQ(grid().indexAt(pointer).data(GridTableModel::CellIDRole).toString().toStdString(), list("de-DE"));
    // Two notches in one event count as two steps of 0.9, so 286 × 0.81 = 231.66, not as a single
    // one of 0.8.
    wheel(-240);
    EXPECT_NEAR(storedHeight(), 286 * 0.9 * 0.9, 1e-9);
}

TEST_F(CaptureGridViewTest, ABoxChangeRepaintsOnlyItsTile) {
    // The tiles' first paint has to be over before the count is cleared, or a late part of it
    // would be taken for the box's repaint.
    ASSERT_TRUE(allPainted());
    ASSERT_FALSE(tilePaints.empty());
    tilePaints.clear();
    CellState queued;
    queued.result = CellState::Status::queued;
    store->runController("a").box(home("de-DE")).setState(queued);
    // Also what the set screen's coalesced refresh asks, a turn later.
    ASSERT_TRUE(allPainted());
    EXPECT_EQ(tilePaints.size(), 1u);
    EXPECT_TRUE(tilePaints.contains(home("de-DE")));
    EXPECT_EQ(grid().indexAt(centre(home("de-DE"))).data(Qt::AccessibleDescriptionRole).toString(), "Queued");
}

// A paint takes the device header it kept: once the cells change, what shows
// is what a view that never saw the earlier counts paints.
TEST_F(CaptureGridViewTest, ACellsChangeReachesItsDeviceHeaderOnTheNextPaint) {
    // With nothing moving, two images of the same state do not depend on the moment they were
    // taken.
    grid().setReduceMotion(true);
    CellState queued;
    queued.result = CellState::Status::queued;
    const std::vector<std::string> cells{home("en-US"), home("de-DE"), home("fr-FR"),
                                         list("en-US"), list("de-DE"), list("fr-FR")};
    for (const auto& cell : cells) store->runController("a").box(cell).setState(queued);
    ASSERT_TRUE(allPainted());
    // The header's frame is moved to viewport coordinates, rounded outwards to whole pixels and
    // cut to the part the viewport shows.
    const QRect header = grid()
                             .coordinator()
                             .layout()
                             .headerFrame(MatrixLayout::Kind::device, 0)
                             .translated(-grid().horizontalScrollBar()->value(), -grid().verticalScrollBar()->value())
                             .toAlignedRect() &
                         port()->rect();
    ASSERT_FALSE(header.isEmpty());
    const auto shown = [&](QWidget* viewport) {
        // Renders the whole viewport and keeps the header's rectangle, so both screens are
        // compared at the same place.
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        viewport->render(&image);
        return image.copy(header);
    };
    const QImage waiting = shown(port());
    for (const auto& cell : cells) capturedAt(cell, 1170, 2532);
    ASSERT_TRUE(allPainted());
    const QImage captured = shown(port());
    SetScreen fresh(*model, *store, *store, *store, *model, *model, *model, *model, *model);
    fresh.resize(screen->size());
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    fresh.grid().setReduceMotion(true);
    // Makes sure that the counts do change the header's pixels. Otherwise a header that was kept
    // too long would also equal the fresh one.
    EXPECT_NE(captured, waiting);
    EXPECT_EQ(captured, shown(fresh.grid().viewport()));
}

// A repaint of many small pieces paints each tile piece by piece: the pixels are a whole paint's.
TEST_F(CaptureGridViewTest, ARepaintOfManyPiecesGivesTheWholePaintsPixels) {
    grid().setReduceMotion(true);
    // One tile each is captured, failed, selected and running, so the pieces cut through different
    // kinds of painting.
    capturedAt(home("en-US"), 1170, 2532);
    record(home("de-DE"), CellState::Status::failed, "");
    click(home("fr-FR"));
    CellState running;
    running.result = CellState::Status::running;
    store->runController("a").box(list("de-DE")).setState(running);
    ASSERT_TRUE(allPainted());
    const auto painted = [&](const QRegion& region) {
        QImage image(port()->size(), QImage::Format_ARGB32_Premultiplied);
        // Magenta marks what the paint did not touch; outside the region asked for, it has to be
        // still there afterwards.
        image.fill(Qt::magenta);
        port()->render(&image, {}, region, {});
        return image;
    };
    const QImage whole = painted(QRegion(port()->rect()));
    // A checkerboard of pieces cutting through every tile, its shadow and its chip.
    QRegion pieces;
    // Squares of 14 with a gap of 14 between them: at y = 0 they begin at x = 0, 28, 56, at y = 14
    // at x = 14, 42, 70. One lies at the origin, so the region's bounds begin there and render
    // puts the pieces at their own viewport coordinates.
    for (int y = 0; y < port()->height(); y += 14)
        for (int x = (y / 14) % 2 * 14; x < port()->width(); x += 28) pieces += QRect(x, y, 14, 14);
    pieces &= port()->rect();
    const QImage cut = painted(pieces);
    // A mask holding 1 where a piece lies, so the comparison looks up one byte for a pixel instead
    // of searching the region.
    QImage inside(whole.size(), QImage::Format_Grayscale8);
    inside.fill(0);
    for (const QRect& piece : pieces)
        for (int y = piece.top(); y <= piece.bottom(); ++y)
            std::fill_n(inside.scanLine(y) + piece.left(), piece.width(), uchar(1));
    int most = 0, outside = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            const QRgb a = whole.pixel(x, y), b = cut.pixel(x, y);
            if (!inside.constScanLine(y)[x]) {
                // Counts pixels that were painted although they lie outside the pieces.
                outside += b != QColor(Qt::magenta).rgba();
                continue;
            }
            most = std::max(
                {most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        }
    // Soft edges blended in pieces may round a little differently, so a channel may be off by 3 of
    // 255. Nothing is allowed outside the pieces.
    EXPECT_LE(most, 3);
    EXPECT_EQ(outside, 0);
    // Tiles were painted, not only the background.
    EXPECT_NE(whole.pixel(centre(home("de-DE"))), whole.pixel(port()->width() - 2, port()->height() - 2));
}

// A scroll moves the pixels beneath the pinned panes and paints only the
// panes and the strip it uncovers (a scroll across, not the row headers);
// what shows is what a whole paint gives.
TEST_F(CaptureGridViewTest, AScrollPaintsOnlyThePanesAndTheUncoveredStripWithTheWholePaintsPixels) {
    // Small enough for the content to be larger both ways. The checks of the bars' maxima below
    // make sure that the steps of 40 and 30 have room.
    resizeGrid({420, 360});
    grid().setReduceMotion(true);
    captured("en-US");
    record(home("de-DE"), CellState::Status::failed, "");
    click(list("fr-FR"));
    ASSERT_TRUE(allPainted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tilePaints.empty(); }));
    QScrollBar* across = grid().horizontalScrollBar();
    QScrollBar* down = grid().verticalScrollBar();
    ASSERT_GT(across->maximum(), 40);
    ASSERT_GT(down->maximum(), 30);

    struct PaintRegions : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override {
            // Adds the regions up, because one scroll may be painted in more than one event.
            if (event->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } regions;
    port()->installEventFilter(&regions);
    const auto shown = [&] {
        const QRect at(port()->mapTo(screen.get(), QPoint(0, 0)), port()->size());
        // Reads what stands on the screen, the moved pixels included. Rendering the viewport would
        // paint it anew and hide a scroll that left wrong pixels behind.
        return screen->screen()->grabWindow(screen->winId()).toImage().copy(at);
    };
    const auto area = [](const QRegion& region) {
        qint64 sum = 0;
        // The rectangles of a region do not overlap, so their areas add up without counting a
        // pixel twice.
        for (const QRect& r : region) sum += qint64(r.width()) * r.height();
        return sum;
    };
    // The last step moves both ways at once and backwards, which uncovers strips at the left and
    // at the top, next to the panes, instead of at the right and bottom edges.
    for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{40, 0}, {0, 30}, {-25, -20}}) {
        SCOPED_TRACE(::testing::Message() << dx << ", " << dy);
        regions.painted = QRegion();
        across->setValue(across->value() + dx);
        down->setValue(down->value() + dy);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !regions.painted.isEmpty(); }));
        ASSERT_TRUE(allPainted());
        // A scroll that repainted everything would cover the full area; the panes and the strip
        // have to stay under three quarters of it.
        EXPECT_LT(area(regions.painted), qint64(port()->width()) * port()->height() * 3 / 4);
        // A scroll across leaves the opaque row headers unpainted.
        const QPoint inRowHeader(10, int(GridMetrics::headerBand) + 10);
        EXPECT_EQ(regions.painted.contains(inRowHeader), dy != 0);
        const QImage scrolled = shown();
        // repaint paints the whole viewport at once and reuses no moved pixels, which gives the
        // image to compare with.
        port()->repaint();
        const QImage whole = shown();
        ASSERT_FALSE(whole.isNull());
        ASSERT_EQ(scrolled.size(), whole.size());
        EXPECT_LE(pixeltest::largestDifference(whole, scrolled), 3);
    }
    port()->removeEventFilter(&regions);
}

// A rubber band reaching over the row headers moves with a scroll across,
// so there the headers are painted again too.
TEST_F(CaptureGridViewTest, ARubberBandOverTheRowHeadersFollowsAScrollAcross) {
    resizeGrid({420, 360});
    grid().setReduceMotion(true);
    ASSERT_TRUE(allPainted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tilePaints.empty(); }));
    QScrollBar* across = grid().horizontalScrollBar();
    ASSERT_GT(across->maximum(), 40);
    const QPoint start(port()->width() - 8, centre(home("en-US")).y() - 40);
    // isOverPanes is given content coordinates, hence the added scroll value. The press has to
    // fall on open ground, since on a header it would select instead of opening a band.
    ASSERT_FALSE(grid().coordinator().layout().isOverPanes(QPointF(start) + QPointF(across->value(), 0)));
    press(start);
    // Ends at x = 20, over the row headers, and the button stays down, so the band is still open
    // when the scroll comes.
    const QPoint end(20, int(GridMetrics::headerBand) + 30);
    for (int step = 1; step <= 6; ++step) moveHeld(start + (end - start) * step / 6);
    ASSERT_TRUE(allPainted());
    const auto shown = [&] {
        const QRect at(port()->mapTo(screen.get(), QPoint(0, 0)), port()->size());
        return screen->screen()->grabWindow(screen->winId()).toImage().copy(at);
    };
    across->setValue(across->value() + 40);
    ASSERT_TRUE(allPainted());
    const QImage scrolled = shown();
    port()->repaint();
    EXPECT_LE(pixeltest::largestDifference(shown(), scrolled), 3);
    // Released at last, so that no gesture is left open when the fixture is taken down.
    QTest::mouseRelease(port(), Qt::LeftButton, {}, end);
}

// Fitted, the columns take the width the bars leave: rows taller than the
// window bring the vertical bar, and then no horizontal one.
TEST_F(CaptureGridViewTest, ZoomToFitFillsTheWidthWithoutAHorizontalBar) {
    struct Case {
        QSize size;
        double from;
    };
    // One window size is tried from several heights, because the bars differ at the start. By the
    // coordinator tests' sum, two rows at 120 are 2 × 132 + 86 = 350 high and need no vertical bar
    // in 500; at 480 they are 1070 high and do. The fit has to come out the same.
    const Case cases[] = {{{600, 500}, 120}, {{600, 500}, 300},  {{600, 500}, 480}, {{777, 500}, 120},
                          {{777, 500}, 480}, {{600, 1400}, 120}, {{600, 1400}, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width() << " x " << c.size.height() << " from " << c.from);
        resizeGrid(c.size);
        model->setTileHeight({{"a", c.from}});
        model->fitColumns();
        const MatrixLayout& layout = grid().coordinator().layout();
        // The area shows and hides its bars a turn later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !grid().horizontalScrollBar()->isVisible(); }));
        // The viewport's size as it would be without bars, so it does not depend on whether one
        // shows at the moment. The bar's width is likewise taken from its size hint.
        const double bare = grid().maximumViewportSize().width();
        const double bar = grid().verticalScrollBar()->sizeHint().width();
        const double used = layout.metrics().columnsWidth() + GridMetrics::rowHeaderWidth + GridMetrics::trailingMargin;
        // The whole width when the rows fit the height, else the width beside the bar.
        EXPECT_NEAR(used, layout.contentHeight(layout.tileHeight()) > c.size.height() ? bare - bar : bare, 1e-6);
    }
}

// Tiles lie on the window's colour, the row headers' own: no gutter beside
// the pinned pane. The band over them is opaque: a picture scrolled beneath
// leaves its pixels alone.
TEST_F(CaptureGridViewTest, TheGridLiesOnTheWindowsColourUnderAnOpaqueBand) {
    resizeGrid({900, 420});
    grid().setReduceMotion(true);
    const std::string relative = "a/fr-FR/phone/light/01-home.png";
    // 117 ÷ 254 is about 0.46, so the tile keeps nearly the shape it has without a record, and
    // plain red is easy to tell from the window's colour.
    QImage red(117, 254, QImage::Format_RGB32);
    red.fill(Qt::red);
    std::filesystem::create_directories(output() / "a/fr-FR/phone/light");
    ASSERT_TRUE(red.save(QString::fromStdString((output() / relative).string())));
    store->runController("a").box(home("fr-FR")).setState(capturedState(117, 254, relative));
    const QModelIndex tile = grid().table().index(at(home("fr-FR")));
    // The picture may arrive some time after its record. Until then the tile is drawn without it,
    // and the check for red below would fail.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto paint = grid().tilePaint(tile);
        return paint && paint->image;
    }));
    const auto shown = [&] {
        QImage image(port()->size(), QImage::Format_ARGB32_Premultiplied);
        port()->render(&image);
        return image;
    };
    const QRgb window = grid().palette().color(QPalette::Window).rgb();
    const MatrixLayout& layout = grid().coordinator().layout();
    ASSERT_GT(layout.paneX(), 8);
    const QRectF rowHeader = layout.headerFrame(MatrixLayout::Kind::row, 0);
    const QImage resting = shown();
    // Left of the pane, in the pane below its text, and between two tiles.
    const QRect first = grid().tileRect(at(home("en-US")));
    for (const QPoint point :
         {QPoint(4, int(rowHeader.center().y())), QPoint(int(rowHeader.right()) - 4, int(rowHeader.bottom()) - 4),
          QPoint(first.right() + 6, first.center().y())})
        EXPECT_EQ(resting.pixel(point), window) << point.x() << ", " << point.y();

    // The red picture under the band's top, where no header writes.
    const QRect picture = grid().tileRect(at(home("fr-FR")));
    // Scrolling on by the tile's own top brings its upper edge to the top of the viewport, beneath
    // the band.
    grid().verticalScrollBar()->setValue(grid().verticalScrollBar()->value() + picture.top());
    const QRect under = grid().tileRect(at(home("fr-FR")));
    ASSERT_LE(under.top(), 0);
    const QPoint inBand(under.right() - 6, 2);
    const QImage scrolled = shown();
    // Taken just below the band in the same column of pixels as the point in the band. Red here
    // proves that the picture really runs beneath the place tested next; without it the last check
    // would say nothing.
    const QColor below = scrolled.pixelColor(inBand.x(), int(GridMetrics::headerBand) + 4);
    ASSERT_TRUE(below.red() > 200 && below.green() < 80) << below.name().toStdString();
    EXPECT_EQ(scrolled.pixel(inBand), window);
}

TEST_F(CaptureGridViewTest, ARecordWithAHeightOfZeroDrawsANormalGrid) {
    // A width over a height of 0 would make the column endless. The record's size is passed over
    // instead, and the tile is 0.46 × 260 = 119.6 wide; the 1.5 allows for rounding to whole
    // pixels.
    capturedAt(home("fr-FR"), 1170, 0);
    screen->refresh();
    const QRect broken = grid().tileRect(at(home("fr-FR")));
    EXPECT_EQ(broken.size(), grid().tileRect(at(home("en-US"))).size());
    EXPECT_NEAR(broken.width(), 0.46 * 260, 1.5);
    EXPECT_LT(grid().coordinator().layout().contentSize().width(), 2000);
    ASSERT_TRUE(allPainted());
    EXPECT_FALSE(port()->grab().isNull());
}

TEST_F(CaptureGridViewTest, EachTileIsOneAccessibleElementNamedFromTheModel) {
    record(home("de-DE"), CellState::Status::failed, "");
    click(home("de-DE"));
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(&grid());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->role(), QAccessible::List);
    // Two rows of three tiles make the six children; the headers are not among them.
    ASSERT_EQ(view->childCount(), 6);
    QAccessibleInterface* tile = view->child(1);  // reading order: home, then en-US, de-DE, fr-FR
    EXPECT_EQ(tile->text(QAccessible::Name), "home, de-DE, phone, light");
    EXPECT_TRUE(tile->text(QAccessible::Value).startsWith("Failed: ")) << tile->text(QAccessible::Value).toStdString();
    EXPECT_TRUE(tile->state().selected);
    EXPECT_FALSE(view->child(0)->state().selected);
    EXPECT_EQ(view->indexOfChild(tile), 1);
    const QPoint inside = port()->mapToGlobal(centre(home("de-DE")));
    // childAt takes a point on the screen, so the tile's centre was mapped to global first. It has
    // to give the same interface as child(1), not a second one for the tile.
    EXPECT_EQ(view->childAt(inside.x(), inside.y()), tile);
    // The tooltip is the spoken value without the status word in front, so the reason for a
    // failure reads the same in both.
    EXPECT_EQ(grid().indexAt(centre(home("de-DE"))).data(Qt::ToolTipRole).toString(),
              tile->text(QAccessible::Value).mid(int(QString("Failed: ").size())));
}

TEST_F(CaptureGridViewTest, OneClockTicksOnlyWhileAShownTileMovesAndRepaintsOnlyThatTile) {
    // The test holds the clock: for the grid, time passes only when now is raised.
    qint64 now = 0;
    grid().setClock([&] { return now; });
    grid().setReduceMotion(false);
    CellBox& box = store->runController("a").box(home("de-DE"));
    CellState running;
    running.result = CellState::Status::running;
    running.running = CellState::RunningPhase{CellState::RunningPhase::Step{0, 3, "tap"}};
    box.setState(running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid().isAnimating(); }));
    tilePaints.clear();
    // Moves the running tile to another point of its motion, so the next tick has something to
    // paint, and that has to be this one tile.
    now += 400;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tilePaints.empty(); }));
    EXPECT_EQ(tilePaints.size(), 1u);
    EXPECT_TRUE(tilePaints.contains(home("de-DE")));
    // A default state has nothing running. With no moving tile left on show, the clock has to stop
    // by itself.
    box.setState(CellState());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !grid().isAnimating(); }));
}

TEST_F(CaptureGridViewTest, WithReducedMotionNothingTicks) {
    grid().setReduceMotion(true);
    CellState running;
    running.result = CellState::Status::running;
    store->runController("a").box(home("de-DE")).setState(running);
    // Clearing after setState loses nothing, because the repaint waits for the event loop, which
    // runs in the wait below. Once the tile has been painted in its running state, a clock would
    // have been started if there were to be one.
    tilePaints.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tilePaints.contains(home("de-DE")); }));
    EXPECT_FALSE(grid().isAnimating());
}

TEST_F(CaptureGridViewTest, AnArrowScrollsTheNextTileClearOfThePinnedPanes) {
    resizeGrid({420, 380});
    ASSERT_TRUE(QTest::qWaitFor([&] { return port()->height() < 400; }));
    click(home("en-US"));
    key(Qt::Key_Down);
    // By the coordinator tests' numbers the tile in row 1 reaches from 348 to 608 of the content,
    // well past a grid 380 high, so the arrow has to scroll. Brought to the very top, though, the
    // tile would lie under the band.
    const QRect shown = grid().tileRect(at(list("en-US")));
    EXPECT_GT(grid().verticalScrollBar()->value(), 0);
    EXPECT_GE(shown.top(), int(GridMetrics::headerBand));
    EXPECT_LE(shown.bottom(), port()->height());
    EXPECT_EQ(selected(), (std::set{list("en-US")}));
}

TEST_F(CaptureGridViewTest, TheHoveredTilesCaptureAgainButtonRunsItsCellOnReleaseWithoutSelecting) {
    runner->hold();
    change([](Project& p) {
        for (Frame& frame : p.sets["a"].frames) frame.flow = "main";
    });
    // A selection away from the hovered tile, so that a click passing through the button to its
    // tile would be noticed.
    click(list("en-US"));
    hover(centre(home("de-DE")));
    // tilePaint tells how the tile would be drawn now. The press waits until the button is part of
    // that look, since the hover may take effect a little later.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return grid().tilePaint(grid().table().index(at(home("de-DE"))))->look.captureAgain; }));
    const QPoint button =
        TileDelegate::captureAgainRect(QRectF(grid().tileRect(at(home("de-DE")))), 3).center().toPoint();
    // Like an ordinary button it starts nothing on the press, only on the release.
    press(button);
    EXPECT_FALSE(store->isActiveRun("a"));
    QTest::mouseRelease(port(), Qt::LeftButton, {}, button);
    EXPECT_TRUE(store->isActiveRun("a"));
    EXPECT_EQ(selected(), (std::set{list("en-US")}));
}

TEST_F(CaptureGridViewTest, APinchGestureZoomsAndStoresTheHeightOnceAtItsEnd) {
    const QPointF at = centre(home("de-DE"));
    const auto gesture = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, at, at, port()->mapToGlobal(at),
                                  value, QPointF(), 0);
        QApplication::sendEvent(port(), &event);
    };
    QSignalSpy stored(model.get(), &WindowState::tileHeightChanged);
    // The first and last events carry no magnification and just mark the gesture's bounds. In
    // between, 260 × 1.5 = 390, and the second 0.5 would give 585, held to 480. That height is on
    // screen at once but is stored when the end arrives.
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, 0.5);
    gesture(Qt::ZoomNativeGesture, 0.5);
    EXPECT_DOUBLE_EQ(grid().coordinator().layout().tileHeight(), 480);
    EXPECT_EQ(stored.count(), 0);
    gesture(Qt::EndNativeGesture, 0);
    EXPECT_EQ(stored.count(), 1);
    EXPECT_DOUBLE_EQ(storedHeight(), 480);
}

TEST_F(CaptureGridViewTest, ARightClickOnATileShowsItsMenuAndOnEmptySpaceNone) {
    captured("en-US");
    const auto expected = GridMenus::tile(grid().coordinator(), at(home("en-US")));
    ASSERT_TRUE(expected);
    QContextMenuEvent onTile(QContextMenuEvent::Mouse, centre(home("en-US")),
                             port()->mapToGlobal(centre(home("en-US"))));
    QApplication::sendEvent(port(), &onTile);
    auto* menu = grid().findChild<QMenu*>("gridMenu");
    ASSERT_NE(menu, nullptr);
    QStringList titles, wanted;
    // A separator stands as an empty title, so its place in the menu is compared as well.
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QString() : action->text());
    for (const auto& item : *expected) wanted << item.title;
    EXPECT_EQ(titles, wanted);
    // Nothing was selected before: the right click selects the tile whose menu it opens.
    EXPECT_EQ(selected(), (std::set{home("en-US")}));
    menu->close();
    // Deleted right away, because the last check looks for a child of the same name and would find
    // this one.
    delete menu;

    const QPoint empty(port()->width() - 8, port()->height() - 8);
    QContextMenuEvent onNothing(QContextMenuEvent::Mouse, empty, port()->mapToGlobal(empty));
    QApplication::sendEvent(port(), &onNothing);
    EXPECT_EQ(grid().findChild<QMenu*>("gridMenu"), nullptr);
}

TEST_F(CaptureGridViewTest, HoverEasesTheLiftAndShadowOverTheMicroMotionAndAtOnceWithReducedMotion) {
    qint64 now = 0;
    grid().setClock([&] { return now; });
    grid().setReduceMotion(false);
    const QModelIndex tile = grid().table().index(at(home("de-DE")));
    EXPECT_EQ(grid().tilePaint(tile)->look.lift, 0);
    hover(centre(home("de-DE")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid().isAnimating(); }));
    // The motion has begun, but the clock still stands at 0, so the tile has not risen yet.
    EXPECT_EQ(grid().tilePaint(tile)->look.lift, 0);
    now += 60;
    // At 60 the look lies between its ends: the lift between 0 and 3, the shadow's radius between
    // 6 and 15. At 60 + 200 = 260 both have arrived and stay at their final values.
    const auto halfway = grid().tilePaint(tile)->look;
    EXPECT_GT(halfway.lift, 0);
    EXPECT_LT(halfway.lift, 3);
    EXPECT_GT(halfway.shadow.radius, 6);
    EXPECT_LT(halfway.shadow.radius, 15);
    now += 200;
    EXPECT_EQ(grid().tilePaint(tile)->look.lift, 3);
    EXPECT_EQ(grid().tilePaint(tile)->look.shadow.radius, 15);

    // With reduced motion the tile does not rise at all. The shadow still takes its full radius,
    // at once, so that a hovered tile can be told from the others.
    grid().setReduceMotion(true);
    tilePaints.clear();
    hover(centre(home("fr-FR")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tilePaints.contains(home("fr-FR")) && !grid().isAnimating(); }));
    const auto reduced = grid().tilePaint(grid().table().index(at(home("fr-FR"))))->look;
    EXPECT_EQ(reduced.lift, 0);
    EXPECT_EQ(reduced.shadow.radius, 15);
}

TEST_F(CaptureGridViewTest, ATilesTooltipIsItsToolTipRole) {
    record(home("de-DE"), CellState::Status::failed, "");
    const QPoint at = centre(home("de-DE"));
    const QString expected = grid().indexAt(at).data(Qt::ToolTipRole).toString();
    ASSERT_FALSE(expected.isEmpty());
    QHelpEvent help(QEvent::ToolTip, at, port()->mapToGlobal(at));
    QApplication::sendEvent(port(), &help);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), expected);
    // The tooltip belongs to the whole application, so one left open could be met by a later test.
    QToolTip::hideText();
}

// The headers' tooltips are the header values' own, made when asked: the
// device's count follows a record that landed since.
TEST_F(CaptureGridViewTest, EachHeaderShowsItsTooltipAndTheBandAndCornerNone) {
    using Kind = MatrixLayout::Kind;
    // One captured cell of two rows by three columns makes the device's tip say 1 of 6.
    capturedAt(home("en-US"), 1170, 2532);
    // hideText may close the tip a moment later, so this waits until it is really gone. tipAt goes
    // by visibility, and an old tip would pass for an answer.
    const auto hidden = [] {
        QToolTip::hideText();
        return QTest::qWaitFor([] { return !QToolTip::isVisible(); });
    };
    const auto tipAt = [&](QPoint at) {
        QHelpEvent help(QEvent::ToolTip, at, port()->mapToGlobal(at));
        QApplication::sendEvent(port(), &help);
        // A tip shows while the event is handled, or not at all.
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    struct Case {
        Kind kind;
        int index;
        std::string tip;
    };
    const Case cases[] = {
        {Kind::column, 1, "de-DE, light"},
        {Kind::device, 0, "phone \u00b7 iPhone \u00b7 1 of 6 captured"},
        {Kind::row, 1, "list, flow: main"},
    };
    ASSERT_TRUE(hidden());
    for (const Case& c : cases) EXPECT_EQ(tipAt(headerPoint(c.kind, c.index)), c.tip);
    // The band beside the headers and the corner name nothing.
    for (const QPoint at : {QPoint(4, 4), QPoint(port()->width() - 8, 8)}) {
        // No tip is expected at these points, so one still open from a header has to go first or
        // its text would be read.
        ASSERT_TRUE(hidden());
        EXPECT_EQ(tipAt(at), "") << at.x();
    }
    QToolTip::hideText();
}

TEST_F(CaptureGridViewTest, AFirstRecordGivesItsColumnItsAspectAsSoonAsItExists) {
    EXPECT_NEAR(grid().tileRect(at(home("de-DE"))).width(), 0.46 * 260, 1.5);
    // The record lands on list, yet the tile of home changes too, because a column has one aspect:
    // 0.5 × 260 = 130. The en-US column has no record and keeps 0.46 × 260 = 119.6.
    capturedAt(list("de-DE"), 500, 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(grid().tileRect(at(home("de-DE"))).width() - 130) <= 1; }));
    EXPECT_NEAR(grid().tileRect(at(home("en-US"))).width(), 0.46 * 260, 1.5);
}

// Moved away in another program, the project folder's captures are not
// read again as missing: the screen says where the folder went, and shows
// the grid again once it is back.
TEST_F(CaptureGridViewTest, AProjectFolderMovedAwaySaysSoInsteadOfShowingTheTilesAsNeverCaptured) {
    // Each move reaches the screen a quiet second after the folder's event; a
    // machine busy with other tests can take several.
    constexpr int folderEventLimit = 30'000;  // ms
    capturedAt(home("en-US"), 500, 1000);
    EXPECT_TRUE(grid().isVisible());
    // A sibling of the folder, so the rename stays on one file system and moves the whole folder
    // in a single step.
    const std::filesystem::path away = folder().string() + "-away";
    std::filesystem::rename(folder(), away);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->folderGone().isVisible(); }, folderEventLimit));
    EXPECT_FALSE(grid().isVisible());
    EXPECT_NE(screen->folderGone()
                  .findChild<QLabel*>("emptyStateDescription")
                  ->text()
                  .indexOf(QString::fromStdString(folder().string())),
              -1);
    QSignalSpy refreshed(&static_cast<RunsStore&>(*store).events(), &RunsEvents::environmentRefreshed);
    store->refreshEnvironment();  // the window becoming active again
    // wait answers for a signal that arrives while it waits, so the refresh is expected to report
    // from the event loop and not within the call above.
    ASSERT_TRUE(refreshed.wait());
    // A refresh while the folder is away must leave the earlier result in its box. Read again now,
    // with the pictures missing, the cell would come back as never captured.
    EXPECT_EQ(store->runController("a").box(home("en-US")).state().result, CellState::Status::captured);

    std::filesystem::rename(away, folder());
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid().isVisible(); }, folderEventLimit));
    EXPECT_FALSE(store->folderGone());

    // Moved again long after the window opened: only the folder's watch tells.
    std::filesystem::rename(folder(), away);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->folderGone().isVisible(); }, folderEventLimit));
    std::filesystem::rename(away, folder());
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid().isVisible(); }, folderEventLimit));
}

TEST(CaptureGridSymbols, EverySymbolATileOrHeaderDrawsHasAnIcon) {
    using Status = CellState::Status;
    // These five names are not taken from StatusSpec; the loop adds the symbol of each status
    // listed there. A new status is not found by itself and has to be added to that list by hand.
    QStringList names{"ipad", "iphone.gen3", "moon", "sun.max", "arrow.clockwise"};
    for (Status status : {Status::none, Status::queued, Status::running, Status::captured, Status::unsettled,
                          Status::failed, Status::signedOut, Status::outOfDate, Status::needsReview})
        names << StatusSpec::of(status).symbol;
    for (const QString& name : names) EXPECT_TRUE(SymbolIcons::file(name)) << name.toStdString();
}

}  // namespace
}  // namespace veltrix::ui::testing
