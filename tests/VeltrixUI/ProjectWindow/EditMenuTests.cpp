// The Edit menu's Cut, Copy, Paste and Delete in the project window as the
// application makes it: each item is enabled only where the focused view can
// act, and acts on that view, from the menu bar and by its keys.

#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureViewer.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/Editors/Views/FlowEditorView.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// The JSON text of a single step. The tests compare what Paste adds with FlowStep::wait(2.5), so
// the number here and the one in those checks must change together.
const std::string waitStep = R"({"wait":2.5})";

// The fixture swaps the shared desktop for one the test can fill and inspect, and keeps the open
// window so that its helpers can look up menu items and flows. A test that needs a capture calls
// captured() first, then open(), and only then the other helpers.
class EditMenuTest : public testing::StoreFolder {
protected:
    // The raw pointer is taken before the move, because the desktop belongs to Desktop afterwards.
    // Through it a test sets the text on offer and reads what was copied.
    EditMenuTest() {
        auto desktop = std::make_unique<testing::SeenDesktop>();
        seen = desktop.get();
        Desktop::setShared(std::move(desktop));
    }
    // This body runs before the members are destroyed, so the system desktop is back while the
    // shell still exists. Nothing may use seen after this point.
    ~EditMenuTest() override { Desktop::setShared(std::make_unique<SystemDesktop>()); }

    // Call this before item(), enabled(), flow() or view(): they go through window_, which is null
    // until the last step here. The window has to be active because Qt reports a focus widget only
    // for the active window, and focus() and view() wait on that.
    ProjectWindow& open() {
        ProjectWindow* window = &shell.open(folder());
        window->store().setupChecker = testing::checkerOver(runner, folder());
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        window_ = window;
        return *window;
    }
    QAction* item(const QString& title) { return testing::menuItem(*window_, title); }
    // A title with no menu item counts as disabled. An expected true therefore proves that the
    // item exists and is on, while an expected false doesn't tell the two cases apart.
    bool enabled(const QString& title) {
        QAction* action = item(title);
        return action && action->isEnabled();
    }
    // Gives the widget the keys and waits for the menus to follow the focus.
    void focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget; }));
    }
    // Looks the flow up afresh on each call, so a check after an edit sees the project as it is
    // then. The name must be one of the project's flows, since at() throws for any other.
    const std::vector<FlowStep>& flow(const std::string& name) { return window_->store().project()->flows.at(name); }
    // Set "a"'s home capture in the run's manifest, its picture on disk; before the window opens.
    std::string captured() {
        const fs::path output = folder() / Project::defaultOutput;
        CellRecord record;
        record.id = "a/en-US/phone/light/home";
        record.frame = "home";
        record.position = 1;
        record.locale = "en-US";
        record.device = "phone";
        record.status = CellRecord::Status::captured;
        record.capturedAt = QDateTime::currentDateTimeUtc();
        // The file name is relative to the output folder, and name and size must match the picture
        // saved below: home.png, 600 by 1200.
        record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), "home.png", 600, 1200});
        // The folder has to exist before the picture is saved, as QImage::save doesn't create
        // missing folders.
        fs::create_directories(output);
        QImage picture(600, 1200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(QString::fromStdString((output / "home.png").string()), "PNG");
        RunManifest::make("a", QDateTime::currentDateTimeUtc(), {record}).write(RunManifest::file(output, "a"));
        return record.id;
    }
    // The window's viewer on that capture, once it shows and has taken the keys.
    CaptureViewer* view(const std::string& cell) {
        testing::roles(*window_).setPath({DetailPage::capture({cell})});
        const auto focused = [] { return qobject_cast<CaptureViewer*>(QApplication::focusWidget()); };
        return QTest::qWaitFor([&] { return focused() != nullptr; }) ? focused() : nullptr;
    }

    testing::WindowShell shell;
    testing::SeenDesktop* seen = nullptr;

private:
    ProjectWindow* window_ = nullptr;
};

// The flow's length tells the story: one step at the start, two after Ctrl+V, three after the
// menu's Paste, then back to two and one as Delete is used from the menu and by its key.
TEST_F(EditMenuTest, StepsPasteIntoTheFlowByCtrlVAndTheMenuAndDeleteRemovesTheSelectedOne) {
    ProjectWindow& window = open();
    testing::roles(window).setRoute(ContentRoute::flow("main"));
    auto* editor = window.findChild<FlowEditorView*>();
    ASSERT_TRUE(editor);
    focus(editor->list());

    // Text that is no step offers no Paste, and Ctrl+V changes nothing.
    seen->text = "hello";
    EXPECT_FALSE(enabled("Paste"));
    QTest::keyClick(editor->list(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(flow("main").size(), 1u);

    seen->text = QString::fromStdString(waitStep);
    ASSERT_TRUE(enabled("Paste"));
    QTest::keyClick(editor->list(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(flow("main").size(), 2u);
    EXPECT_EQ(flow("main")[1], FlowStep::wait(2.5));
    item("Paste")->trigger();
    ASSERT_EQ(flow("main").size(), 3u);
    EXPECT_EQ(flow("main")[2], FlowStep::wait(2.5));
    // A step is selected at this point, yet the flow's list offers neither Copy nor Cut.
    EXPECT_FALSE(enabled("Copy"));
    EXPECT_FALSE(enabled("Cut"));

    // The last pasted step is selected: Delete removes it, from the menu and by its key.
    ASSERT_TRUE(enabled("Delete"));
    EXPECT_EQ(item("Delete")->shortcut(), QKeySequence(QKeySequence::Delete));
    item("Delete")->trigger();
    EXPECT_EQ(flow("main").size(), 2u);
    QTest::keyClick(editor->list(), Qt::Key_Delete);
    EXPECT_EQ(flow("main").size(), 1u);
    // With the selection cleared there is nothing to act on, so the item goes off and Backspace
    // must leave the one remaining step alone.
    testing::roles(window).flowModel("main").setSelection(std::nullopt);
    EXPECT_FALSE(enabled("Delete"));
    QTest::keyClick(editor->list(), Qt::Key_Backspace);
    EXPECT_EQ(flow("main").size(), 1u);
}

TEST_F(EditMenuTest, TheSidebarPastesIntoTheSelectedFlowAndDeletesTheSelectedItem) {
    ProjectWindow& window = open();
    auto* list = window.findChild<QTreeView*>("sidebarList");
    ASSERT_TRUE(list);
    seen->text = QString::fromStdString(waitStep);

    // On a set there is nothing to paste into; Delete asks about the set.
    testing::roles(window).setRoute(ContentRoute::set("b"));
    focus(list);
    EXPECT_FALSE(enabled("Paste"));
    ASSERT_TRUE(enabled("Delete"));
    // Delete in the sidebar only records a pending deletion. Clearing that below drops the
    // question, and the set is still in the project.
    item("Delete")->trigger();
    ASSERT_TRUE(testing::roles(window).pendingDeletion());
    EXPECT_EQ(testing::roles(window).pendingDeletion()->name, "b");
    testing::roles(window).setPendingDeletion(std::nullopt);
    EXPECT_TRUE(window.store().project()->sets.contains("b"));

    testing::roles(window).setRoute(ContentRoute::flow("main"));
    focus(list);
    ASSERT_TRUE(enabled("Paste"));
    item("Paste")->trigger();
    // The flow starts with one step, so the pasted one is at index 1. The key press further down
    // makes it three.
    ASSERT_EQ(flow("main").size(), 2u);
    EXPECT_EQ(flow("main")[1], FlowStep::wait(2.5));
    focus(list);
    QTest::keyClick(list, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(flow("main").size(), 3u);

    // A device slot is not deleted from here.
    testing::roles(window).setRoute(ContentRoute::devices("phone"));
    focus(list);
    EXPECT_FALSE(enabled("Delete"));
    EXPECT_FALSE(enabled("Paste"));
}

TEST_F(EditMenuTest, CopyInTheGridAndTheViewerPutsTheSelectedPictureOnTheClipboard) {
    const std::string home = captured();
    ProjectWindow& window = open();
    testing::roles(window).setRoute(ContentRoute::set("a"));
    auto* grid = window.findChild<CaptureGridView*>();
    ASSERT_TRUE(grid);
    focus(grid);
    EXPECT_FALSE(enabled("Copy"));
    // Triggering a disabled action does nothing in Qt, so the count of copies stays at zero while
    // no capture is selected.
    item("Copy")->trigger();
    EXPECT_EQ(seen->copies, 0);

    testing::roles(window).setSelection({{"a", {home}}});
    // The run's records load off the main thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return enabled("Copy"); }));
    EXPECT_FALSE(enabled("Paste"));
    EXPECT_FALSE(enabled("Delete"));
    item("Copy")->trigger();
    ASSERT_EQ(seen->copies, 1);
    EXPECT_EQ(seen->urls.size(), 1);
    EXPECT_TRUE(seen->urls.front().endsWith("home.png"));

    ASSERT_TRUE(view(home));
    ASSERT_TRUE(enabled("Copy"));
    item("Copy")->trigger();
    // The count runs on from the grid's copy, so two means exactly one more. The grid's copy is
    // checked by its file URL, the viewer's by its PNG data.
    EXPECT_EQ(seen->copies, 2);
    EXPECT_FALSE(seen->png.isEmpty());
}

// On many keyboards plus is Shift and the equals key, so Ctrl with the bare equals key has to zoom
// in too.
TEST_F(EditMenuTest, CtrlEqualsZoomsTheViewerInLikeCtrlPlus) {
    const std::string home = captured();
    ProjectWindow& window = open();
    testing::roles(window).setRoute(ContentRoute::set("a"));
    CaptureViewer* viewer = view(home);
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(enabled("Zoom In"));
    StageController& stage = testing::roles(window).stage();
    for (const auto key : {Qt::Key_Equal, Qt::Key_Plus}) {
        // Read again for each key, so the second key must zoom further by itself and can't pass on
        // the first one's result.
        const double before = stage.magnification();
        QTest::keyClick(viewer, key, Qt::ControlModifier);
        EXPECT_GT(stage.magnification(), before) << QKeySequence(key).toString().toStdString();
    }
}

TEST_F(EditMenuTest, TextFieldsKeepTheirOwnCutCopyPasteAndDeleteKey) {
    ProjectWindow& window = open();
    auto* field = new QLineEdit("hello", &window);
    field->show();
    // Straight from a list whose Delete is on, before the menus follow: the key is the field's.
    testing::roles(window).setRoute(ContentRoute::set("b"));
    focus(window.findChild<QTreeView*>("sidebarList"));
    ASSERT_TRUE(enabled("Delete"));
    // Set directly rather than through focus(), so that the key follows with no wait in between.
    field->setFocus(Qt::OtherFocusReason);
    // With the cursor at the start, Delete takes the first letter and "hello" becomes "ello". Had
    // the sidebar's Delete taken the key instead, a deletion of set "b" would be pending.
    field->setCursorPosition(0);
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(field->text(), "ello");
    EXPECT_FALSE(testing::roles(window).pendingDeletion());
    field->setText("hello");

    focus(field);
    // setText leaves nothing selected, so Copy is off until selectAll.
    EXPECT_FALSE(enabled("Copy"));
    field->selectAll();
    ASSERT_TRUE(enabled("Copy"));
    ASSERT_TRUE(enabled("Cut"));
    // The Delete item stays off even with text selected; in a field, deleting is left to the key.
    EXPECT_FALSE(enabled("Delete"));
    item("Cut")->trigger();
    EXPECT_EQ(field->text(), "");
    // A text field cuts to Qt's own clipboard, not to the test's desktop, so the check reads it
    // there.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
    ASSERT_TRUE(enabled("Paste"));
    item("Paste")->trigger();
    // The first paste leaves the cursor after the text, so the second one appends to it.
    item("Paste")->trigger();
    EXPECT_EQ(field->text(), "hellohello");

    // The clipboard still holds "hello", so it is the read-only state that turns Paste off here.
    // Copy stays on because it changes nothing in the field.
    field->setReadOnly(true);
    field->selectAll();
    EXPECT_TRUE(enabled("Copy"));
    EXPECT_FALSE(enabled("Cut"));
    EXPECT_FALSE(enabled("Paste"));
}

}  // namespace
}  // namespace veltrix::ui
