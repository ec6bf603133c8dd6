// The set inspector in the project window as the application makes it, over
// the captured sample: a frame renamed in the inspector is only edited until
// the save, which moves that frame's captures to its new name; the viewer's
// arrow keys carry the capture inspector to each capture they reach.

#include "VeltrixUI/CaptureInspection/Views/CaptureInspector.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureViewer.h"
#include "VeltrixUI/Inspector/Views/FrameEditorRow.h"
#include "VeltrixUI/Inspector/Views/SetDetails.h"
#include "tests/VeltrixUI/Inspector/InspectorDefaults.h"
#include "tests/VeltrixUI/ProjectStore/SavedSample.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <set>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

// Each test works on its own copy of the sample, because saving writes the project and moves
// picture files.
class InspectorRealWindow : public savetests::SavedSample {
protected:
    // The folder's window, active on its set, and the set inspector once it shows.
    SetDetails* openSet(const fs::path& folder) {
        // The result is null if the inspector doesn't show in time: the checks in here only record
        // a failure, so callers have to assert the pointer before using it.
        window = &shell.open(folder);
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        EXPECT_EQ(testing::roles(*window).route(), ContentRoute::set("app-store"));
        SetDetails* details = nullptr;
        // The condition also stores what it found, so the pointer is ready when the wait ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (details = window->findChild<SetDetails*>()) != nullptr; }));
        return details;
    }

    // Declared before the shell because members are destroyed in reverse order: the shell goes
    // first, while the temporary defaults are still the standard ones.
    veltrix::testing::InspectorDefaults defaults;
    testing::WindowShell shell;
    // Set by openSet() and null until then.
    ProjectWindow* window = nullptr;
};

TEST_F(InspectorRealWindow, AFrameRenamedInTheInspectorAndSavedMovesItsCaptures) {
    const fs::path folder = copy();
    const fs::path pictures = folder / "captures/app-store/en-US/iphone-6.9";
    // Makes sure the file is there to begin with; otherwise its absence after the save would prove
    // nothing.
    ASSERT_TRUE(fs::exists(pictures / "light/01-today.png"));
    SetDetails* details = openSet(folder);
    ASSERT_TRUE(details);
    ProjectWindow& window = *this->window;
    ASSERT_FALSE(details->frameRows().empty());
    QLineEdit* name = details->frameRows()[0]->nameField();
    ASSERT_EQ(name->text().toStdString(), "today");
    QTest::mouseClick(name, Qt::LeftButton);
    // Selects the old name so that typing replaces it rather than adding to it.
    name->selectAll();
    QTest::keyClicks(name, "welcome");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(window.store().project()->sets.at("app-store").frames[0].name, "welcome");
    EXPECT_TRUE(window.windowTitle().endsWith("Edited"));
    // Return changed the project in memory and marked the window as edited, but the pictures on
    // disk still carry the old name.
    EXPECT_TRUE(fs::exists(pictures / "light/01-today.png"));

    // The shortcut does nothing while Save is disabled, so the key is pressed only once the menu
    // item is ready.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* save = testing::menuItem(window, "Save");
        return save && save->isEnabled();
    }));
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(testing::roles(window).saveError()) << *testing::roles(window).saveError();
    // Both appearances have to move. The number is the frame's place in the set and stays, so
    // 01-today.png becomes 01-welcome.png.
    for (const char* appearance : {"light", "dark"}) {
        EXPECT_TRUE(fs::exists(pictures / appearance / "01-welcome.png")) << appearance;
        EXPECT_FALSE(fs::exists(pictures / appearance / "01-today.png")) << appearance;
    }
    // Read back from the file, not from the window's store, which had the new name before the
    // save.
    EXPECT_EQ(Project::decoded(renamefixtures::contents(folder / "project.json")).sets.at("app-store").frames[0].name,
              "welcome");
}

// The Edit menu's item whose title begins with `verb`, enabled, as a click finds it.
QAction* editItem(QMainWindow& window, const QString& verb) {
    // Each menu is told it is about to show, which gives it the chance to bring its items up to
    // date before they are read. The space after the verb means a title has to name a step: "Undo
    // Rename Frame" matches, a bare "Undo" doesn't.
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>()) {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->text().startsWith(verb + " ") && action->isEnabled()) return action;
    }
    // No enabled step with that verb, which is how a test sees that there is nothing to undo or
    // redo.
    return nullptr;
}

// Edit ▸ Undo and Redo with the focus still in the frame's name field: the
// field reads the name the frame has, and leaving it, or saving, renames
// nothing again.
TEST_F(InspectorRealWindow, UndoAndRedoReachAFocusedFrameNameAndLeavingItCommitsNothing) {
    const fs::path folder = copy();
    SetDetails* details = openSet(folder);
    ASSERT_TRUE(details);
    ProjectWindow& window = *this->window;
    // The second row is the one used below.
    ASSERT_GE(details->frameRows().size(), 2u);
    QLineEdit* name = details->frameRows()[1]->nameField();
    ASSERT_EQ(name->text().toStdString(), "garden");
    // Looks the name up at every call, so it keeps telling the project's current state after edits
    // and undos.
    const auto frameName = [&] { return window.store().project()->sets.at("app-store").frames[1].name; };

    QTest::mouseClick(name, Qt::LeftButton);
    ASSERT_TRUE(name->hasFocus());
    testing::press(Qt::Key_A, Qt::ControlModifier);
    testing::type("week");
    testing::press(Qt::Key_Return);
    ASSERT_EQ(frameName(), "week");

    QAction* undo = editItem(window, "Undo");
    ASSERT_TRUE(undo);
    // Triggered directly rather than clicked, so the focus stays in the field, which is the case
    // under test.
    undo->trigger();
    EXPECT_EQ(frameName(), "garden");
    EXPECT_TRUE(name->hasFocus());
    // The project changes at once, but the field may follow a little later, so its text is waited
    // for while frameName() is checked immediately.
    const auto reads = [&](const QString& text) { return QTest::qWaitFor([&] { return name->text() == text; }); };
    EXPECT_TRUE(reads("garden")) << name->text().toStdString();
    // Tab takes the focus away, which commits whatever is typed. A field still holding "week"
    // would rename the frame again here.
    testing::press(Qt::Key_Tab);
    EXPECT_FALSE(name->hasFocus());
    EXPECT_EQ(frameName(), "garden");

    QTest::mouseClick(name, Qt::LeftButton);
    QAction* redo = editItem(window, "Redo");
    ASSERT_TRUE(redo) << "leaving the field made no new step";
    redo->trigger();
    EXPECT_EQ(frameName(), "week");
    EXPECT_TRUE(reads("week")) << name->text().toStdString();
    editItem(window, "Undo")->trigger();
    ASSERT_TRUE(reads("garden")) << name->text().toStdString();
    // Saves with the focus in the field, so a stale draft would be written along with the project.
    testing::press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(testing::roles(window).saveError()) << *testing::roles(window).saveError();
    EXPECT_EQ(Project::decoded(renamefixtures::contents(folder / "project.json")).sets.at("app-store").frames[1].name,
              "garden");
    // The name is the same as at the last save, so the picture keeps its place.
    EXPECT_TRUE(fs::exists(folder / "captures/app-store/en-US/iphone-6.9/light/02-garden.png"));
}

TEST_F(InspectorRealWindow, TheViewersArrowsShowEachCapturesFactsInTheInspector) {
    const fs::path folder = copy();
    ProjectWindow& window = shell.open(folder);
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    WindowServices& model = testing::roles(window);
    ASSERT_EQ(model.route(), ContentRoute::set("app-store"));
    const std::vector<Cell> cells = model.cells();
    ASSERT_FALSE(cells.empty());
    model.openViewer(cells.front());
    CaptureViewer* viewer = nullptr;
    // The keys below go to whichever widget has the focus, so the viewer must have it before the
    // first one is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (viewer = window.findChild<CaptureViewer*>()) && viewer->hasFocus(); }));
    CaptureInspector* inspector = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (inspector = window.findChild<CaptureInspector*>()) != nullptr; }));
    // Reads through the inspector variable, which is looked up again after each step, so it
    // follows a replaced inspector. A missing label gives "(none)" and a readable mismatch instead
    // of a null access.
    const auto text = [&](const char* name) {
        auto* label = inspector->findChild<QLabel*>(name);
        return label ? label->text().toStdString() : std::string("(none)");
    };
    std::set<std::string> seen;
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Right, Qt::Key_Left, Qt::Key_Up}) {
        const std::string before = *model.path().back().cell();
        QTest::keyClick(QApplication::focusWidget(), key);
        const std::string viewed = *model.path().back().cell();
        // At the edge of the grid a key leads nowhere; there is no new capture to compare.
        if (viewed == before) continue;
        // Distinct captures only: coming back with the left key to one already seen doesn't raise
        // the count.
        seen.insert(viewed);
        const Cell cell = *model.cell(viewed);
        SCOPED_TRACE(viewed);
        // What a new inspector of that cell would hold, in the one that shows.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return (inspector = window.findChild<CaptureInspector*>()) && inspector->isVisible(); }));
        EXPECT_EQ(inspector->cell(), cell);
        // The expected facts are computed afresh from the store for this cell, so anything left
        // over from the previous capture shows as a difference.
        EXPECT_EQ(inspector->facts(),
                  CaptureInspectorFacts::of(window.store(), "app-store", cell, model.reportContext(cell)));
        EXPECT_EQ(text("headerFrame"), cell.frame.name);
        EXPECT_EQ(text("headerLocale"), cell.locale);
        EXPECT_EQ(text("headerDevice"), cell.deviceKey);
        EXPECT_EQ(text("headerAppearance"), cell.appearance == veltrix::Appearance::dark ? "dark" : "light");
        EXPECT_EQ(inspector->findChild<QLabel*>("headerAppearanceSymbol")->property("symbol").toString().toStdString(),
                  cell.appearance == veltrix::Appearance::dark ? "moon" : "sun.max");
    }
    // Keys that moved nothing were skipped, so without this the test could pass having compared
    // nothing.
    EXPECT_GE(seen.size(), 3u) << "the keys reached too few captures of the sample";
}

}  // namespace
}  // namespace veltrix::ui
