// The mirror pane offscreen over a scripted recording: clicks, right-clicks
// and wheel events reach the recorder at the mapped screen points, a
// disabled mirror beeps, the menu's items, the hover outline, and the
// recording sections' link field and suggestions.

#include "VeltrixUI/Recorder/Views/MirrorPane.h"
#include "VeltrixUI/Recorder/Views/RecordingSections.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "tests/VeltrixUI/Recorder/RecordingFixture.h"
#include "tests/VeltrixUI/Support/SeenDesktop.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

class MirrorPaneTest : public RecordingFixture {
protected:
    MirrorPaneTest() { Desktop::setShared(std::unique_ptr<Desktop>(desktop = new SeenDesktop)); }
    ~MirrorPaneTest() override {
        // The pane goes first, so it never outlives the shared desktop it was shown with.
        pane.reset();
        Desktop::setShared(nullptr);
    }
    // Gives the engine its screen before starting, then waits until the recorder is ready before
    // the pane is built over it. Waiting for the window to be exposed means the frame and the
    // grabbed pictures come from a pane that is really on show.
    MirrorPane& showOn(const RecordedScreen& screen) {
        RecorderModel& r = record(false);
        engine->answer(screen);
        r.start();
        EXPECT_TRUE(ready());
        pane = std::make_unique<MirrorPane>(r);
        pane->resize(235, 520);
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        return *pane;
    }
    // The pane's point over a screen point.
    QPoint over(QPointF screenPoint) {
        const QRectF frame = pane->frameRect();
        // View points per screen point, the inverse of the pane's own mapping. The result is
        // rounded to whole pixels, so tests that map it back allow an error of 1.
        const double k = frame.width() / MirrorGeometry::screenSize(recorder->screen()).width();
        return (frame.topLeft() + screenPoint * k).toPoint();
    }
    void wheel(QPoint at, QPoint angle, QPoint pixels, Qt::ScrollPhase phase) {
        // Qt takes the pixel delta before the angle delta, the other way round from this helper's
        // parameters. Angles are in eighths of a degree, so 120 is one notch of an ordinary wheel.
        QWheelEvent event(at, pane->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(pane.get(), &event);
    }

    SeenDesktop* desktop;
    std::unique_ptr<MirrorPane> pane;
};

// The card lies inside the larger grid, so a point on the card is over both elements and the tests
// show which one is picked. Above y 100 there is nothing.
const RecordedScreen garden = screenOf({element("plant-card-monty", "Monty", {20, 200, 160, 120}),
                                        element("garden-grid", std::nullopt, {0, 100, 390, 700}, "Image")});

// The pane keeps each picture scaled for its frame: a new picture, or a new
// size, is painted anew.
TEST_F(MirrorPaneTest, ThePanePaintsTheNewestPictureAtEverySize) {
    MirrorPane& p = showOn(garden);
    const auto middle = [&] {
        const QImage shown = p.grab().toImage();
        // The grabbed image is in device pixels while frameRect() is in widget coordinates, hence
        // the ratio.
        return shown.pixelColor((p.frameRect().center() * shown.devicePixelRatio()).toPoint());
    };
    const auto near = [](const QColor& a, const QColor& b) {
        // JPEG doesn't keep colours exactly, so a summed difference below 60 passes. Pure red and
        // pure blue are 510 apart and can't be confused.
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    for (const QColor& colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        // On the second pass a picture is already there, so only a changed cache key tells that
        // the new one has arrived.
        const qint64 before = recorder->frame().cacheKey();
        frames.hand(ScriptedFrames::jpeg(colour));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return recorder->frame().cacheKey() != before && !recorder->frame().isNull(); }));
        EXPECT_TRUE(near(middle(), colour)) << middle().name().toStdString();
    }
    // No new picture is handed over here: the last one, blue, has to be scaled again for the
    // larger frame.
    p.resize(400, 700);
    EXPECT_TRUE(near(middle(), Qt::blue)) << middle().name().toStdString();
}

TEST_F(MirrorPaneTest, AClickTapsTheMappedPointAndAHoverOutlinesWhatItWouldTap) {
    MirrorPane& p = showOn(garden);
    EXPECT_NEAR(p.frameRect().width() / 390, p.frameRect().height() / 844, 1e-9);
    QTest::mouseMove(&p, over({100, 260}));
    ASSERT_TRUE(p.hoverPoint());
    EXPECT_NEAR(p.hoverPoint()->x(), 100, 1);
    EXPECT_NEAR(p.hoverPoint()->y(), 260, 1);
    const auto outline = p.outline();
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->text, "Tap #plant-card-monty");
    // Held back before the click, so that the pane can be examined while the action is still under
    // way.
    engine->hold();
    // The click is near the card's corner, yet the tap goes to its middle: 20 + 160 / 2 = 100 and
    // 200 + 120 / 2 = 260.
    QTest::mouseClick(&p, Qt::LeftButton, {}, over({30, 210}));
    ASSERT_TRUE(engine->began(3));
    EXPECT_FALSE(p.outline());  // acting: no outline
    EXPECT_EQ(p.busyText(), "Reading the screen\u2026");
    engine->letGo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->names().back() == "tap"; }));
    EXPECT_EQ(engine->calls().back().point, QPointF(100, 260));  // the card's middle
    EXPECT_EQ(flow().back(), FlowStep::tap(ElementQuery{.identifier = "plant-card-monty"}));
    // Hover leaves with the pointer.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&p, &leave);
    EXPECT_FALSE(p.hoverPoint());
}

// The label of a tall element sits above its box, or below it where the
// screen's top leaves no room, never over the element; the busy capsule
// keeps off the mirrored status bar.
TEST_F(MirrorPaneTest, TheHoverLabelSitsOutsideATallBoxAndTheCapsuleBelowTheStatusBar) {
    // The card begins at y 320 and leaves room for a label above it; the banner begins at 10,
    // inside the status bar's height, so its label must go below.
    MirrorPane& p = showOn(screenOf({element("plant-card-monty", "Monty", {20, 320, 350, 400}),
                                     element("garden-banner", "Banner", {0, 10, 390, 300})}));
    const struct {
        QPointF at;
        bool above;
    } cases[] = {{{100, 500}, true}, {{100, 100}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.above ? "above" : "below");
        QTest::mouseMove(&p, over(c.at));
        const auto outline = p.outline();
        ASSERT_TRUE(outline);
        // Makes sure the elements really are tall at this pane size, as the test would otherwise
        // say nothing about tall boxes.
        ASSERT_GE(outline->box.height(), 80);
        EXPECT_EQ(outline->label.y(), c.above ? outline->box.top() - 26 : outline->box.bottom() + 4);
    }

    engine->hold();
    QTest::mouseClick(&p, Qt::LeftButton, {}, over({100, 500}));
    ASSERT_TRUE(engine->began(3));
    const QRectF frame = p.frameRect();
    const double k = frame.width() / 390;
    const QRectF capsule = p.busyRect();
    ASSERT_FALSE(capsule.isEmpty());
    // The stand-in's status bar on a 390 × 844 screen is 47 points high.
    EXPECT_GE(capsule.top(), frame.top() + 47 * k);
    // The upper limit keeps the capsule close under the status bar, within 16 view points, and not
    // just anywhere below it.
    EXPECT_LE(capsule.top(), frame.top() + 47 * k + 16);
    EXPECT_NEAR(capsule.center().x(), frame.center().x(), 1);
    engine->letGo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.busyRect().isEmpty(); }));
}

// The placeholder's spinner and the busy capsule's turn while they show, and
// stand still under reduced motion.
TEST_F(MirrorPaneTest, TheSpinnersTurnWhileTheyShowUnlessMotionIsReduced) {
    MirrorPane& p = showOn(garden);
    // Compares later pictures with a first one until something differs; a spinner that stands
    // still runs into the wait's time limit and gives false.
    const auto turns = [&] {
        const QImage first = p.grab().toImage();
        return QTest::qWaitFor([&] { return p.grab().toImage() != first; });
    };
    // No picture has been handed over yet, which is what keeps the placeholder on show.
    ASSERT_TRUE(recorder->frame().isNull());
    ASSERT_TRUE(p.showsSpinner()) << "the placeholder's";
    EXPECT_TRUE(turns()) << "the placeholder's";

    qputenv("LUMENO_REDUCE_MOTION", "1");
    // Changing the environment sends no signal by itself, so the change is announced by hand, here
    // and after the variable is removed. Removing it matters beyond this test, since the
    // environment belongs to the whole process.
    emit ReduceMotion::shared().changed();
    EXPECT_TRUE(p.showsSpinner());
    EXPECT_FALSE(p.isSpinning());
    qunsetenv("LUMENO_REDUCE_MOTION");
    emit ReduceMotion::shared().changed();
    EXPECT_TRUE(p.isSpinning());

    frames.hand(ScriptedFrames::jpeg(Qt::red));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->frame().isNull(); }));
    EXPECT_FALSE(p.isSpinning()) << "a picture and nothing under way";
    engine->hold();
    QTest::mouseClick(&p, Qt::LeftButton, {}, over({30, 210}));
    // Checked without waiting: the busy text must be there as soon as the click has been handled.
    ASSERT_FALSE(p.busyText().isEmpty());
    EXPECT_TRUE(turns()) << "the capsule's";
    engine->letGo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.busyText().isEmpty() && !p.isSpinning(); }));
}

TEST_F(MirrorPaneTest, ADisabledMirrorBeepsAndTakesNoScrollOrMenuButStillReportsHover) {
    MirrorPane& p = showOn(garden);
    int beeps = 0;
    // Counts the beeps in place of the pane's own sound.
    p.beep = [&] { ++beeps; };
    setFlow({FlowStep::wait(1)});  // it can't catch up: no input
    ASSERT_FALSE(recorder->takesInput());
    // Counted after the flow was replaced, so calls which that change had already made aren't
    // blamed on the input below.
    const auto calls = engine->calls().size();
    QTest::mouseClick(&p, Qt::LeftButton, {}, over({100, 260}));
    EXPECT_EQ(beeps, 1);
    // Three notches that end at once, with no pause to wait for: far enough for a swipe if the
    // mirror took scrolling.
    wheel(over({100, 400}), {0, -360}, {}, Qt::ScrollEnd);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, over({100, 260}), p.mapToGlobal(over({100, 260})));
    QCoreApplication::sendEvent(&p, &menu);
    EXPECT_FALSE(p.findChild<QMenu*>("mirrorMenu"));
    EXPECT_EQ(engine->calls().size(), calls);
    // Neither element covers (50, 50), so the hover point is reported even where there is nothing
    // to tap.
    QTest::mouseMove(&p, over({50, 50}));
    EXPECT_TRUE(p.hoverPoint());
}

// A notice reads with its info symbol beside it; the usage hint has none.
TEST_F(MirrorPaneTest, TheCaptionShowsANoticeWithItsSymbolBesideTheText) {
    MirrorPane& p = showOn(garden);
    EXPECT_FALSE(p.captionSymbol()->isVisible());
    setFlow({FlowStep::wait(1)});  // no Launch: the catch-up says why it can't play
    // The notice doesn't come with the change of flow itself, so it is waited for before the
    // caption is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->notice().has_value(); }));
    EXPECT_EQ(p.caption()->text().toStdString(), *recorder->notice());
    ASSERT_TRUE(p.captionSymbol()->isVisible());
    EXPECT_FALSE(p.captionSymbol()->pixmap().isNull());
    const QRect symbol = p.captionSymbol()->geometry();
    const QRect text = p.caption()->geometry();
    EXPECT_LE(symbol.right(), text.left());
    EXPECT_TRUE(symbol.top() >= text.top() && symbol.bottom() <= text.bottom())
        << symbol.top() << "-" << symbol.bottom() << " beside " << text.top() << "-" << text.bottom();
    EXPECT_GE(symbol.left(), 0);
}

TEST_F(MirrorPaneTest, WheelNotchesMakeOneSwipeAfterTheyPauseAndAGestureEndsAtItsEnd) {
    MirrorPane& p = showOn(garden);
    // Plain notches carry no end phase; a pause of this many milliseconds ends them, kept short
    // here for the test.
    p.wheelEndMs = 30;
    const QRectF frame = p.frameRect();
    // Screen points per view point, the other way round from the factor in over().
    const double k = 844 / frame.height();
    wheel(over({200, 500}), {0, -120}, {}, Qt::NoScrollPhase);
    wheel(over({200, 500}), {0, -120}, {}, Qt::NoScrollPhase);
    ASSERT_TRUE(QTest::qWaitFor([&] { return engine->names().back() == "swipe"; }));
    const auto swipe = engine->calls().back();
    // Two notches of 10 view points each make 20, scaled to the screen. Scrolling down moves the
    // finger up, so the start lies below the end.
    EXPECT_NEAR(swipe.point.y() - swipe.to.y(), 20 * k, 1e-6);
    // The first swipe has to be over before the recorder takes another gesture.
    ASSERT_TRUE(ready());
    // A trackpad gesture: precise deltas, ended by its phase; momentum adds nothing.
    wheel(over({200, 500}), {}, {0, -40}, Qt::ScrollBegin);
    wheel(over({200, 500}), {}, {0, -40}, Qt::ScrollUpdate);
    wheel(over({200, 500}), {}, {0, -400}, Qt::ScrollMomentum);
    wheel(over({200, 500}), {}, {0, 0}, Qt::ScrollEnd);
    // The last call is already a swipe from the notches, so only the count shows that a second one
    // has come.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto names = engine->names();
        return std::count(names.begin(), names.end(), "swipe") == 2;
    }));
    const auto precise = engine->calls().back();
    // The two deltas of 40 make 80; had the momentum event counted, it would be 480.
    EXPECT_NEAR(precise.point.y() - precise.to.y(), 80 * k, 1e-6);
}

TEST_F(MirrorPaneTest, TheMenuWaitsForOrTapsWhatIsThereAndCopiesAWaitForStep) {
    MirrorPane& p = showOn(garden);
    // The caller owns the menu that menuAt() returns, and gets null where there is no element to
    // act on.
    std::unique_ptr<QMenu> menu(p.menuAt({100, 260}));
    ASSERT_TRUE(menu);
    QStringList titles;
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles, (QStringList{"Tap #plant-card-monty", "Wait For #plant-card-monty",
                                   "Wait Until #plant-card-monty Is Gone", "-", "Copy as Wait For Step"}));
    // The separator takes an index too, so the copy item is number 4 and not 3.
    menu->actions()[4]->trigger();
    EXPECT_EQ(desktop->text, R"({"waitFor":{"identifier":"plant-card-monty"}})");
    menu->actions()[1]->trigger();
    EXPECT_EQ(flow().back(), FlowStep::waitFor(ElementQuery{.identifier = "plant-card-monty"}));
    EXPECT_FALSE(p.menuAt({380, 30}));  // nothing there
}

TEST_F(MirrorPaneTest, TheSectionsTrimTheLinkAndOfferSuggestions) {
    RecorderModel& r = record(false);
    engine->answer(garden);
    r.start();
    ASSERT_TRUE(ready());
    RecordingSections sections(r);
    sections.show();
    EXPECT_EQ(sections.findChild<QLabel*>("recordingSimulator")->text(), "iPhone 16");
    EXPECT_TRUE(sections.linkField()->isEnabled());
    const auto buttons = sections.findChildren<QPushButton*>();
    ASSERT_FALSE(buttons.empty());
    EXPECT_EQ(buttons.front()->text(), "Add");
    // The first button belongs to the link field; the others stand one for each suggestion, at
    // most three given the limit of four buttons.
    for (std::size_t i = 1; i < std::size_t(buttons.size()); ++i) EXPECT_EQ(buttons[qsizetype(i)]->text(), "Use");
    EXPECT_LE(buttons.size(), 4);
    // Without a scheme the link is refused, and the text stays in the field so it can be
    // corrected.
    sections.linkField()->setText("garden");
    QTest::keyClick(sections.linkField(), Qt::Key_Return);
    EXPECT_EQ(sections.linkField()->text(), "garden");
    sections.linkField()->setText("  mossgate://plant/monty ");
    QTest::keyClick(sections.linkField(), Qt::Key_Return);
    // An accepted link clears the field. The surrounding spaces were no obstacle, as they are
    // trimmed before the scheme is looked for.
    EXPECT_TRUE(sections.linkField()->text().isEmpty());
    EXPECT_EQ(undo.undoActionName(), "Open Link");
    EXPECT_FALSE(sections.linkField()->isEnabled());  // catching up
}

}  // namespace
}  // namespace veltrix::ui::testing
