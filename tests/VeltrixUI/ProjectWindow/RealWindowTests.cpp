// The project window as the application makes it: by the registry, with its
// menu bar from the menu controller, keys through the menus' shortcuts.

#include "VeltrixKit/Records/SetUse.h"
#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixUI/CaptureGrid/GridTableModel.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/Editors/Views/FlowEditorView.h"
#include "VeltrixUI/Editors/Views/StatesView.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/ProjectWindow/SidebarListModel.h"
#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/ProjectWindow/Views/InspectorSplitView.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/ProjectWindow/Views/QuickLookWindow.h"
#include "VeltrixUI/ProjectWindow/Views/RunControls.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/Views/MenuController.h"
#include "VeltrixUI/Shell/Views/QuitFlow.h"
#include "VeltrixUI/Shell/Views/WindowRegistry.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"
#include "tests/VeltrixUI/ProjectStore/StoreFolder.h"
#include "tests/VeltrixUI/ProjectWindow/StandInWindows.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/VeltrixUI/RunControl/RunControllerFixture.h"
#include "tests/support/Fifo.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WindowRoles.h"

#include <QAbstractButton>
#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

namespace fs = std::filesystem;

using Shell = testing::WindowShell;

class RealWindowTest : public testing::StoreFolder {
protected:
    ProjectWindow& open() {
        ProjectWindow* window = &shell.open(folder());
        window->store().setupChecker = testing::checkerOver(runner, folder());
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return *window;
    }

public:
    // The menu item of that title, its menu shown first as a click would.
    static QAction* menuItem(QMainWindow& window, const QString& title) { return testing::menuItem(window, title); }

protected:
    // A set "c" added as a copy of "b", once Save is on offer for it.
    static void editForSave(ProjectWindow& window) {
        Project changed = *window.store().project();
        changed.sets["c"] = changed.sets["b"];
        window.store().setProject(changed);
        ASSERT_TRUE(window.windowTitle().endsWith("Edited"));
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QAction* save = menuItem(window, "Save");
            return save && save->isEnabled();
        }));
    }
    QString name() const { return QString::fromStdString(folder().filename().string()); }
    QByteArray projectFile() const {
        QFile file(QString::fromStdString((folder() / "project.json").string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    Shell shell;
};

TEST_F(RealWindowTest, NewFlowIsEditedUntilCtrlZAndCtrlSWritesTheProject) {
    ProjectWindow& window = open();
    EXPECT_EQ(window.windowTitle(), name() + " \u2014 a");

    QAction* newFlow = menuItem(window, "New Flow");
    ASSERT_NE(newFlow, nullptr);
    newFlow->trigger();
    EXPECT_EQ(window.windowTitle().toStdString(), (name() + " \u2014 untitled-flow \u00b7 Edited").toStdString());
    // The rename field the new row opens takes the keys first: leave it as it is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* undo = menuItem(window, "Undo New Flow");
        return undo && undo->isEnabled();
    }));
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(window.store().project()->flows.contains("untitled-flow"));
    // The window moves off the flow that is gone, to its neighbour, and nothing is unsaved.
    EXPECT_EQ(window.windowTitle().toStdString(), (name() + " \u2014 main").toStdString());

    ASSERT_NO_FATAL_FAILURE(editForSave(window));
    const QByteArray before = projectFile();
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(projectFile(), before);
    EXPECT_TRUE(Project::decoded(projectFile()).sets.contains("c"));
    EXPECT_EQ(window.windowTitle().toStdString(), (name() + " \u2014 main").toStdString());
}

// On a screen narrower than the columns' least widths add up to (here the
// test platform's 800 x 600 points, a small display at twice the pixels) the
// window opens inside its free area, the inspector and the sidebar whole.
TEST_F(RealWindowTest, TheWindowOpensInsideASmallScreenWithItsColumnsWhole) {
    ProjectWindow& window = open();
    const QRect free = window.screen()->availableGeometry();
    ASSERT_LT(free.width(), ProjectWindow::sidebarMinimum + DetailColumn::narrowest) << "a screen too small to show it";
    EXPECT_TRUE(free.contains(window.frameGeometry())) << window.frameGeometry().width() << " on " << free.width();
    const auto inWindow = [&](QWidget* widget) { return QRect(widget->mapTo(&window, QPoint()), widget->size()); };
    QWidget* inspector = window.detail()->split()->inspector();
    ASSERT_TRUE(inspector->isVisible());
    EXPECT_TRUE(window.rect().contains(inWindow(inspector)));
    EXPECT_GE(inspector->width(), InspectorSplitView::inspectorMinimum);
    EXPECT_GE(window.sidebar()->width(), ProjectWindow::sidebarMinimum);
    EXPECT_FALSE(inWindow(window.sidebar()).intersects(inWindow(window.detail())));
}

// A save the system refuses says in its sentence what could not be saved
// and why; the journal it could not write, and the system's words, are in
// the alert's details, never its sentence. Nothing on disk changes.
TEST_F(RealWindowTest, ASaveTheSystemRefusesSaysWhatAndWhyWithTheFileInItsDetails) {
    ProjectWindow& window = open();
    ASSERT_NO_FATAL_FAILURE(editForSave(window));
    const QByteArray before = projectFile();
    {
        // Files may not grow past a few bytes: the save journal's first line fails.
        const veltrix::testing::FileSizeLimit limit(4);
        ASSERT_TRUE(limit.inForce());
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    }
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (alert = window.findChild<QMessageBox*>("saveErrorAlert")); }));
    EXPECT_EQ(alert->text(), "Couldn't Save");
    EXPECT_EQ(alert->informativeText().toStdString(),
              "The project couldn't be saved. The file would be larger than this system allows.");
    const std::string details = alert->detailedText().toStdString();
    EXPECT_NE(details.find((folder() / ".lumeno-save-journal").string()), std::string::npos) << details;
    EXPECT_EQ(projectFile(), before);
    EXPECT_TRUE(window.windowTitle().endsWith("Edited"));
    QTest::keyClick(alert, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QMessageBox*>("saveErrorAlert"); }));
    EXPECT_FALSE(testing::roles(window).saveError());
}

// A rename of a set that a render in another process reads (here the test,
// holding the render's lock of the set) is not saved: the window says why,
// the captures stay under the old name, and the edit waits to be saved again.
TEST_F(RealWindowTest, ARenameOfASetBeingRenderedIsRefusedWithTheRendersSentence) {
    writeFile("captures/b/en-US/phone/light/01-home.png", "png");
    std::optional<SetUse> rendering(SetUse::reading(SetUse::Work::rendering, "b", folder() / "captures"));
    ProjectWindow& window = open();
    auto* sidebar = window.findChild<SidebarView*>();
    ASSERT_TRUE(sidebar);
    auto sections = sidebar->expanded();
    sections.insert(SidebarSections::of(ContentRoute::set("b")));
    sidebar->setExpanded(sections);
    const QRect row = sidebar->list()->visualRect(sidebar->rows().indexOf(ContentRoute::set("b")));
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(sidebar->list()->viewport(), Qt::LeftButton, {}, row.center());
    QTest::keyClick(sidebar->list(), Qt::Key_Return);
    QLineEdit* field = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (field = sidebar->list()->viewport()->findChild<QLineEdit*>("sidebarRename")); }));
    QTest::keyClicks(field, "shop");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(window.store().project()->sets.contains("shop"));
    const QByteArray before = projectFile();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* save = menuItem(window, "Save");
        return save && save->isEnabled();
    }));

    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    const std::string busy = "b is being rendered, by a render in Terminal or another window. Save once it's finished.";
    ASSERT_TRUE(QTest::qWaitFor([&] { return testing::roles(window).saveError().has_value(); }));
    EXPECT_EQ(*testing::roles(window).saveError(), busy);
    EXPECT_EQ(projectFile(), before);
    EXPECT_TRUE(fs::exists(folder() / "captures/b/en-US/phone/light/01-home.png"));
    EXPECT_FALSE(fs::exists(folder() / "captures/shop"));
    EXPECT_TRUE(window.windowTitle().endsWith("Edited"));

    // The render done, the same save goes through and the captures move.
    rendering.reset();
    testing::roles(window).setSaveError(std::nullopt);
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(testing::roles(window).saveError()) << *testing::roles(window).saveError();
    EXPECT_TRUE(Project::decoded(projectFile()).sets.contains("shop"));
    EXPECT_TRUE(fs::exists(folder() / "captures/shop/en-US/phone/light/01-home.png"));
}

TEST_F(RealWindowTest, NewSetOpensItsSheetAndRevertThenUndoBringsTheSetBack) {
    ProjectWindow& window = open();
    menuItem(window, "New Set\u2026")->trigger();
    SheetHost* host = SheetHost::of(&window);
    ASSERT_TRUE(host->isUp());
    ASSERT_EQ(host->sheet()->objectName(), "newSetSheet");
    QTest::mouseClick(host->sheet()->findChild<QPushButton*>("newSetCreate"), Qt::LeftButton);
    ASSERT_FALSE(host->isUp());
    ASSERT_TRUE(window.store().project()->sets.contains("untitled-set"));

    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* revert = menuItem(window, "Revert to Saved");
        return revert && revert->isEnabled();
    }));
    menuItem(window, "Revert to Saved")->trigger();
    EXPECT_FALSE(window.store().project()->sets.contains("untitled-set"));
    EXPECT_FALSE(window.windowTitle().contains("Edited"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* undo = menuItem(window, "Undo Revert to Saved");
        return undo && undo->isEnabled();
    }));
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(window.store().project()->sets.contains("untitled-set"));
    EXPECT_TRUE(window.windowTitle().contains("Edited"));
}

// Another window saved first: this one's Save asks, Cancel, Revert to Saved
// takes the other program's file, and Undo brings this window's edit back.
// Saved now, that edit would write over the other program's, so Ctrl+S asks
// again (or has nothing to write) and the file stays theirs.
TEST_F(RealWindowTest, ARevertThatTookAnotherProgramsFileIsNotUndoneIntoASaveOverIt) {
    struct Case {
        const char* file;
        std::optional<std::string> templateName;
    };
    for (const Case& c : {Case{"project.json", std::nullopt}, Case{"templates/look.json", "look"}}) {
        SCOPED_TRACE(c.file);
        write(testing::sampleProject());
        Template look;
        look.frames["home"] = FrameStyle{};
        writeFile("templates/look.json", look.encoded().toStdString());
        Shell shell;
        ProjectWindow& window = shell.open(folder());
        window.store().setupChecker = testing::checkerOver(runner, folder());
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        WindowServices& model = testing::roles(window);
        TemplateDocument* document = nullptr;
        if (c.templateName) {
            model.setRoute(ContentRoute::templateNamed(*c.templateName));
            ASSERT_TRUE(QTest::qWaitFor([&] {
                TemplateEditorModel* editor = model.openTemplate();
                return editor && (document = editor->document());
            }));
        }
        // This window's edit, and the other program's save of its own.
        QByteArray theirs;
        if (document) {
            Template ours = document->content();
            ours.frames["home"].caption = CaptionStyle{};
            ours.frames["home"].caption->subtitle = LocalizedText{{"en-US", "ours"}};
            document->setContent(ours);
            Template other = look;
            other.frames["garden"] = FrameStyle{};
            theirs = other.encoded();
        } else {
            Project ours = *window.store().project();
            ours.app.bundleID = "org.example.ours";
            window.store().setProject(ours);
            Project other = testing::sampleProject();
            other.flows["theirs"] = {FlowStep::launch()};
            theirs = other.encoded();
        }
        writeFile(c.file, theirs.toStdString());
        const auto fileNow = [&] {
            QFile file(QString::fromStdString((folder() / c.file).string()));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const auto cancelQuestion = [&] {
            QMessageBox* alert = nullptr;
            EXPECT_TRUE(QTest::qWaitFor([&] { return (alert = window.findChild<QMessageBox*>("changedFileAlert")); }));
            if (!alert) return;
            EXPECT_EQ(alert->text().toStdString(), std::string(c.file) +
                                                       " was changed by another program since it "
                                                       "was opened.");
            for (QAbstractButton* button : alert->buttons())
                if (button->text() == "Cancel") button->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.findChild<QMessageBox*>("changedFileAlert"); }));
            // Back in the window, as a desktop gives it back once its alert has gone.
            window.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        };
        const auto enabled = [&](const QString& title) {
            return QTest::qWaitFor([&] {
                QAction* action = menuItem(window, title);
                return action && action->isEnabled();
            });
        };

        ASSERT_TRUE(enabled("Save"));
        QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
        cancelQuestion();
        ASSERT_EQ(fileNow(), theirs);

        ASSERT_TRUE(enabled("Revert to Saved"));
        menuItem(window, "Revert to Saved")->trigger();
        EXPECT_FALSE(model.hasUnsavedChanges());
        // The Edit menu's Undo: the revert's step, or the edit's before it when
        // the revert of project.json alone was no step of its own.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QMenu* edit = nullptr;
            for (QMenu* menu : window.menuBar()->findChildren<QMenu*>())
                if (menu->title().remove('&') == "Edit") edit = menu;
            if (!edit) return false;
            emit edit->aboutToShow();
            // One list: actions() is a copy each time.
            const QList<QAction*> actions = edit->actions();
            return std::any_of(actions.begin(), actions.end(), [](QAction* action) {
                return action->text().startsWith("Undo") && action->isEnabled();
            });
        }));
        QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);

        // Whatever Undo brought back, a save never writes it over theirs unasked.
        if (menuItem(window, "Save")->isEnabled()) {
            QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
            cancelQuestion();
        }
        EXPECT_EQ(fileNow(), theirs);
        if (document) {
            // The undone edit is still this window's to keep: Save Anyway writes it.
            EXPECT_TRUE(document->isDirty());
            EXPECT_TRUE(document->content().frames.at("home").caption.has_value());
        }
    }
}

TEST_F(RealWindowTest, TryAgainLoadsAMendedProjectJson) {
    writeFile("project.json", "{ \"sets\": ");
    ProjectWindow& window = open();
    EXPECT_EQ(window.windowTitle(), name());
    EXPECT_TRUE(window.loadError()->isVisible());
    write(testing::sampleProject());
    QTest::mouseClick(window.loadError()->findChild<QPushButton*>("emptyStateAction"), Qt::LeftButton);
    EXPECT_FALSE(window.loadError()->isVisible());
    EXPECT_TRUE(window.findChild<QWidget*>("columns")->isVisible());
}

// The set screen follows the renamed set: its grid shows the new name's
// cells with the selection, and again the old ones after the undo.
TEST_F(RealWindowTest, ARenamedSetKeepsTheGridsSelectionAndItsUndoBringsItBack) {
    ProjectWindow& window = open();
    WindowServices& model = testing::roles(window);
    ASSERT_EQ(model.route(), ContentRoute::set("a"));
    QPointer<CaptureGridView> grid = window.findChild<CaptureGridView*>();
    ASSERT_TRUE(grid);
    const std::string home = "a/en-US/phone/light/home";
    const auto path = grid->coordinator().path(home);
    ASSERT_TRUE(path);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(*path).center());
    ASSERT_EQ(model.selection(), (WindowState::CellSelection{{"a", {home}}}));
    // One screen serves every set: the grid follows the route.
    const auto shown = [&](const std::string& set, const std::string& cell) {
        const bool followed = QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return grid && grid->coordinator().shownSet() == set;
        });
        EXPECT_TRUE(followed) << set;
        EXPECT_EQ(window.findChildren<CaptureGridView*>().size(), 1);
        if (!grid) return;
        EXPECT_EQ(model.selection(), (WindowState::CellSelection{{set, {cell}}}));
        const auto path = grid->coordinator().path(cell);
        ASSERT_TRUE(path) << cell;
        EXPECT_EQ(grid->coordinator().selectedPaths(), std::set{*path}) << cell;
        EXPECT_TRUE(grid->selectionModel()->isSelected(grid->table().index(*path))) << cell;
    };

    ASSERT_TRUE(model.rename(EditableKind::set, "a", "c"));
    shown("c", "c/en-US/phone/light/home");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* undo = menuItem(window, "Undo Rename Set");
        return undo && undo->isEnabled();
    }));
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(model.route(), ContentRoute::set("a"));
    shown("a", home);
}

// Opened on a capture (as a notification opens it), the keys are the grid's:
// Return opens the capture instead of renaming the set in the sidebar.
TEST_F(RealWindowTest, AWindowOpenedOnASelectedCaptureOpensItOnReturn) {
    const Cell cell = testing::sampleProject().cells("a", {}).front();
    veltrix::testing::writeCapture(folder() / Project::defaultOutput, cell);
    shell.projects.reveal({folder(), "a", cell.id()});
    ProjectWindow& window = open();
    WindowServices& model = testing::roles(window);
    ASSERT_EQ(model.selection(), (WindowState::CellSelection{{"a", {cell.id()}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.hasPicture(cell); }));
    QWidget* keys = QApplication::focusWidget();
    ASSERT_TRUE(keys);
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_FALSE(model.renaming()) << "the keys were in " << keys->metaObject()->className();
    ASSERT_EQ(model.path().size(), 1u);
    EXPECT_EQ(model.path().back().cell(), cell.id());
}

TEST_F(RealWindowTest, EachSetKeepsItsSelectionWhenTheWindowGoesToAnotherAndBack) {
    ProjectWindow& window = open();
    WindowServices& model = testing::roles(window);
    const WindowState::CellSelection both{{"a", {"a/en-US/phone/light/home"}}, {"b", {"b/en-US/phone/light/home"}}};
    model.setSelection(both);
    auto* grid = window.findChild<CaptureGridView*>();
    ASSERT_TRUE(grid);
    for (const char* set : {"b", "a"}) {
        model.setRoute(ContentRoute::set(set));
        ASSERT_TRUE(QTest::qWaitFor([&] { return grid->coordinator().shownSet() == set; })) << set;
        EXPECT_EQ(model.selection(), both) << set;
        const std::string home = std::string(set) + "/en-US/phone/light/home";
        const auto path = grid->coordinator().path(home);
        ASSERT_TRUE(path) << set;
        EXPECT_EQ(grid->coordinator().selectedPaths(), std::set{*path}) << set;
    }
}

// The page a route replaces hears the window no more: it neither writes into
// it nor takes back the callbacks the new page's grid gave the window. A flow
// between the two sets replaces the set screen.
TEST_F(RealWindowTest, ZoomToFitActsOnTheGridOfTheSetJustRoutedTo) {
    ProjectWindow& window = open();
    WindowServices& model = testing::roles(window);
    QPointer<CaptureGridView> before = window.findChild<CaptureGridView*>();
    model.setRoute(ContentRoute::flow("main"));
    model.setRoute(ContentRoute::set("b"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !before;
    }));
    QAction* fit = menuItem(window, "Zoom to Fit");
    ASSERT_TRUE(fit && fit->isEnabled());
    fit->trigger();
    auto* grid = window.findChild<CaptureGridView*>();
    ASSERT_TRUE(grid);
    ASSERT_TRUE(model.tileHeight().contains("b"));
    EXPECT_EQ(model.tileHeight().at("b"), grid->coordinator().layout().tileHeight());
}

// A capture state whose state.json is a FIFO: the window opened on it comes
// up, the state reads "Not saved yet" in the list and the inspector, and
// going from state to state waits on nothing.
TEST_F(RealWindowTest, AStateWhoseFileIsAFifoReadsNotSavedYetAndHoldsNoWindowUp) {
    Project project = testing::sampleProject();
    project.states["seeded"] = StateReference{"states/seeded"};
    write(project);
    fs::create_directories(folder() / "states/cart");
    const veltrix::testing::Fifo fifo(folder() / "states/cart/state.json");
    ASSERT_TRUE(fifo.made());
    const QDateTime created = QDateTime::fromSecsSinceEpoch(1'768'293'660, QTimeZone::utc());
    writeFile("states/seeded/state.json",
              encodedStateFile({project.app.bundleID, created, "iPhone 16 Pro Max", "iOS 18.2", "2.1", "77", {}})
                  .toStdString());
    veltrix::testing::Fifo::Watch watch(fifo);

    shell.projects.show(folder(), ContentRoute::state("cart"));
    ProjectWindow& window = open();
    ASSERT_EQ(testing::roles(window).route(), ContentRoute::state("cart"));
    auto* list = window.findChild<StatesView*>();
    ASSERT_TRUE(list);
    QTableView* table = list->table();
    const auto cell = [&](int row, int column) { return table->model()->index(row, column).data().toString(); };
    const auto inspectorSays = [&](const char* name) {
        auto* label = window.findChild<QLabel*>(name);
        return label && label->isVisible();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(0, 1) == "Not saved yet" && cell(1, 2).startsWith("iPhone"); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return inspectorSays("stateNotSaved"); }));

    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(1, 0)).center());
    EXPECT_EQ(testing::roles(window).route(), ContentRoute::state("seeded"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return inspectorSays("stateFrom"); }));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 0)).center());
    EXPECT_EQ(testing::roles(window).route(), ContentRoute::state("cart"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return inspectorSays("stateNotSaved"); }));
    watch.done();
    EXPECT_FALSE(watch.waited()) << "the window waited on the FIFO";
}

// Ctrl+Q as the application wires it, over two project windows: the quit
// stands in for the application's, which closes every window and is held
// back by any window that refuses.
class RealWindowQuit : public testing::StoreFolder {
protected:
    ~RealWindowQuit() override {
        // The stopped run's engine returns (a window a failed quit left open stops its own); its parts go with it.
        for (QMainWindow* window : shell.registry->projectWindows())
            static_cast<ProjectWindow*>(window)->store().stopAllRuns();
        EXPECT_TRUE(QTest::qWaitFor([] { return RunController::engines() == 0; }, 10'000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ProjectWindow& open(const fs::path& folder) {
        ProjectWindow& window = shell.open(folder);
        window.store().setupChecker = testing::checkerOver(runner, folder);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window;
    }
    static QMessageBox* shownAlert() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
        return nullptr;
    }
    QByteArray projectFile() const {
        QFile file(QString::fromStdString((folder() / "project.json").string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList titles(QMessageBox* box) {
        QStringList all;
        for (QAbstractButton* b : box->buttons()) all.push_back(b->text());
        all.sort();
        return all;
    }

    std::unique_ptr<QuitFlow> flow;
    int quits = 0;
    Shell shell{{}, {}, [this] {
                    MenuController::Actions actions;
                    actions.quit = [this] { flow->request(); };
                    return actions;
                }()};
    QTemporaryDir other;
};

TEST_F(RealWindowQuit, OneQuestionWhoseButtonsFitWhatIsPendingAndThenTheQuitGoesThrough) {
    struct Case {
        bool edited;
        QString press;
        QStringList buttons;
    };
    const std::vector<Case> cases{
        {true, "Save and Quit", {"Cancel", "Quit Without Saving", "Save and Quit"}},
        {false, "Stop Run and Quit", {"Cancel", "Stop Run and Quit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press.toStdString());
        write(testing::sampleProject());
        std::ofstream(fs::path(other.path().toStdString()) / "project.json")
            << testing::sampleProject().encoded().toStdString();
        bool refused = false;
        flow = std::make_unique<QuitFlow>(shell.projects, [&] {
            ++quits;
            // As the application's quit: every window asked to close, in turn, until one refuses.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && qobject_cast<QMainWindow*>(window) && !window->close()) refused = true;
        });
        ProjectWindow& busy = open(folder());
        open(other.path().toStdString());
        if (c.edited) {
            Project edited = *busy.store().project();
            edited.sets["c"] = edited.sets["b"];
            busy.store().setProject(edited);
        }
        RunController& run = busy.store().runController("a");
        run.runEngine("a", busy.model().cells(), *busy.store().bundle(), {}, &veltrix::testing::heldOpenEngine);
        ASSERT_TRUE(busy.store().isAnyRunActive());
        busy.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&busy));

        QTest::keyClick(&busy, Qt::Key_Q, Qt::ControlModifier);
        QMessageBox* question = flow->question();
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->text(), "Quit with unfinished work?");
        EXPECT_EQ(titles(question), c.buttons);
        QAbstractButton* press = nullptr;
        for (QAbstractButton* b : question->buttons())
            if (b->text() == c.press) press = b;
        ASSERT_NE(press, nullptr);
        press->click();

        EXPECT_EQ(quits, 1);
        EXPECT_FALSE(refused);
        // No second question, no window left open.
        EXPECT_EQ(shownAlert(), nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shell.registry->projectWindows().empty();
        }));
        if (c.edited) {
            EXPECT_TRUE(Project::decoded(projectFile()).sets.contains("c"));
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return RunController::engines() == 0; }, 10'000));
        quits = 0;
    }
}

// The sample's set trimmed to one frame (its first unless named) on one
// device in light, so a run is short.
void oneCell(QJsonObject& project, const QString& frame = {}) {
    QJsonObject sets = project["sets"].toObject();
    QJsonObject set = sets["app-store"].toObject();
    QJsonArray kept;
    for (const auto& each : set["frames"].toArray())
        if (kept.isEmpty() && (frame.isEmpty() || each.toObject()["name"].toString() == frame)) kept.push_back(each);
    set["frames"] = kept;
    set["devices"] = QJsonArray{"iphone-6.9"};
    set["appearances"] = QJsonArray{"light"};
    sets["app-store"] = set;
    project["sets"] = sets;
}

// Ctrl+R and a save on the stand-in simulator, over a copy of the sample trimmed to one
// frame on one device so the run is short.
class RealWindowRun : public testing::StandInWindows {
protected:
    void SetUp() override {
        start([](QJsonObject& project) { oneCell(project); });
    }
};

TEST_F(RealWindowRun, CtrlRRunsTheSetAndARenameMovesItsCapturesOnSave) {
    ProjectWindow* window = &openSample();
    ASSERT_EQ(testing::roles(*window).route(), ContentRoute::set("app-store"));
    const fs::path manifest = world->sample.folder() / "captures/app-store/manifest.json";
    ASSERT_FALSE(fs::exists(manifest));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QAction* run = RealWindowTest::menuItem(*window, "Run All");
            return run && run->isEnabled();
        },
        10'000));
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->store().isAnyRunActive(); }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->store().isAnyRunActive(); }, 120'000));
    EXPECT_FALSE(testing::roles(*window).saveError()) << *testing::roles(*window).saveError();
    ASSERT_TRUE(fs::exists(manifest));
    QFile file(QString::fromStdString(manifest.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("today"));
    EXPECT_EQ(window->store().runController("app-store").capturedCount(), 1);

    // Renamed, the set's captures move to their new folder when the project is saved.
    ASSERT_TRUE(testing::roles(*window).rename(EditableKind::set, "app-store", "shots"));
    EXPECT_TRUE(fs::exists(manifest));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* save = RealWindowTest::menuItem(*window, "Save");
        return save && save->isEnabled();
    }));
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(testing::roles(*window).saveError()) << *testing::roles(*window).saveError();
    EXPECT_FALSE(fs::exists(world->sample.folder() / "captures/app-store"));
    EXPECT_TRUE(fs::exists(world->sample.folder() / "captures/shots/manifest.json"));
}

// Test Up to Here on the stand-in: the sample's journal-entry frame alone,
// captured first, then its flow tested up to its launch.
class RealWindowTestUpToHere : public testing::StandInWindows {
protected:
    void SetUp() override {
        start([](QJsonObject& project) { oneCell(project, "journal-entry"); });
    }
    static QByteArray bytesOf(const fs::path& file) {
        QFile in(QString::fromStdString(file.string()));
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
};

// A test of a cut flow never writes over the set's capture or its record:
// its screen shows from a scratch folder, in Quick Look, said to be a test's.
TEST_F(RealWindowTestUpToHere, ATestOfACutFlowShowsItsScreenAsATestAndLeavesTheSetsCaptureAsItWas) {
    ProjectWindow& window = openSample();
    ProjectStore& store = window.store();
    RunController& set = store.runController("app-store");
    set.checkWait = std::chrono::milliseconds(0);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QAction* run = RealWindowTest::menuItem(window, "Run All");
            return run && run->isEnabled();
        },
        10'000));
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.isAnyRunActive(); }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isAnyRunActive(); }, 120'000));
    const std::string cell = "app-store/en-US/iphone-6.9/light/journal-entry";
    const fs::path capture = world->sample.folder() / "captures/app-store/en-US/iphone-6.9/light/01-journal-entry.png";
    const fs::path manifest = world->sample.folder() / "captures/app-store/manifest.json";
    const QByteArray captured = bytesOf(capture);
    const QByteArray recorded = bytesOf(manifest);
    ASSERT_FALSE(captured.isEmpty());
    const std::optional<CellRecord> record = set.box(cell).state().record;
    ASSERT_TRUE(record && record->status == CellRecord::Status::captured);

    testing::roles(window).setRoute(ContentRoute::flow("journal-entry"));
    auto* editor = window.findChild<FlowEditorView*>();
    ASSERT_TRUE(editor);
    FlowStepListView* list = editor->list();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount() == 3; }));
    // The row menu of the launch, as a right-click opens it.
    const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &click);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* test = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == "Test Up to Here") test = action;
    ASSERT_TRUE(test && test->isEnabled());
    test->trigger();
    menu->close();

    ASSERT_TRUE(QTest::qWaitFor([&] { return store.isAnyRunActive(); }, 10'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !store.isAnyRunActive(); }, 120'000));

    // The set's capture, its record and its standing are as the run left them.
    EXPECT_EQ(bytesOf(capture), captured);
    EXPECT_EQ(bytesOf(manifest), recorded);
    EXPECT_EQ(set.box(cell).state().record, record);
    EXPECT_TRUE(set.box(cell).state().outOfDate.empty());

    // The test's screen shows from its scratch folder, said to be the test's.
    QuickLookWindow* look = window.quickLook();
    ASSERT_TRUE(QTest::qWaitFor([&] { return look->isVisible(); }, 10'000));
    EXPECT_EQ(look->nameLabel()->text(), "Test of journal-entry up to step 1 of 3 \u00B7 not kept");
    const auto shown = testing::roles(window).quickLook();
    ASSERT_TRUE(shown && store.testOutput());
    EXPECT_EQ(shown->string().rfind(store.testOutput()->string(), 0), 0u) << *shown;
    // The screen the app opens on, before the tap: not the set's capture.
    EXPECT_NE(bytesOf(*shown), captured);
    EXPECT_EQ(store.testRun().box(cell).state().record->status, CellRecord::Status::captured);
    EXPECT_EQ(testing::roles(window).logRun(), &store.testRun());
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> texts;
        for (const auto& slot : store.testRun().runLog().logSlots())
            if (const auto* line = std::get_if<RunLog::Line>(&slot.value)) texts.emplace_back(line->text.view());
        return texts;
    }();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "Test of journal-entry up to step 1 of 3: its screen is shown, not kept, and the set's "
              "captures stay as they are.");
}

// The toolbar's Run on the whole sample, never run before, on the stand-in simulator.
class RealWindowToolbarRun : public testing::StandInWindows {
protected:
    void SetUp() override { start(); }
};

TEST_F(RealWindowToolbarRun, RunCapturesTheWholeSetAndASecondClickStopsTheNextRunAfterItsCell) {
    ProjectWindow* window = &openSample();
    auto* pill = window->findChild<RunPillView*>("runPill");
    auto* button = window->findChild<RunButtonView*>("runButton");
    ASSERT_TRUE(pill && button);
    ASSERT_EQ(pill->spokenText(), "Not captured yet");
    RunController& run = window->store().runController("app-store");
    run.checkWait = std::chrono::milliseconds(0);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isRunning(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill->spokenText().startsWith("All 24 captured"); }, 300'000))
        << pill->spokenText().toStdString();
    EXPECT_EQ(button->text(), "Run");
    const RunManifest manifest = world->sample.manifest();
    int captured = 0;
    for (const auto& record : manifest.cells) captured += record.status == CellRecord::Status::captured ? 1 : 0;
    EXPECT_EQ(captured, 24);

    // The next run, stopped while its first cell is under way, ends after that cell.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 30'000));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.currentCell().has_value(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == "Stop"; }));
    const int finishedBefore = run.finishedCount();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(run.phase().is<RunPhase::Stopping>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isRunning(); }, 60'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill->spokenText().startsWith("Stopped \u00B7 "); }))
        << pill->spokenText().toStdString();
    EXPECT_LE(run.finishedCount(), finishedBefore + 1);
    EXPECT_LT(run.finishedCount(), 24);
}

}  // namespace
}  // namespace veltrix::ui
