// The project window by keyboard alone, as the application makes it: Alt and
// a letter open each menu, the view toggles' keys reach it, Tab goes round
// the sidebar, the detail and the inspector without stopping in a table or
// on a hidden button, nor in a collapsed pane, a sheet gives the keys back
// where they were; and a
// running set's spinner in the sidebar under reduced motion.

#include "VeltrixUI/ProjectWindow/SidebarListModel.h"
#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/ReduceMotion.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"
#include "tests/support/WindowRoles.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <vector>

namespace veltrix::ui {
namespace {

class KeyboardWindow : public testing::StoreFolder {
protected:
    ProjectWindow& open() {
        window = &shell.open(folder());
        window->store().setupChecker = testing::checkerOver(runner, folder());
        window->resize(1200, 800);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return *window;
    }
    SidebarView* sidebar() const { return window->findChild<SidebarView*>(); }
    static QWidget* focus() { return QApplication::focusWidget(); }
    // The widgets Tab visits from the focus until it comes back to it; empty
    // when it never does within `limit` presses.
    static std::vector<QWidget*> tabRound(int limit = 60) {
        std::vector<QWidget*> visited{focus()};
        for (int i = 0; i < limit; ++i) {
            QTest::keyClick(focus(), Qt::Key_Tab);
            if (focus() == visited.front()) return visited;
            visited.push_back(focus());
        }
        return {};
    }
    // The bar's items follow the window in front a turn of the event loop
    // after it came there; a key finds them as they stand, no menu shown.
    bool standing(const QString& title) const {
        for (QAction* action : window->menuBar()->findChildren<QAction*>())
            if (action->text() == title && action->isEnabled()) return true;
        return false;
    }
    static std::string named(const std::vector<QWidget*>& widgets) {
        std::string names;
        for (QWidget* widget : widgets)
            names += std::string(widget ? widget->metaObject()->className() : "none") + ":" +
                     (widget ? widget->objectName().toStdString() : "") + " ";
        return names;
    }

    testing::WindowShell shell;
    ProjectWindow* window = nullptr;
};

// Alt and its letter open each menu of the bar.
TEST_F(KeyboardWindow, AltAndALetterOpenEachMenu) {
    open();
    const std::pair<Qt::Key, QString> menus[] = {
        {Qt::Key_L, "Veltrix"}, {Qt::Key_F, "File"},   {Qt::Key_E, "Edit"}, {Qt::Key_V, "View"},
        {Qt::Key_C, "Capture"}, {Qt::Key_W, "Window"}, {Qt::Key_H, "Help"},
    };
    for (const auto& [key, title] : menus) {
        SCOPED_TRACE(title.toStdString());
        QTest::keyClick(window, key, Qt::AltModifier);
        QMenu* shown = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (shown = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        EXPECT_EQ(shown->title().remove('&'), title);
        shown->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

// Ctrl+Alt+S and Ctrl+Alt+I reach the window: Meta is the desktop's own.
TEST_F(KeyboardWindow, CtrlAltSAndCtrlAltIHideAndShowTheSidebarAndTheInspector) {
    ProjectWindow& w = open();
    WindowServices& roles = testing::roles(w);
    const auto detailOnly = [&] { return roles.sidebarVisibility() == SidebarVisibility::detailOnly; };
    ASSERT_FALSE(detailOnly());
    ASSERT_TRUE(roles.inspectorShown());
    ASSERT_TRUE(QTest::qWaitFor([&] { return standing("Hide Sidebar") && standing("Hide Inspector"); }));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(detailOnly());
    EXPECT_NE(testing::menuItem(w, "Show Sidebar"), nullptr);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(detailOnly());
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(roles.inspectorShown());
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(roles.inspectorShown());
}

// From the sidebar Tab goes round the set screen and the inspector and
// back, past no hidden button; the arrows choose another item there.
TEST_F(KeyboardWindow, TabGoesRoundTheWindowBackToTheSidebarWhoseArrowsChooseAnItem) {
    ProjectWindow& w = open();
    testing::roles(w).setRoute(ContentRoute::set("a"));
    QTreeView* list = sidebar()->list();
    list->setFocus(Qt::TabFocusReason);
    const std::vector<QWidget*> round = tabRound();
    ASSERT_FALSE(round.empty()) << "Tab never comes back to the sidebar";
    bool grid = false;
    for (QWidget* widget : round) {
        EXPECT_TRUE(widget->isVisible()) << named({widget});
        EXPECT_FALSE(widget->objectName().startsWith("sidebarAdd:")) << named({widget});
        grid = grid || widget->objectName() == "captureGrid";
    }
    EXPECT_TRUE(grid) << named(round);

    ASSERT_EQ(focus(), list);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(testing::roles(w).route(), ContentRoute::set("b"));
}

// Ctrl+Alt+I with the keys in an inspector field takes them out of it, and
// neither the hidden inspector nor the collapsed run log is in Tab's round:
// what is typed then edits nothing unseen.
TEST_F(KeyboardWindow, AHiddenInspectorAndACollapsedRunLogLeaveTheTabRound) {
    ProjectWindow& w = open();
    testing::roles(w).setRoute(ContentRoute::set("a"));
    const InspectorSplitView* split = w.findChild<DetailColumn*>()->split();
    const QWidget* inspector = split->inspector();
    const QWidget* log = split->bottom();
    ASSERT_TRUE(log);
    ASSERT_FALSE(split->bottomShown());
    const auto hidden = [&](QWidget* widget) { return inspector->isAncestorOf(widget) || log->isAncestorOf(widget); };

    sidebar()->list()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 60 && !qobject_cast<QLineEdit*>(focus()); ++i) QTest::keyClick(focus(), Qt::Key_Tab);
    ASSERT_TRUE(inspector->isAncestorOf(focus())) << named({focus()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return standing("Hide Inspector"); }));
    QTest::keyClick(focus(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_FALSE(testing::roles(w).inspectorShown());
    EXPECT_FALSE(hidden(focus())) << named({focus()});

    sidebar()->list()->setFocus(Qt::TabFocusReason);
    const std::vector<QWidget*> round = tabRound();
    ASSERT_FALSE(round.empty()) << "Tab never comes back to the sidebar";
    for (QWidget* widget : round) EXPECT_FALSE(hidden(widget)) << named({widget});
    for (QWidget* widget : round) {
        widget->setFocus(Qt::TabFocusReason);
        testing::type("zz");
        EXPECT_FALSE(w.store().isDirty()) << named({widget});
    }
}

// Tab leaves the Capture States table for the next view, Shift+Tab comes back.
TEST_F(KeyboardWindow, TabLeavesTheCaptureStatesTable) {
    ProjectWindow& w = open();
    testing::roles(w).setRoute(ContentRoute::state("cart"));
    QTableView* table = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (table = w.findChild<QTableView*>("statesTable")) && table->isVisible(); }));
    table->setFocus(Qt::TabFocusReason);
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_NE(focus(), table);
    QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focus(), table);
}

// A sheet closed hands the keys back where they were: Tab and Space then
// open no second sheet.
TEST_F(KeyboardWindow, AClosedSheetGivesTheKeysBackWhereTheyWere) {
    ProjectWindow& w = open();
    sidebar()->list()->setFocus(Qt::TabFocusReason);
    QAction* newSet = testing::menuItem(w, "New Set\u2026");
    ASSERT_NE(newSet, nullptr);
    newSet->trigger();
    SheetHost* host = SheetHost::of(&w);
    ASSERT_TRUE(host->isUp());
    QTest::keyClick(focus(), Qt::Key_Escape);
    ASSERT_FALSE(host->isUp());
    EXPECT_EQ(focus(), sidebar()->list()) << named({focus()});
    QTest::keyClick(focus(), Qt::Key_Tab);
    QTest::keyClick(focus(), Qt::Key_Space);
    EXPECT_FALSE(host->isUp());
}

// A running set's spinner turns, and stands still under reduced motion, from
// the start and from the moment it is asked for.
TEST_F(KeyboardWindow, ARunningSetsSpinnerStandsStillUnderReducedMotion) {
    struct Switch {
        Switch() { qputenv("LUMENO_REDUCE_MOTION", "1"); }
        ~Switch() {
            qunsetenv("LUMENO_REDUCE_MOTION");
            emit ReduceMotion::shared().changed();
        }
    } reduced;
    ProjectWindow& w = open();
    RunController& run = w.store().runController("a");
    run.runEngine("a", w.store().project()->cells("a", MatrixFilter{}), *w.store().bundle(), {},
                  &veltrix::testing::heldOpenEngine);
    const auto running = [&] {
        const SidebarRow* row = sidebar()->rows().row(sidebar()->rows().indexOf(ContentRoute::set("a")));
        return row && row->badge.running;
    };
    ASSERT_TRUE(QTest::qWaitFor(running));
    EXPECT_FALSE(sidebar()->spinnersTurning());

    qunsetenv("LUMENO_REDUCE_MOTION");
    emit ReduceMotion::shared().changed();
    EXPECT_TRUE(sidebar()->spinnersTurning());
    const QRect row = sidebar()->list()->visualRect(sidebar()->rows().indexOf(ContentRoute::set("a")));
    const QImage first = sidebar()->list()->viewport()->grab(row).toImage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sidebar()->list()->viewport()->grab(row).toImage() != first; }));

    qputenv("LUMENO_REDUCE_MOTION", "1");
    emit ReduceMotion::shared().changed();
    EXPECT_FALSE(sidebar()->spinnersTurning());

    run.cancel();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !run.isRunning(); }, 10'000));
    EXPECT_FALSE(sidebar()->spinnersTurning());
}

}  // namespace
}  // namespace veltrix::ui
