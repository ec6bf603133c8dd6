// The capture grid on screen, offscreen: set "a" (en-US, de-DE, fr-FR of one
// phone; rows home and list) in the set screen over the window model, driven
// by QTest's clicks, keys and wheel.

#include "VeltrixUI/CaptureGrid/GridTableModel.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

using Path = MatrixLayout::TilePath;

class CaptureGridViewTest : public GridFixture {
protected:
    CaptureGridViewTest() {
        screen = std::make_unique<SetScreen>(*model);
        screen->resize(900, 760);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        grid().setDragStarter([this](QWidget*, std::unique_ptr<QMimeData> data) {
            for (const QUrl& url : data->urls()) dragged << url.fileName();
        });
    }

    CaptureGridView& grid() const { return screen->grid(); }
    QWidget* port() const { return grid().viewport(); }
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
        QMouseEvent move(QEvent::MouseMove, to, port()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(port(), &move);
    }
    void key(int code, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(&grid(), Qt::Key(code), modifiers); }
    QPoint headerPoint(MatrixLayout::Kind kind, int index) const {
        const QRectF frame = grid().coordinator().layout().headerFrame(kind, index);
        const QPointF shift(grid().horizontalScrollBar()->value(), grid().verticalScrollBar()->value());
        return (frame.center() - shift).toPoint();
    }
    double storedHeight() const {
        const auto found = model->tileHeight().find("a");
        return found == model->tileHeight().end() ? 260 : found->second;
    }

    std::unique_ptr<SetScreen> screen;
    QStringList dragged;
};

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
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::set{list("de-DE"), list("en-US")}));
    key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(selected().size(), 4u);
}

TEST_F(CaptureGridViewTest, ClicksSelectShiftTakesTheRangeAndCtrlToggles) {
    click(home("en-US"));
    EXPECT_EQ(selected(), (std::set{home("en-US")}));
    click(list("de-DE"), Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::set{home("en-US"), home("de-DE"), list("en-US"), list("de-DE")}));
    click(home("fr-FR"), Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 5u);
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
    QTest::mouseClick(port(), Qt::LeftButton, {}, headerPoint(Kind::device, 0));
    EXPECT_EQ(selected().size(), 6u);
    EXPECT_TRUE(dragged.isEmpty());
}

TEST_F(CaptureGridViewTest, APressOnOneOfThreeNarrowsOnReleaseAndADragCarriesAllThree) {
    for (const char* locale : {"en-US", "de-DE", "fr-FR"}) captured(locale);
    const std::set three{home("en-US"), home("de-DE"), home("fr-FR")};
    QTest::mouseClick(port(), Qt::LeftButton, {}, headerPoint(MatrixLayout::Kind::row, 0));
    ASSERT_EQ(selected(), three);

    press(centre(home("de-DE")));
    EXPECT_EQ(selected(), three);
    QTest::mouseRelease(port(), Qt::LeftButton, {}, centre(home("de-DE")));
    EXPECT_EQ(selected(), (std::set{home("de-DE")}));

    QTest::mouseClick(port(), Qt::LeftButton, {}, headerPoint(MatrixLayout::Kind::row, 0));
    press(centre(home("de-DE")));
    moveHeld(centre(home("de-DE")) + QPoint(40, 40));
    QTest::mouseRelease(port(), Qt::LeftButton, {}, centre(home("de-DE")) + QPoint(40, 40));
    EXPECT_EQ(dragged.size(), 3);
    EXPECT_EQ(selected(), three);
}

TEST_F(CaptureGridViewTest, ARubberBandChangesTheWindowsSelectionOnceOnRelease) {
    click(list("fr-FR"));
    QSignalSpy changes(model.get(), &ProjectWindowModel::selectionChanged);
    const QPoint start(port()->width() - 8, centre(home("en-US")).y() - 40);
    press(start);
    for (int step = 1; step <= 6; ++step)
        moveHeld(start + (centre(home("en-US")) - start) * step / 6);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(selected(), (std::set{list("fr-FR")}));
    QTest::mouseRelease(port(), Qt::LeftButton, {}, centre(home("en-US")));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(selected(), (std::set{home("en-US"), home("de-DE"), home("fr-FR")}));
}

TEST_F(CaptureGridViewTest, DoubleClickAndReturnOpenTheViewerAndEscapeDeselects) {
    captured("de-DE");
    QTest::mouseDClick(port(), Qt::LeftButton, {}, centre(home("de-DE")));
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
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
        QApplication::sendEvent(&grid(), &repeat);
    }
    EXPECT_TRUE(model->quickLook());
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
    EXPECT_EQ(seen->png, QByteArray("en-US home"));
}

TEST_F(CaptureGridViewTest, CtrlEqualsAndCtrlMinusStepTheTileHeight) {
    key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(storedHeight(), 325);
    EXPECT_DOUBLE_EQ(grid().coordinator().layout().tileHeight(), 325);
    key(Qt::Key_Minus, Qt::ControlModifier);
    key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(storedHeight(), 208);
}

TEST_F(CaptureGridViewTest, CtrlWheelZoomsOneWholePinchPerNotchAboutThePointer) {
    const QPoint pointer = centre(list("de-DE")) + QPoint(0, 30);
    const auto wheel = [&](int delta) {
        QWheelEvent event(pointer, port()->mapToGlobal(pointer), {}, QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(port(), &event);
    };
    wheel(60);  // half a notch: nothing yet
    EXPECT_DOUBLE_EQ(storedHeight(), 260);
    wheel(60);
    EXPECT_DOUBLE_EQ(storedHeight(), 286);
    EXPECT_EQ(grid().indexAt(pointer).data(GridTableModel::CellIDRole).toString().toStdString(), list("de-DE"));
    wheel(-240);
    EXPECT_NEAR(storedHeight(), 286 * 0.9 * 0.9, 1e-9);
}

TEST_F(CaptureGridViewTest, ABoxChangeRepaintsOnlyItsTile) {
    QTest::qWait(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid().tilePaints().empty(); }));
    grid().resetTilePaints();
    CellState queued;
    queued.result = CellState::Status::queued;
    store->runController("a").box(home("de-DE")).setState(queued);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid().tilePaints().empty(); }));
    QTest::qWait(20);
    EXPECT_EQ(grid().tilePaints().size(), 1u);
    EXPECT_TRUE(grid().tilePaints().contains(home("de-DE")));
    EXPECT_EQ(grid().indexAt(centre(home("de-DE"))).data(Qt::AccessibleDescriptionRole).toString(), "Queued");
}

TEST_F(CaptureGridViewTest, ARecordWithAHeightOfZeroDrawsANormalGrid) {
    CellState state;
    state.result = CellState::Status::captured;
    CellRecord record;
    record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), "a/broken.png", 1170, 0});
    state.record = record;
    store->runController("a").box(home("fr-FR")).setState(state);
    screen->refresh();
    const QRect broken = grid().tileRect(at(home("fr-FR")));
    EXPECT_EQ(broken.size(), grid().tileRect(at(home("en-US"))).size());
    EXPECT_NEAR(broken.width(), 0.46 * 260, 1.5);
    EXPECT_LT(grid().coordinator().layout().contentSize().width(), 2000);
    QTest::qWait(0);
    EXPECT_FALSE(port()->grab().isNull());
}

}  // namespace
}  // namespace veltrix::ui::testing
