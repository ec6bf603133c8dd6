// The stage on screen: fitting at its first layout, Ctrl with the wheel
// about the pointer, the double click, the zoom control over it, and a wide
// listing fitted by its height over its band.

#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/Views/StageContent.h"
#include "VeltrixUI/TemplateDesign/Views/StageView.h"
#include "VeltrixUI/TemplateDesign/Views/ZoomControl.h"

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Stage = StageController;

// Each test gets a 400 × 300 view already on screen over 800 × 1200 content. At actual size the
// content is larger than the view both ways, so there is room to scroll in either direction.
class StageViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("LUMENO_REDUCE_MOTION", "1");
        view.resize(400, 300);
        view.setContentSize({800, 1200});
        view.setContent(new StageContent(QRectF(0, 0, 800, 1200)));
        view.setController(&stage);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void TearDown() override { qunsetenv("LUMENO_REDUCE_MOTION"); }

    // Sends one wheel event straight to the viewport, so its effect can be checked as soon as this
    // returns. Only the angle is given, in eighths of a degree: 120 is one notch of an ordinary
    // wheel. The pixel delta stays null.
    void wheel(QPoint at, QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(at, view.viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    }

    // Declared before the view, which is given a pointer to it: members are destroyed in reverse
    // order, so the view goes first.
    Stage stage{Stage::FitRule::bothWays};
    StageView view;
};

TEST_F(StageViewTest, FitsAtItsFirstLayoutAndRefitsWhenResized) {
    EXPECT_DOUBLE_EQ(stage.magnification(), 0.25);  // 300 / 1200 below 400 / 800
    EXPECT_DOUBLE_EQ(view.shownMagnification(), 0.25);
    view.resize(1600, 600);
    // 1600 / 800 is 2 and 600 / 1200 is 0.5, so the height still decides. The band reserved next
    // leaves 500 of the 600 for the content.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stage.magnification() == 0.5; }));
    stage.setReservedBottom(100);
    EXPECT_DOUBLE_EQ(stage.magnification(), 500.0 / 1200);
}

TEST(StageViewFit, AListingFittedByItsHeightScrollsOnlyAcrossWithItsBand) {
    qputenv("LUMENO_REDUCE_MOTION", "1");
    Stage stage{Stage::FitRule::height};
    StageView view;
    view.resize(400, 300);
    // Fitted by height above the band, the scale is (300 - 92) / 1000 = 0.208, which makes the
    // content about 624 wide in a view of 400. That is why a bar across is needed.
    view.setContentSize({3000, 1000});
    view.setContent(new StageContent(QRectF(0, 0, 3000, 1000)));
    view.setController(&stage);
    stage.setReservedBottom(92);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.horizontalScrollBar()->isVisible(); }));
    // Handles the events still queued after the bar appeared, so that the check for no vertical
    // bar sees the settled layout.
    QApplication::processEvents();
    EXPECT_FALSE(view.verticalScrollBar()->isVisible()) << "the bar across takes its room from the band";
    // The frames stay above the band.
    const QPointF bottom = view.mapFromScene(QPointF(0, 1000));
    // The viewport has already lost the bar's height, so adding it back gives the full height less
    // the band, about 300 - 92 = 208. One more pixel allows for rounding.
    EXPECT_LE(bottom.y(), view.viewport()->height() - 92 + view.horizontalScrollBar()->height() + 1);
    qunsetenv("LUMENO_REDUCE_MOTION");
}

TEST_F(StageViewTest, CtrlWheelZoomsAboutThePointerAndScrollsNothing) {
    // Actual size makes the content scrollable, which holding a point still under the pointer
    // depends on.
    stage.zoomActualSize();
    const QPoint pointer(100, 50);
    const QPointF under = view.mapToScene(pointer);
    const int scrolled = view.verticalScrollBar()->value();
    wheel(pointer, QPoint(0, 120), Qt::ControlModifier);
    EXPECT_NEAR(stage.magnification(), 1.1, 1e-9);
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Percent{stage.magnification()}});
    // Within the rounding of whole scroll positions.
    EXPECT_NEAR(view.mapToScene(pointer).x(), under.x(), 2.0);
    EXPECT_NEAR(view.mapToScene(pointer).y(), under.y(), 2.0);
    wheel(pointer, QPoint(0, -120), Qt::NoModifier);
    EXPECT_NEAR(stage.magnification(), 1.1, 1e-9) << "a plain wheel scrolls";
    EXPECT_NE(view.verticalScrollBar()->value(), scrolled);
}

TEST_F(StageViewTest, ADoubleClickGoesBetweenFitAndActualSizeAndEveryPressCallsTheHooks) {
    int clicks = 0;
    std::optional<QPointF> clicked;
    stage.onClick = [&] { ++clicks; };
    stage.onClickInContent = [&](QPointF point) { clicked = point; };
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Percent{1}});
    EXPECT_DOUBLE_EQ(view.shownMagnification(), 1);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Fit{}});
    EXPECT_DOUBLE_EQ(view.shownMagnification(), 0.25);
    // One call of onClick for each double click, while onClickInContent is kept for single clicks.
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(clicked) << "a double click is no single click";
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(clicks, 3);
    ASSERT_TRUE(clicked);
    // Fitted at 0.25 the content is 200 pixels wide and centred in 400, so it starts at 100: (200
    // - 100) / 0.25 = 400.
    EXPECT_NEAR(clicked->x(), 400, 2) << "the middle of the fitted content";
}

TEST_F(StageViewTest, TheZoomControlStepsAndNamesTheZoom) {
    ZoomControl control(stage);
    EXPECT_EQ(control.menuButton()->text(), "Fit");
    // The stage starts from the fitted 0.25, and the next step up is 0.33. Once stepped, the
    // button names the percentage instead of the fit.
    control.zoomInButton()->click();
    EXPECT_DOUBLE_EQ(stage.magnification(), 0.33);
    EXPECT_EQ(control.menuButton()->text(), "33 %");
    control.zoomOutButton()->click();
    control.zoomOutButton()->click();
    EXPECT_DOUBLE_EQ(view.shownMagnification(), 0.1);
    QStringList items;
    for (QAction* action : control.menuButton()->menu()->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"Fit", "Actual Size"}));
    // Index 1 is Actual Size, by the order just checked.
    control.menuButton()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(control.menuButton()->text(), "100 %");

    Stage listing(Stage::FitRule::height);
    ZoomControl listingControl(listing);
    EXPECT_EQ(listingControl.menuButton()->menu()->actions().size(), 3) << "Whole Listing too";
}

}  // namespace
}  // namespace veltrix::ui
