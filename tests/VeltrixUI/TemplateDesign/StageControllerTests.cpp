// The stage's zoom rules without a view: the stops, the toggle, fitting
// under both rules above a reserved band, centring, reveal and the wheel.

#include "VeltrixUI/TemplateDesign/StageController.h"

#include <QObject>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Stage = StageController;

// A view of fixed sizes that notes what the controller asked of it.
class FakeSurface : public StageSurface {
public:
    QObject object;
    QSizeF content{1000, 2000};
    QSizeF viewport{500, 1000};
    QRectF visible{0, 0, 500, 1000};
    std::optional<double> shown;
    double inset = 0;
    std::optional<double> scrolledTo;

    QObject* surfaceObject() override { return &object; }
    QSizeF contentSize() const override { return content; }
    QSizeF viewportSize() const override { return viewport; }
    QRectF visibleRect() const override { return visible; }
    void showMagnification(double magnification, bool, bool) override { shown = magnification; }
    void showBottomInset(double points) override { inset = points; }
    void scrollToX(double x, bool) override { scrolledTo = x; }
};

TEST(StageZoom, StepsThroughTheStopsOnlyWithAViewAttached) {
    struct Case {
        double from;
        bool in;
        double to;
    };
    const Case cases[] = {
        {0.42, true, 0.5},   {0.42, false, 0.33}, {0.5004, true, 0.67},
        {0.9995, true, 1.5}, {8, true, 8},        {0.1, false, 0.1},
    };
    FakeSurface view;
    for (const Case& c : cases) {
        Stage stage(Stage::FitRule::bothWays);
        stage.committed(c.from);
        c.in ? stage.zoomIn() : stage.zoomOut();
        EXPECT_DOUBLE_EQ(stage.magnification(), c.from) << c.from << " without a view";
        stage.attached(&view);
        c.in ? stage.zoomIn() : stage.zoomOut();
        EXPECT_DOUBLE_EQ(stage.magnification(), c.to) << c.from << (c.in ? " in" : " out");
        EXPECT_EQ(view.shown, c.to) << "the view shows the stop";
    }
}

TEST(StageZoom, ActualSizeTogglesBackToTheModeBefore) {
    Stage stage(Stage::FitRule::height);
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Fit{}});
    stage.toggleActualSize();
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Percent{1}});
    stage.toggleActualSize();
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Fit{}});
    // At 100 % with nothing remembered it stays, and remembers 100 %.
    stage.zoomActualSize();
    stage.toggleActualSize();
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Percent{1}});
    // From another zoom the toggle comes back to it.
    stage.apply(Stage::Percent{2});
    stage.toggleActualSize();
    stage.toggleActualSize();
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Percent{2}});
}

TEST(StageZoom, ARememberedZoomWaitsForTheViewAndTouchesNoneBefore) {
    FakeSurface view;
    Stage stage(Stage::FitRule::bothWays);
    stage.remember(Stage::Percent{2});
    EXPECT_DOUBLE_EQ(stage.magnification(), 2);
    stage.remember(Stage::Whole{});
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Whole{}});
    EXPECT_DOUBLE_EQ(stage.magnification(), 2);
    stage.remember(Stage::Percent{1.5});
    EXPECT_FALSE(view.shown);
    stage.attached(&view);
    EXPECT_EQ(view.shown, 1.5);
    // Fit is applied by the first refit, at the view's first layout.
    stage.zoomToFit();
    view.shown.reset();
    stage.refit();
    EXPECT_DOUBLE_EQ(stage.magnification(), 0.5);
    EXPECT_EQ(view.shown, 0.5);
}

TEST(StageZoom, FitsUnderBothRulesAboveTheBand) {
    using Mode = Stage::Mode;
    struct Case {
        QSizeF content;
        QSizeF available;
        double band;
        Stage::FitRule rule;
        Mode mode;
        std::optional<double> fitted;
    };
    const Case cases[] = {
        {{1000, 2000}, {500, 1000}, 0, Stage::FitRule::bothWays, Stage::Fit{}, 0.5},
        {{1000, 2000}, {500, 1000}, 100, Stage::FitRule::bothWays, Stage::Fit{}, 0.45},
        {{1000, 2000}, {500, 1000}, 100, Stage::FitRule::bothWays, Stage::Whole{}, 0.45},
        // A listing five times wider than the view: fit fills its height, whole shows it all.
        {{5000, 500}, {1000, 600}, 100, Stage::FitRule::height, Stage::Fit{}, 1.0},
        {{5000, 500}, {1000, 600}, 100, Stage::FitRule::height, Stage::Whole{}, 0.2},
        {{10, 10}, {1000, 1000}, 0, Stage::FitRule::bothWays, Stage::Fit{}, 8},
        {{0, 100}, {500, 1000}, 0, Stage::FitRule::bothWays, Stage::Fit{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stage::fitting(c.content, c.available, c.band, c.rule, c.mode), c.fitted)
            << c.content.width() << " " << c.band;
    // Content without area keeps the magnification; the mode changes.
    FakeSurface view;
    view.content = {0, 0};
    Stage stage(Stage::FitRule::bothWays);
    stage.attached(&view);
    stage.zoomActualSize();
    stage.zoomToFit();
    EXPECT_EQ(stage.mode(), Mode{Stage::Fit{}});
    EXPECT_DOUBLE_EQ(stage.magnification(), 1);
}

TEST(StageZoom, AReservedBandInsetsTheViewAndRefits) {
    FakeSurface view;
    Stage stage(Stage::FitRule::bothWays);
    stage.attached(&view);
    stage.setReservedBottom(100);
    EXPECT_EQ(view.inset, 100);
    EXPECT_DOUBLE_EQ(stage.magnification(), 0.45);
}

TEST(StageZoom, SmallContentSitsCentredAboveTheBandAndTallContentScrollsClearOfIt) {
    // 92 points in a view 150 high reserve only 75 for the centring.
    EXPECT_EQ(Stage::sceneRect({100, 40}, {300, 150}, 1, 92), QRectF(-100, -17.5, 300, 150));
    EXPECT_EQ(Stage::sceneRect({100, 40}, {300, 150}, 1, 0), QRectF(-100, -55, 300, 150));
    // At 200 % the view holds half as much content.
    EXPECT_EQ(Stage::sceneRect({100, 40}, {300, 150}, 2, 0), QRectF(-25, -17.5, 150, 75));
    EXPECT_EQ(Stage::sceneRect({1000, 2000}, {300, 150}, 1, 92), QRectF(0, 0, 1000, 2092));
    EXPECT_EQ(Stage::sceneRect({1000, 2000}, {300, 150}, 2, 92), QRectF(0, 0, 1000, 2046));
}

TEST(StageZoom, RevealScrollsAcrossJustFarEnough) {
    const QRectF visible(100, 0, 200, 500);
    EXPECT_EQ(Stage::revealOrigin(150, 100, visible, 2000), std::nullopt);  // in view already
    EXPECT_EQ(Stage::revealOrigin(40, 50, visible, 2000), 40.0);
    EXPECT_EQ(Stage::revealOrigin(400, 50, visible, 2000), 250.0);     // its right edge at the view's
    EXPECT_EQ(Stage::revealOrigin(400, 300, visible, 2000), 400.0);    // wider than the view: its left edge
    EXPECT_EQ(Stage::revealOrigin(1950, 100, visible, 2000), 1800.0);  // never past the content's end
    FakeSurface view;
    view.content = {2000, 500};
    view.visible = visible;
    Stage stage(Stage::FitRule::height);
    stage.reveal(400, 50);
    EXPECT_FALSE(view.scrolledTo);
    stage.attached(&view);
    stage.reveal(400, 50);
    EXPECT_EQ(view.scrolledTo, 250.0);
}

TEST(StageZoom, TheWheelZoomsATenthANotchWithinTheBounds) {
    EXPECT_EQ(Stage::wheelDelta({0, 0}, {0, 120}), 10);
    EXPECT_EQ(Stage::wheelDelta({0, -4}, {0, 120}), -4);
    EXPECT_DOUBLE_EQ(Stage::wheelMagnification(1, 10), 1.1);
    EXPECT_DOUBLE_EQ(Stage::wheelMagnification(7.9, 10), 8);
    EXPECT_DOUBLE_EQ(Stage::wheelMagnification(0.1, -10), 0.1);
}

TEST(StageZoom, TheLabelAndTheDoubleClick) {
    FakeSurface view;
    Stage stage(Stage::FitRule::bothWays);
    stage.attached(&view);
    EXPECT_EQ(stage.zoomLabel(), "Fit");
    stage.committed(1.234);
    EXPECT_EQ(stage.zoomLabel(), "123 %");
    stage.committed(1.5);
    EXPECT_EQ(stage.zoomLabel(), "150 %");
    stage.zoomToWhole();
    EXPECT_EQ(stage.zoomLabel(), "Whole");
    // A double click in fit goes to 100 % and remembers nothing; anywhere else it fits.
    stage.zoomToFit();
    stage.doubleClicked();
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Percent{1}});
    stage.toggleActualSize();
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Percent{1}});
    stage.committed(3);
    stage.doubleClicked();
    EXPECT_EQ(stage.mode(), Stage::Mode{Stage::Fit{}});
}

}  // namespace
}  // namespace veltrix::ui
