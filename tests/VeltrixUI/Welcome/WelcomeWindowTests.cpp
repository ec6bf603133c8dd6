// The welcome window through the application's registry and menus: its two
// right columns, drops, the sample's alert, the recent list's keys, clicks
// and menu, the one folder chooser behind Open… and Open Project…, and the
// keys' place shown at every stop of Tab's round.

#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/AppIcon.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Welcome/NewProjectModel.h"
#include "VeltrixUI/Welcome/RecentRows.h"
#include "VeltrixUI/Welcome/StartModel.h"
#include "VeltrixUI/Welcome/Views/HowItWorksColumn.h"
#include "VeltrixUI/Welcome/Views/NewProjectWindow.h"
#include "VeltrixUI/Welcome/Views/ProjectPicker.h"
#include "VeltrixUI/Welcome/Views/RecentProjectsColumn.h"
#include "VeltrixUI/Welcome/Views/StartView.h"
#include "VeltrixUI/Welcome/Views/WelcomeFan.h"
#include "VeltrixUI/Welcome/Views/WelcomeHero.h"
#include "tests/VeltrixUI/CaptureGrid/GridFixture.h"
#include "tests/VeltrixUI/ProjectWindow/TabStops.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/VeltrixUI/Welcome/WelcomeFixture.h"
#include "tests/support/ApplicationLook.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing::welcome {
namespace {

// Each test gets its own folders, defaults store, desktop and window shell, because the objects
// under test read process-wide state: environment variables, the shared recent list, the pending
// new-project requests and the shared desktop. Tests build their folders with project(), open the
// window with welcome() and then act through real events. The base needs its leading colons, since
// a plain testing:: here means veltrix::ui::testing.
class WelcomeWindowTest : public ::testing::Test {
protected:
    // Both variables are read in the initializer list, before the body overwrites them, so the
    // destructor has the values the process started with.
    WelcomeWindowTest() : saved_{qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")} {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        UserDefaults::setStandard(
            std::make_unique<UserDefaults>(DefaultsStore("welcome.test", config.path().toStdString())));
        // The shared lists outlive a test, so entries left by an earlier one would change which
        // column the window shows and how many requests are counted.
        RecentProjects::shared().clear();
        NewProjectRequests::requests().clear();
        auto desktop = std::make_unique<SeenDesktop>();
        // The pointer is taken before the move. The shared desktop owns the object, so seen is
        // good only until the destructor installs another.
        seen = desktop.get();
        Desktop::setShared(std::move(desktop));
        // The hooks capture the fixture itself: discovery answers from the scripted machine, and
        // the documents folder lies inside the temporary data folder.
        shell =
            std::make_unique<WindowShell>(std::function<SimulatorClaims*()>{}, [this](WindowRegistry::Hooks& hooks) {
                hooks.discovery = [this] { return machine.discovery(); };
                hooks.documents = fs::path(data.path().toStdString()) / "Documents";
            });
        shell->projects.lend(shell->registry.get());
    }
    ~WelcomeWindowTest() override {
        // The shell goes first, while the machine its hooks read, the temporary folders and the
        // recording desktop still exist.
        shell.reset();
        RecentProjects::shared().clear();
        Desktop::setShared(std::make_unique<SystemDesktop>());
        qputenv("XDG_CONFIG_HOME", saved_.first);
        qputenv("XDG_DATA_HOME", saved_.second);
    }

    // The welcome window, active, and its content.
    StartView& welcome() {
        shell->registry->openScene("welcome");
        QMainWindow* window = shell->registry->welcome();
        // Focus and key checks depend on the window being active, and activation arrives through
        // the event loop. EXPECT is used because gtest's ASSERT macros can't return from a
        // function with a result.
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return *window->findChild<StartView*>();
    }
    // The recent column once every row has its summary.
    RecentProjectsColumn& loadedColumn(StartView& view) {
        RecentProjectsColumn* column = view.recentColumn();
        EXPECT_TRUE(column);
        // Both conditions matter: a column that has not begun to load may not report loading
        // either, but with two recents and no rows yet, 0 >= 2 keeps the wait going.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !column->rows().isLoading() && column->rows().rows().size() >= column->recents().size(); }));
        return *column;
    }
    // A press and release, then the second press as a double-click, as a hand gives them.
    static void doubleClick(QListWidget& list, int row) {
        // Item rectangles are in the viewport's coordinates, and the viewport is what receives the
        // mouse events, so both clicks go there and not to the list.
        const QPoint at = list.visualItemRect(list.item(row)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    }
    // A folder with a project.json in it.
    fs::path project(const std::string& name) const {
        const fs::path folder = fs::path(data.path().toStdString()) / name;
        fs::create_directories(folder);
        Project p = projectWith({});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test can read the folder.
        std::ofstream(folder / "project.json") << p.encoded().toStdString();
        return folder;
    }
    // Drags the URLs over the view and drops them; whether the drop was taken.
    bool drop(StartView& view, const QList<QUrl>& urls, bool* targeted = nullptr) {
        QMimeData mime;
        mime.setUrls(urls);
        // The enter has to precede the drop: Qt hands a drop only to the widget that accepted the
        // drag. The model is asked in between, while the drag is still over the view. Both events
        // are sent synchronously, so the mime data on the stack outlives their use.
        QDragEnterEvent enter(QPoint(600, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &enter);
        if (targeted) *targeted = view.model().isTargeted();
        QDropEvent dropped(QPointF(600, 300), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &dropped);
        return dropped.isAccepted();
    }

    QTemporaryDir config;
    QTemporaryDir data;
    ScriptedMachine machine{{{"P1", "iPhone 16 Pro Max", iphone69}}};
    SeenDesktop* seen = nullptr;
    // Declared after the folders and the machine, so it would be destroyed before them even
    // without the reset in the destructor.
    std::unique_ptr<WindowShell> shell;

private:
    std::pair<QByteArray, QByteArray> saved_;
};

// Settings and Set Up Capture, opened from the menu bar, close on Escape as
// a dialog does; Settings is titled as the window it is, whatever its tab.
TEST_F(WelcomeWindowTest, EscapeClosesSettingsAndSetUpCapture) {
    welcome();
    QMainWindow* window = shell->registry->welcome();
    for (const QString item : {"Settings\u2026", "Set Up Capture\u2026"}) {
        QAction* open = menuItem(*window, item);
        ASSERT_TRUE(open) << item.toStdString();
        open->trigger();
        QPointer<QWidget> opened;
        // The new window becomes active some time after the trigger, so the wait ends at the first
        // active window that is not the welcome window.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            opened = QApplication::activeWindow();
            return opened && opened != window;
        })) << item.toStdString();
        // The title is the menu text without its ellipsis: "Settings…" must open a window titled
        // "Settings".
        EXPECT_EQ(opened->windowTitle(), QString(item).remove(QChar(0x2026)));
        // Sent to the widget holding the focus, as a real key press would be, or to the window
        // itself when nothing in it has the focus.
        QTest::keyClick(opened->focusWidget() ? opened->focusWidget() : opened.data(), Qt::Key_Escape);
        // A window may delete itself on closing, which nulls the QPointer, so either gone or
        // hidden counts as closed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !opened || !opened->isVisible(); })) << item.toStdString();
        // The next round takes any active window other than this one to be the newly opened one,
        // so this one has to be active again first.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
}

TEST_F(WelcomeWindowTest, TheColumnsSwitchWhenTheLastRecentGoes) {
    const fs::path garden = project("Garden");
    const fs::path orchard = project("Orchard");
    // The list runs from the newest to the oldest, so adding Orchard and then Garden gives Garden,
    // Orchard.
    RecentProjects::shared().add(orchard);
    RecentProjects::shared().add(garden);
    StartView& view = welcome();
    EXPECT_EQ(view.size(), QSize(980, 588));
    ASSERT_FALSE(view.howItWorks());
    RecentProjectsColumn& column = loadedColumn(view);
    EXPECT_EQ(column.recents(), (std::vector<fs::path>{garden, orchard}));
    // The first folder is selected once the rows have loaded, and the list has the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return column.selected() == garden; }));
    EXPECT_TRUE(column.list()->hasFocus());

    // The menu's Remove from List, then Delete on the selection.
    QMenu* menu = column.menuFor(orchard);
    menu->actions().at(1)->trigger();
    ASSERT_EQ(column.list()->count(), 1);
    // Removing a row that isn't selected leaves the selection where it was.
    EXPECT_EQ(column.selected(), garden);
    // This removes the last entry and with it the column, so from here on only the view is asked
    // and the column reference is left alone.
    QTest::keyClick(column.list(), Qt::Key_Delete);
    EXPECT_TRUE(RecentProjects::shared().listed().empty());
    EXPECT_FALSE(view.recentColumn());
    ASSERT_TRUE(view.howItWorks());
    // The sample's card exists only in a build that carries the sample, so the check holds for
    // both kinds of build.
    EXPECT_EQ(view.howItWorks()->sampleCard() != nullptr, SampleProject::isBundled());
}

// Light and dark, with the sample's Explore and with a recent project
// listed: Tab visits each stop and each shows it holds the keys.
TEST_F(WelcomeWindowTest, EveryTabStopShowsItHoldsTheKeys) {
    const fs::path garden = project("Garden");
    for (const bool recents : {false, true})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(std::string(recents ? "recents " : "sample ") + (dark ? "dark" : "light"));
            // Made before the window, so the window is built with this style and palette, and
            // destroyed at the end of the round, after the window has been closed.
            const ApplicationLook look(dark);
            // The four rounds share one recent list, so a folder added in one would otherwise
            // still be listed in the next.
            RecentProjects::shared().clear();
            if (recents) RecentProjects::shared().add(garden);
            StartView& view = welcome();
            if (recents) loadedColumn(view);
            ASSERT_EQ(view.howItWorks() != nullptr, !recents);
            const bool explore = !recents && view.howItWorks()->sampleCard();
            // The focus chain is a ring that also holds labels and hidden widgets. The walk starts
            // after the window itself and stops at the first visible widget that takes Tab.
            QWidget* first = view.window()->nextInFocusChain();
            while (!(first->focusPolicy() & Qt::TabFocus) || !first->isVisible()) first = first->nextInFocusChain();
            first->setFocus(Qt::TabFocusReason);
            bool exploreVisited = false;
            // Each stop is measured as it is visited. The round also notes whether Explore was
            // among the stops, to compare with whether this round should have it.
            const std::vector<QWidget*> round = tabRound([&](QWidget& stop) {
                exploreVisited = exploreVisited || stop.objectName() == "sampleExplore";
                EXPECT_GE(focusPixels(stop), 20) << describe(&stop);
            });
            // A round of one stop would mean that Tab never moved.
            EXPECT_GE(round.size(), 2u);
            EXPECT_EQ(exploreVisited, explore);
            view.window()->close();
            // Deferred deletions otherwise wait for the event loop. Running them here keeps a
            // closed window from lasting into the next round, with its different look and list.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
}

TEST_F(WelcomeWindowTest, TheHeroDrawsTheApplicationsIconNotTheRunsTile) {
    // A run's tile as the window icon: all red.
    const QIcon before = QGuiApplication::windowIcon();
    QPixmap tile(256, 256);
    tile.fill(Qt::red);
    QGuiApplication::setWindowIcon(QIcon(tile));
    StartView& view = welcome();
    QWidget* icon = view.findChild<QWidget*>("heroIcon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), QSize(46, 46));
    const QImage drawn = icon->grab().toImage();
    // The picture is already taken, so the application's own icon can go back before the
    // comparisons.
    QGuiApplication::setWindowIcon(before);

    // 58 points of icon over 46 of layout.
    QImage expected(46, 46, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The icon is 58 wide in a 46 wide widget, so it overhangs by (58 - 46) / 2 = 6 on each side
    // and starts at -6. What lies outside is cut off, as in the widget.
    AppIcon::icon().paint(&painter, QRect(-6, -6, 58, 58));
    painter.end();
    // Three points well inside the picture are compared. The red, green and blue differences are
    // added up, so 2 in each channel, 6 in all, still passes as the same colour.
    for (const QPoint at : {QPoint(10, 10), QPoint(23, 23), QPoint(35, 38)}) {
        const QColor got = drawn.pixelColor(at), wanted = expected.pixelColor(at);
        EXPECT_LE(std::abs(got.red() - wanted.red()) + std::abs(got.green() - wanted.green()) +
                      std::abs(got.blue() - wanted.blue()),
                  6)
            << at.x() << "," << at.y();
        EXPECT_NE(got, QColor(Qt::red));
    }
}

// The outer cards are turned past the cards' own frames: each fan's view
// holds every corner and shadow, so nothing is cut at its edges.
TEST_F(WelcomeWindowTest, TheFansHoldTheirTurnedCardsWhole) {
    StartView& view = welcome();
    ASSERT_TRUE(view.hero());
    std::vector<WelcomeFan*> fans{view.hero()->fan()};
    // This card is built here and not taken from the window, so the sample's fan is checked even
    // in a build without the sample.
    SampleCard standalone({});
    fans.push_back(standalone.fan());
    for (WelcomeFan* fan : fans) {
        const QRectF covered = fan->cardsArea();
        // Wider and taller than a card: the turn and the shadow reach past it.
        EXPECT_GT(covered.width(), fan->cardSize().width() * 2);
        EXPECT_GT(covered.height(), fan->cardSize().height());
        EXPECT_TRUE(QRectF(fan->rect()).contains(covered))
            << fan->width() << "x" << fan->height() << " for " << covered.width() << "x" << covered.height();
    }
}

// A recent list that holds nothing but the installed sample is treated like an empty one: the
// explanation stays and no recent column is made.
TEST_F(WelcomeWindowTest, OnlyTheInstalledSampleAmongTheRecentsShowsHowItWorks) {
    if (!SampleProject::isBundled()) GTEST_SKIP() << "this build carries no sample";
    fs::create_directories(SampleProject::installed());
    RecentProjects::shared().add(SampleProject::installed());
    StartView& view = welcome();
    EXPECT_TRUE(view.howItWorks());
    EXPECT_FALSE(view.recentColumn());
}

TEST_F(WelcomeWindowTest, ReturnDoubleClickAndTheMenuOnAMissingRow) {
    const fs::path garden = project("Garden");
    const fs::path gone = project("Gone");
    RecentProjects::shared().add(gone);
    RecentProjects::shared().add(garden);
    StartView& view = welcome();
    RecentProjectsColumn& column = loadedColumn(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return column.selected() == garden; }));
    // Garden was added last and is row 0, so Gone is row 1.
    RecentProjectRowView* goneRow = column.row(1);
    ASSERT_TRUE(goneRow);
    EXPECT_EQ(goneRow->standing()->text(), "Not captured yet");

    // Deleted while the window stays active: Return finds it gone, and the row says so.
    fs::remove_all(gone);
    column.list()->setCurrentRow(1);
    ASSERT_EQ(column.selected(), gone);
    // The row was loaded while the folder existed, so its text is out of date until this key
    // press. The same row view then changes in place, without a reload of the list.
    QTest::keyClick(column.list(), Qt::Key_Return);
    EXPECT_TRUE(shell->registry->projectWindows().empty());
    EXPECT_EQ(goneRow->standing()->text(), "Not Found");
    // isVisibleTo asks whether the button is shown within its row, whatever the state of the
    // windows around it.
    EXPECT_TRUE(goneRow->removeButton()->isVisibleTo(goneRow));
    EXPECT_TRUE(goneRow->strip()->isFaded());
    // A missing folder keeps its row until it is removed, so row 1 can still be clicked.
    doubleClick(*column.list(), 1);
    EXPECT_TRUE(shell->registry->projectWindows().empty());

    // Its menu: Show in Finder off; the other row's reveals its folder.
    QMenu* menu = column.menuFor(gone);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), "Show in Finder");
    EXPECT_FALSE(menu->actions().at(0)->isEnabled());
    EXPECT_EQ(menu->actions().at(1)->text(), "Remove from List");
    menu = column.menuFor(garden);
    ASSERT_TRUE(menu->actions().at(0)->isEnabled());
    menu->actions().at(0)->trigger();
    // The recording desktop lists what it was asked to reveal, so exactly one entry shows that
    // only Garden's menu reached it.
    EXPECT_EQ(seen->revealed, QStringList{QString::fromStdString(garden.string())});

    // The small Remove of the missing row.
    QTest::mouseClick(goneRow->removeButton(), Qt::LeftButton);
    EXPECT_EQ(RecentProjects::shared().listed(), std::vector<fs::path>{garden});

    // A double-click on a row that is there opens it (and the welcome window makes way).
    ASSERT_EQ(column.list()->count(), 1);
    doubleClick(*column.list(), 0);
    EXPECT_TRUE(shell->registry->projectWindow(garden));
}

TEST_F(WelcomeWindowTest, EditDeleteRemovesTheSelectedRecentFolder) {
    const fs::path garden = project("Garden");
    const fs::path orchard = project("Orchard");
    RecentProjects::shared().add(orchard);
    RecentProjects::shared().add(garden);
    RecentProjectsColumn& column = loadedColumn(welcome());
    ASSERT_TRUE(QTest::qWaitFor([&] { return column.selected() == garden; }));
    QMainWindow& window = *shell->registry->welcome();
    // A selected row isn't enough: the list must hold the application's focus before the menu's
    // Delete is asked whether it is enabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == column.list(); }));
    QAction* remove = testing::menuItem(window, "Delete");
    ASSERT_TRUE(remove && remove->isEnabled());
    remove->trigger();
    EXPECT_EQ(RecentProjects::shared().listed(), std::vector<fs::path>{orchard});
}

TEST_F(WelcomeWindowTest, ReturnOpensTheSelection) {
    const fs::path garden = project("Garden");
    RecentProjects::shared().add(garden);
    RecentProjectsColumn& column = loadedColumn(welcome());
    // The first row is selected only once the rows have loaded, and Return acts on the selection,
    // so the key has to wait for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return column.selected() == garden; }));
    QTest::keyClick(column.list(), Qt::Key_Return);
    EXPECT_TRUE(shell->registry->projectWindow(garden));
}

TEST_F(WelcomeWindowTest, DropsOpenAProjectOrStartOneAndRefuseFiles) {
    const fs::path garden = project("Garden");
    const fs::path plain = fs::path(data.path().toStdString()) / "Plain";
    fs::create_directories(plain);
    const fs::path file = plain / "notes.txt";
    std::ofstream(file) << "x";
    const auto url = [](const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); };

    StartView* view = &welcome();
    // A file, and a remote URL: refused, and nothing opens.
    bool targeted = false;
    // The first URL decides: a file in front refuses the drop although a folder follows. The view
    // still shows itself as a target during the drag, and the drop clears that.
    EXPECT_FALSE(drop(*view, {url(file), url(plain)}, &targeted));
    EXPECT_TRUE(targeted);
    EXPECT_FALSE(view->model().isTargeted());
    // The path ends in a slash like a folder's, but the URL isn't local, so it must not count as
    // one.
    EXPECT_FALSE(drop(*view, {QUrl("https://example.com/Plain/")}));
    EXPECT_TRUE(NewProjectRequests::requests().empty());
    EXPECT_TRUE(shell->registry->newProjectWindows().empty());

    // A plain folder, then another: the first starts a new project there (the URL has no trailing slash).
    EXPECT_TRUE(drop(*view, {url(plain), url(garden)}));
    auto windows = shell->registry->newProjectWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows.front()->model()->folder(), plain);
    EXPECT_TRUE(windows.front()->fromWelcome());
    EXPECT_TRUE(shell->registry->projectWindows().empty());
    QPointer<NewProjectWindow> started = windows.front();
    started->close();
    // Closing only schedules the deletion, so each pass runs the deferred deletions until the
    // QPointer is null.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return started.isNull();
    }));
    ASSERT_TRUE(shell->registry->welcome());

    // A project folder opens as a project.
    view = &welcome();
    // The view is fetched again before this drop, so the test doesn't rely on the welcome window
    // having stayed the same object.
    EXPECT_TRUE(drop(*view, {url(garden)}));
    EXPECT_TRUE(shell->registry->projectWindow(garden));
}

TEST_F(WelcomeWindowTest, TheSampleWithAFolderInItsWaySaysSoInAnAlert) {
    if (!SampleProject::isBundled()) GTEST_SKIP() << "this build carries no sample";
    const fs::path sample = SampleProject::installed();
    fs::create_directories(sample);
    // The stray file makes the folder something other than an installed sample, and its survival
    // at the end shows that nothing was overwritten.
    std::ofstream(sample / "mine.txt") << "x";
    StartView& view = welcome();
    ASSERT_TRUE(view.howItWorks() && view.howItWorks()->sampleCard());
    QTest::mouseClick(view.howItWorks()->sampleCard()->explore(), Qt::LeftButton);
    // The click has returned with the alert still up, so the alert doesn't block its caller and
    // the test can press its button.
    QMessageBox* alert = view.sampleAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Couldn't Open the Sample Project");
    EXPECT_TRUE(alert->informativeText().contains(QString::fromStdString(sample.string())));
    EXPECT_TRUE(shell->registry->projectWindows().empty());
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons().front()->text(), "OK");
    QTest::mouseClick(alert->buttons().front(), Qt::LeftButton);
    // Dismissing the alert also clears the error in the model.
    EXPECT_FALSE(view.model().sampleError());
    EXPECT_TRUE(fs::exists(sample / "mine.txt"));
}

TEST_F(WelcomeWindowTest, OpenAndOpenProjectShowTheOneChooser) {
    const fs::path garden = project("Garden");
    StartView& view = welcome();
    QMainWindow* window = shell->registry->welcome();
    QTest::mouseClick(view.hero()->openProjectButton(), Qt::LeftButton);
    QPointer<QFileDialog> picker = ProjectPicker::current();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->objectName(), "projectPicker");
    EXPECT_EQ(picker->parentWidget(), window);
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(picker->labelText(QFileDialog::Accept), "Open");
    picker->reject();
    // The rejected chooser must be gone before the menu is tried, so that the next one found was
    // opened by the menu.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.isNull(); }));
    EXPECT_TRUE(shell->registry->projectWindows().empty());

    QAction* open = menuItem(*window, "Open\u2026");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    open->trigger();
    picker = ProjectPicker::current();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->objectName(), "projectPicker");
    EXPECT_EQ(picker->labelText(QFileDialog::Accept), "Open");
    // The signal is emitted directly in place of choosing a folder in the dialog, which tests what
    // follows a choice without browsing the disk.
    emit picker->fileSelected(QString::fromStdString(garden.string()));
    EXPECT_TRUE(shell->registry->projectWindow(garden));
    picker->reject();
}

}  // namespace
}  // namespace veltrix::ui::testing::welcome
