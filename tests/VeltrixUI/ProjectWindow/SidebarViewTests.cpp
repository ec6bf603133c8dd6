/*
 * Drives a shown sidebar with mouse, key and menu events and checks what reaches the window model,
 * the project store and the undo stack. The fixture puts the view in a small window; its helpers
 * click a row by route, open the rename field and find the deletion alert. Commands run from the
 * view through the model to the store, and the row selection follows the model's route back.
 * Rename fields appear and vanish with the event loop, so tests wait for them instead of checking
 * once. One test leaves out the view and reads badges from a list model that follows the store.
 */
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/ProjectWindow/SidebarListModel.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "tests/VeltrixUI/ProjectWindow/WindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ui;

namespace {

// A fixture with the sidebar already on screen. The window is a member here, so it is destroyed
// before the base fixture's model and store, which the view refers to.
class SidebarViewTest : public veltrix::ui::testing::WindowFixture {
protected:
    SidebarViewTest() { build(); }

    // Also called a second time by a test that reopens the project. The same model fills every
    // argument besides the store and the parent, so whatever the view does through any of them can
    // be read back from model.
    void build() {
        window = std::make_unique<QWidget>();
        window->resize(260, 600);
        sidebar = new SidebarView(*model, *store, *model, *model, *model, *model, *model, window.get());
        sidebar->setGeometry(0, 0, 260, 600);
        window->show();
        window->activateWindow();
        // Row rectangles and simulated clicks need a window that is really on screen and laid out.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QTreeView* list() const { return sidebar->list(); }
    QModelIndex row(const ContentRoute& route) const { return sidebar->rows().indexOf(route); }
    // Opens the row's section first, because a row in a collapsed section has no rectangle to
    // click. Flows, for example, starts collapsed. A failed assertion in here ends this helper,
    // not the calling test.
    void click(const ContentRoute& route) {
        auto open = sidebar->expanded();
        open.insert(SidebarSections::of(route));
        sidebar->setExpanded(open);
        const QRect rect = list()->visualRect(row(route));
        ASSERT_TRUE(rect.isValid());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The row chosen by a click and Return pressed on it: its name field, its name selected.
    QLineEdit* renameByReturn(const ContentRoute& route) {
        click(route);
        QTest::keyClick(list(), Qt::Key_Return);
        return field();
    }
    // Looked up anew on each call, since the field exists just for the length of a rename; null
    // means none is open. Keeping the pointer across a commit or cancel would risk using a deleted
    // widget.
    QLineEdit* field() const { return list()->viewport()->findChild<QLineEdit*>("sidebarRename"); }
    QMessageBox* alert() const { return sidebar->deletionAlert(); }
    static QAbstractButton* titled(QMessageBox* box, const QString& title) {
        for (QAbstractButton* button : box->buttons())
            if (button->text() == title) return button;
        // ADD_FAILURE is used because a fatal assertion returns without a value, which a function
        // with a return type does not allow.
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
    std::vector<QString> buttons(QMessageBox* box) const {
        std::vector<QString> out;
        for (QAbstractButton* button : box->buttons()) out.push_back(button->text());
        // The order of a message box's buttons depends on the platform, so titles are compared
        // sorted and expected lists have to be alphabetical.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<QWidget> window;
    // Owned by window as its parent, so it dangles after window.reset() until build() sets it
    // again.
    SidebarView* sidebar = nullptr;
};

}  // namespace

TEST_F(SidebarViewTest, AClickRoutesAndFocusesTheList) {
    click(ContentRoute::set("b"));
    EXPECT_EQ(model->route(), ContentRoute::set("b"));
    EXPECT_TRUE(list()->hasFocus());

    // The placeholder of the empty Exports section selects nothing.
    const QModelIndex placeholder = list()->model()->index(0, 0, sidebar->rows().sectionIndex(SidebarSection::exports));
    // Reached by position, because the placeholder has no route to look it up by. The route has to
    // stay on set b from the click before.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(placeholder).center());
    EXPECT_EQ(model->route(), ContentRoute::set("b"));
}

TEST_F(SidebarViewTest, TheSelectionFollowsTheRouteAndOpensItsSection) {
    EXPECT_EQ(sidebar->expanded(), SidebarSections::expandedByDefault());
    EXPECT_FALSE(list()->isExpanded(sidebar->rows().sectionIndex(SidebarSection::flows)));
    // Set on the model and not by a click, so opening the section is the view's own reaction to
    // the route.
    model->setRoute(ContentRoute::flow("main"));
    EXPECT_TRUE(sidebar->expanded().contains(SidebarSection::flows));
    EXPECT_TRUE(list()->isExpanded(sidebar->rows().sectionIndex(SidebarSection::flows)));
    EXPECT_EQ(list()->selectionModel()->selectedIndexes(), QModelIndexList{row(ContentRoute::flow("main"))});

    // Collapsing a section by hand is told to the window.
    int told = 0;
    // Connected after the route change, so the count covers the collapse alone and not the opening
    // of Flows.
    QObject::connect(sidebar, &SidebarView::expandedChanged, [&] { ++told; });
    list()->collapse(sidebar->rows().sectionIndex(SidebarSection::templates));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(sidebar->expanded().contains(SidebarSection::templates));
}

TEST_F(SidebarViewTest, ReturnOpensTheRenameAndEscapeCancelsIt) {
    ASSERT_NE(renameByReturn(ContentRoute::profile("clean")), nullptr);
    EXPECT_EQ(model->renaming(), ContentRoute::profile("clean"));
    EXPECT_EQ(field()->text(), "clean");
    EXPECT_EQ(field()->accessibleName(), "Name of the profile");
    // Focus may arrive with a later event, so this waits for it before keys are sent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field()->hasFocus(); }));

    QTest::keyClicks(field(), "dirty");
    QTest::keyClick(field(), Qt::Key_Escape);
    EXPECT_EQ(model->renaming(), std::nullopt);
    EXPECT_TRUE(store->project()->profiles.contains("clean"));
    // Escape must drop the typed text without leaving an undo step behind.
    EXPECT_FALSE(undo.canUndo());
    // The field may outlive the cancel by a turn of the event loop, so its removal is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field() == nullptr; }));
    EXPECT_TRUE(list()->hasFocus());
}

TEST_F(SidebarViewTest, ReturnIsPassedOnWhereThereIsNothingToRename) {
    // Devices have no rename, so Return must neither start one in the model nor open a field.
    click(ContentRoute::devices("phone"));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(model->renaming(), std::nullopt);
    EXPECT_EQ(field(), nullptr);
}

TEST_F(SidebarViewTest, DeleteAsksAndCancelChangesNothing) {
    click(ContentRoute::set("b"));
    QTest::keyClick(list(), Qt::Key_Delete);
    // Stops the test if nothing is pending, because the title is read from the pending deletion
    // below.
    ASSERT_TRUE(model->pendingDeletion());
    ASSERT_NE(alert(), nullptr);
    EXPECT_TRUE(alert()->isVisible());
    EXPECT_EQ(alert()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(alert()->text(), QString::fromStdString(model->pendingDeletion()->deletion.title));
    EXPECT_EQ(buttons(alert()), (std::vector<QString>{"Cancel", "Delete Set"}));

    titled(alert(), "Cancel")->click();
    EXPECT_EQ(model->pendingDeletion(), std::nullopt);
    EXPECT_TRUE(store->project()->sets.contains("b"));
    // Once answered, the alert is no longer reported, so a null here means the question is closed.
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(SidebarViewTest, TheOnlySetIsAskedAboutWithOKAlone) {
    // Leaves a as the last set. The deletion is then refused: the alert explains why and offers
    // nothing that deletes. Backspace asks just as Delete does in the other tests.
    change([](Project& p) { p.sets.erase("b"); });
    click(ContentRoute::set("a"));
    QTest::keyClick(list(), Qt::Key_Backspace);
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(buttons(alert()), (std::vector<QString>{"OK"}));
    EXPECT_EQ(alert()->informativeText(), "A project needs at least one set.");
    titled(alert(), "OK")->click();
    EXPECT_EQ(model->pendingDeletion(), std::nullopt);
    EXPECT_TRUE(store->project()->sets.contains("a"));
}

TEST_F(SidebarViewTest, DeleteWithoutAnEditableRouteDoesNothing) {
    for (const auto& route : {ContentRoute::devices("phone"), ContentRoute::state("")}) {
        // The empty state name is a route without an item to delete. Routing through the model
        // skips the click, so the list has to be given focus by hand before the key is sent.
        model->setRoute(route);
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Delete);
        EXPECT_EQ(model->pendingDeletion(), std::nullopt);
        EXPECT_EQ(alert(), nullptr);
    }
}

TEST_F(SidebarViewTest, RenameInTheRowMenuShowsTheItemAndOpensItsField) {
    // Starts on another item, so the test shows that Rename in a row's menu first routes to that
    // row and then opens its field.
    model->setRoute(ContentRoute::set("a"));
    QMenu* menu = sidebar->rowMenu(ContentRoute::flow("main"));
    ASSERT_NE(menu, nullptr);
    QAction* rename = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Rename") rename = action;
    ASSERT_NE(rename, nullptr);
    rename->trigger();
    EXPECT_EQ(model->route(), ContentRoute::flow("main"));
    EXPECT_EQ(model->renaming(), ContentRoute::flow("main"));
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), "main");
    // The test deletes the menu it got from rowMenu(). For a row without commands, such as a
    // device, the result is null.
    delete menu;

    EXPECT_EQ(sidebar->rowMenu(ContentRoute::devices("phone")), nullptr);
}

TEST_F(SidebarViewTest, ARightClickOnARowShowsItsMenuAndOnEmptySpaceNone) {
    // Sends the event straight to the viewport and returns the popup that is open afterwards, or
    // null. The menu has to open without blocking, or sendEvent() would not come back.
    const auto rightClick = [&](const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list()->viewport(), &event);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    };
    QMenu* menu = rightClick(list()->visualRect(row(ContentRoute::set("b"))).center());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().front()->text(), "Run All");
    menu->close();
    // The first menu must be gone before the next right click, or it would be found again and
    // taken for a menu on empty space.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(rightClick(QPoint(10, list()->viewport()->height() - 4)), nullptr);
}

TEST_F(SidebarViewTest, TheDeleteItemOfTheRowMenuAsksToo) {
    QMenu* menu = sidebar->rowMenu(ContentRoute::state("cart"));
    ASSERT_NE(menu, nullptr);
    // Relies on the delete command being the last entry of the menu.
    menu->actions().back()->trigger();
    ASSERT_NE(alert(), nullptr);
    EXPECT_EQ(model->pendingDeletion()->kind, EditableKind::state);
    EXPECT_EQ(buttons(alert()), (std::vector<QString>{"Cancel", "Delete Capture State"}));
    delete menu;
}

TEST_F(SidebarViewTest, TheAddButtonsAreThereForAssistiveToolsAndShowOnHover) {
    EXPECT_EQ(sidebar->findChild<QToolButton*>("sidebarAdd:Exports"), nullptr);
    EXPECT_EQ(sidebar->findChild<QToolButton*>("sidebarAdd:Devices"), nullptr);
    auto* add = sidebar->findChild<QToolButton*>("sidebarAdd:Capture States");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->accessibleName(), "New Capture State");
    EXPECT_EQ(sidebar->findChild<QToolButton*>("sidebarAdd:Sets")->toolTip(), "New Set\u2026");
    EXPECT_TRUE(add->isEnabled());
    auto* opacity = static_cast<QGraphicsOpacityEffect*>(add->graphicsEffect());
    // The button is transparent but not hidden, which keeps it reachable by name for assistive
    // tools. Hover changes the opacity alone.
    EXPECT_EQ(opacity->opacity(), 0);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // The event goes to the button's parent: hovering the header is what shows the button, not
    // just hovering the button itself.
    QApplication::sendEvent(add->parentWidget(), &enter);
    EXPECT_EQ(opacity->opacity(), 1);
}

TEST_F(SidebarViewTest, WithoutAProjectTheAddButtonsAreDisabled) {
    // The old view goes before the project is reopened, and build() then makes a new one on the
    // model and store as they are afterwards. The broken JSON leaves no project to list.
    window.reset();
    writeFile("project.json", "{ broken");
    reopen();
    build();
    EXPECT_FALSE(sidebar->findChild<QToolButton*>("sidebarAdd:Sets")->isEnabled());
    EXPECT_EQ(list()->model()->rowCount(sidebar->rows().sectionIndex(SidebarSection::sets)), 0);
}

// The set rows' badges come from the store's run controllers.

namespace {

// No view is built here; the test lets a list model follow the window model and store directly.
class SidebarBadgeTest : public veltrix::ui::testing::WindowFixture {};

}  // namespace

TEST_F(SidebarBadgeTest, ASetsFailedCapturesShowOnItsRowWithoutOpeningIt) {
    const Project project = *store->project();
    const std::vector<Cell> cells = project.cells("a", MatrixFilter{});
    ASSERT_EQ(cells.size(), 2u);
    // Made from the project's own first cell, so the record identifies a capture the set really
    // has. Just its status and time are changed.
    CellRecord failed =
        CaptureRunner::identifyingRecord(project.app.bundleID, cells[0], std::nullopt, {}, std::nullopt);
    failed.status = CellRecord::Status::failed;
    failed.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    RunManifest::make("a", QDateTime::fromSecsSinceEpoch(1'700'000'000), {failed})
        .write(RunManifest::file(*store->outputRoot(), "a"));
    // The manifest is on disk by now; reopening makes the store start over and find it without set
    // a ever being opened.
    reopen();

    SidebarListModel rows;
    rows.follow(*model, *store);
    const SidebarRow* a = rows.row(rows.indexOf(ContentRoute::set("a")));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->badge.worst, CellState::Status::failed);
    EXPECT_EQ(a->badge.exceptions, store->runController("a").standing().exceptions());
    // The exact count is compared with the run controller above; this makes sure that the two do
    // not agree on zero.
    EXPECT_GE(a->badge.exceptions, 1);
    EXPECT_EQ(rows.data(rows.indexOf(ContentRoute::set("a")), Qt::ToolTipRole).toString(), "Failed");
    // Set b has no manifest written, so its row shows no badge.
    EXPECT_TRUE(rows.row(rows.indexOf(ContentRoute::set("b")))->badge.isEmpty());
}

// Through the window model's own commands.

TEST_F(SidebarViewTest, TypingAndReturnRenameAsOneUndoStep) {
    ASSERT_NE(renameByReturn(ContentRoute::set("b")), nullptr);
    // The name is selected when the field opens, so typing replaces b and does not append to it.
    QTest::keyClicks(field(), "shop");
    QTest::keyClick(field(), Qt::Key_Return);

    EXPECT_EQ(model->renaming(), std::nullopt);
    EXPECT_TRUE(store->project()->sets.contains("shop"));
    EXPECT_FALSE(store->project()->sets.contains("b"));
    // The route named the old set, so it has to move along with the rename or it would point to
    // nothing.
    EXPECT_EQ(model->route(), ContentRoute::set("shop"));
    EXPECT_EQ(undo.undoActionName(), "Rename Set");
    EXPECT_TRUE(QTest::qWaitFor([&] { return field() == nullptr; }));
    EXPECT_TRUE(list()->hasFocus());
    EXPECT_EQ(list()->selectionModel()->selectedIndexes(), QModelIndexList{row(ContentRoute::set("shop"))});

    // The focus loss and the removal of the field renamed nothing more.
    undo.undo();
    EXPECT_TRUE(store->project()->sets.contains("b"));
    EXPECT_FALSE(store->project()->sets.contains("shop"));
    // One undo step is all there was. A second commit on focus loss would have left another one
    // here.
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(SidebarViewTest, ARefusedNameLeavesTheItemAndSaysWhy) {
    ASSERT_NE(renameByReturn(ContentRoute::flow("main")), nullptr);
    // Backspace clears the selected name, so Return submits an empty one. It is refused with a
    // reason, and the flow and the undo stack stay as they were.
    QTest::keyClick(field(), Qt::Key_Backspace);
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_TRUE(store->project()->flows.contains("main"));
    EXPECT_TRUE(model->renameProblem().has_value());
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(SidebarViewTest, TheAddButtonOfFlowsAddsOneAndOpensItsName) {
    auto* add = sidebar->findChild<QToolButton*>("sidebarAdd:Flows");
    ASSERT_NE(add, nullptr);
    // One click adds a flow under a default name, opens the collapsed section and starts the
    // rename, so the new row is visible and ready for typing.
    add->click();
    EXPECT_TRUE(store->project()->flows.contains("untitled-flow"));
    EXPECT_EQ(model->renaming(), ContentRoute::flow("untitled-flow"));
    EXPECT_TRUE(sidebar->expanded().contains(SidebarSection::flows));
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), "untitled-flow");
    EXPECT_TRUE(QTest::qWaitFor([&] { return field()->hasFocus(); }));
    QTest::keyClicks(field(), "intro");  // the name is selected, so typing replaces it
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_TRUE(store->project()->flows.contains("intro"));
    EXPECT_FALSE(store->project()->flows.contains("untitled-flow"));
}

TEST_F(SidebarViewTest, SavingCommitsAnOpenRenameFirst) {
    ASSERT_NE(renameByReturn(ContentRoute::profile("clean")), nullptr);
    QTest::keyClicks(field(), "plain");
    // No Return is pressed: saving itself has to take the open field's text. The order matters,
    // since a rename committed after the write would leave the store dirty.
    EXPECT_TRUE(model->saveAll());
    EXPECT_TRUE(store->project()->profiles.contains("plain"));
    EXPECT_FALSE(store->isDirty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return field() == nullptr; }));
}

TEST_F(SidebarViewTest, TheDeleteButtonDeletesAsOneUndoStep) {
    click(ContentRoute::set("b"));
    QTest::keyClick(list(), Qt::Key_Delete);
    ASSERT_NE(alert(), nullptr);
    QAbstractButton* destroy = nullptr;
    for (QAbstractButton* button : alert()->buttons())
        if (button->text() == "Delete Set") destroy = button;
    ASSERT_NE(destroy, nullptr);
    destroy->click();
    EXPECT_FALSE(store->project()->sets.contains("b"));
    EXPECT_EQ(model->pendingDeletion(), std::nullopt);
    // The deleted set was the route, so the route moves to the set that is left.
    EXPECT_EQ(model->route(), ContentRoute::set("a"));
    EXPECT_EQ(sidebar->rows().indexOf(ContentRoute::set("b")), QModelIndex());
    EXPECT_EQ(undo.undoActionName(), "Delete Set");
}

TEST_F(SidebarViewTest, ARenameTakenAwayByAnotherRowsRenameCommitsNothing) {
    ASSERT_NE(renameByReturn(ContentRoute::profile("clean")), nullptr);
    // Typed but not confirmed when the other rename starts. Losing the field that way must count
    // as a cancel, not as a commit on focus loss.
    QTest::keyClicks(field(), "plain");
    QMenu* menu = sidebar->rowMenu(ContentRoute::flow("main"));
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        if (action->text() == "Rename") action->trigger();
    delete menu;
    EXPECT_EQ(model->renaming(), ContentRoute::flow("main"));
    // Waits for the text and not just for a field, since the old one may still be around for a
    // moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return field() && field()->text() == "main"; }));
    EXPECT_TRUE(store->project()->profiles.contains("clean"));
    EXPECT_FALSE(undo.canUndo());
}
