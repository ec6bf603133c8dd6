/*
 * Checks a view that splits a page from an inspector and, if given one, a log below. The outer
 * splitter holds the inspector's width and the inner one the log's height, each as the second of
 * its two sizes. A pane can be changed by its shown flag or by dragging its divider, and the tests
 * check that flag, size and signal agree whichever way it was done. Divider positions go to
 * QSettings under a name made for each test, so a second view of the same name can pick them up.
 */
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "tests/VeltrixUI/ProjectWindow/SplitterDrag.h"

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace veltrix::ui {
namespace {

using testing::drag;

class InspectorSplitViewTest : public ::testing::Test {
protected:
    // Unique for each test, so no stored position carries over from another. The slashes are there
    // on purpose: one test checks that they don't reach the settings key.
    const QString name = "ProjectInspector /tmp/" + QUuid::createUuid().toString(QUuid::WithoutBraces);

    ~InspectorSplitViewTest() override {
        // The views are locals of the test bodies and are gone by now, so none can write its
        // position again after the removal. The log's divider has a key of its own.
        QSettings settings;
        settings.remove(InspectorSplitView::settingsKey(name));
        settings.remove(InspectorSplitView::settingsKey(name + " log"));
    }

    // Animation is off by default so that a test can read a pane's size straight after changing
    // its flag. The wait for exposure lets the splitters get their real sizes first.
    std::unique_ptr<InspectorSplitView> make(bool inspector, bool log, bool withLog = true, bool animated = false) {
        auto view = std::make_unique<InspectorSplitView>(new QLabel("page"), new QLabel("inspector"),
                                                         withLog ? new QLabel("log") : nullptr, name, inspector, log);
        view->setAnimated(animated);
        view->resize(1200, 800);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    static int inspectorWidth(const InspectorSplitView& view) { return view.outer()->sizes().value(1); }
    // Only for views made with a log, as inner() is null without one.
    static int logHeight(const InspectorSplitView& view) { return view.inner()->sizes().value(1); }
};

TEST_F(InspectorSplitViewTest, FlagsCollapseAndExpandTheirPanes) {
    auto view = make(true, false);
    EXPECT_EQ(inspectorWidth(*view), InspectorSplitView::inspectorInitial);
    EXPECT_EQ(logHeight(*view), 0);

    view->setBottomShown(true);
    EXPECT_EQ(logHeight(*view), InspectorSplitView::bottomInitial);
    view->setInspectorShown(false);
    EXPECT_EQ(inspectorWidth(*view), 0);
    view->setInspectorShown(true);
    EXPECT_EQ(inspectorWidth(*view), InspectorSplitView::inspectorInitial);
    view->setBottomShown(false);
    EXPECT_EQ(logHeight(*view), 0);
}

TEST_F(InspectorSplitViewTest, ChangesAnimateAndEndWhereTheFlagSays) {
    auto view = make(true, false, true, true);
    view->setInspectorShown(false);
    EXPECT_TRUE(view->isAnimating());
    // Read straight after the flag was cleared: the pane is still open because the change has only
    // begun.
    EXPECT_GT(inspectorWidth(*view), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isAnimating(); }));
    EXPECT_EQ(inspectorWidth(*view), 0);
    // Writing the value the pane already has starts nothing.
    view->setInspectorShown(false);
    EXPECT_FALSE(view->isAnimating());
    view->setBottomShown(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isAnimating(); }));
    EXPECT_EQ(logHeight(*view), InspectorSplitView::bottomInitial);
}

TEST_F(InspectorSplitViewTest, ADividerDraggedShutClearsTheFlagAndOpenSetsIt) {
    auto view = make(true, true);
    QSignalSpy inspector(view.get(), &InspectorSplitView::inspectorShownChanged);
    QSignalSpy log(view.get(), &InspectorSplitView::bottomShownChanged);

    // Dragging right narrows the inspector, and 400 is enough to shut it. The drag to the left
    // that follows starts from the closed pane and must give at least the minimum width.
    drag(view->outer(), {400, 0});
    EXPECT_EQ(inspectorWidth(*view), 0);
    EXPECT_FALSE(view->inspectorShown());
    ASSERT_EQ(inspector.count(), 1);
    EXPECT_FALSE(inspector.at(0).at(0).toBool());

    drag(view->outer(), {-350, 0});
    EXPECT_GE(inspectorWidth(*view), InspectorSplitView::inspectorMinimum);
    EXPECT_TRUE(view->inspectorShown());
    ASSERT_EQ(inspector.count(), 2);
    EXPECT_TRUE(inspector.at(1).at(0).toBool());

    drag(view->inner(), {0, 400});
    EXPECT_EQ(logHeight(*view), 0);
    EXPECT_FALSE(view->bottomShown());
    ASSERT_EQ(log.count(), 1);
    EXPECT_FALSE(log.at(0).at(0).toBool());
}

TEST_F(InspectorSplitViewTest, TheLogStaysBetweenItsMinimumAndHalfTheHeight) {
    auto view = make(true, true);
    // 600 up in a view 800 high asks for more than half, so the upper limit has to hold the
    // divider.
    drag(view->inner(), {0, -600});
    EXPECT_LE(logHeight(*view), view->inner()->height() / 2);
    EXPECT_TRUE(view->bottomShown());
    // Aims for a height of 130 whatever the height is now: from 400, for example, the divider goes
    // down by 270.
    drag(view->inner(), {0, logHeight(*view) - 130});
    EXPECT_GE(logHeight(*view), InspectorSplitView::bottomMinimum);
    // A taller window gives the page the height; the pane keeps its own.
    const int before = logHeight(*view);
    view->resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(logHeight(*view), before);
}

TEST_F(InspectorSplitViewTest, DividerPositionsAreRememberedUnderTheEscapedName) {
    const QString key = InspectorSplitView::settingsKey(name);
    // QSettings treats a slash as a group separator, so a path used as it is would be split into
    // nested groups.
    EXPECT_FALSE(key.contains('/'));
    {
        // The inner scope destroys the first view before the second is made, so the width can only
        // come from the settings. Dragging 100 to the left makes the inspector 100 wider.
        auto view = make(true, true);
        drag(view->outer(), {-100, 0});
        EXPECT_EQ(inspectorWidth(*view), InspectorSplitView::inspectorInitial + 100);
        drag(view->inner(), {0, -50});
    }
    EXPECT_TRUE(QSettings().contains(key));
    EXPECT_TRUE(QSettings().contains(InspectorSplitView::settingsKey(name + " log")));
    auto again = make(true, false);
    EXPECT_EQ(inspectorWidth(*again), InspectorSplitView::inspectorInitial + 100);
    // A remembered log position doesn't open the log: the flag passed in decides.
    EXPECT_EQ(logHeight(*again), 0);
}

TEST_F(InspectorSplitViewTest, WithoutABottomPaneNoLogSplitExists) {
    auto view = make(true, true, false);
    EXPECT_EQ(view->inner(), nullptr);
    EXPECT_FALSE(view->bottomShown());
    // Asking for a log that doesn't exist leaves the flag false. The drag below then moves the
    // outer divider only, and no key for the log appears.
    view->setBottomShown(true);
    EXPECT_FALSE(view->bottomShown());
    drag(view->outer(), {-20, 0});
    EXPECT_FALSE(QSettings().contains(InspectorSplitView::settingsKey(name + " log")));
}

}  // namespace
}  // namespace veltrix::ui
