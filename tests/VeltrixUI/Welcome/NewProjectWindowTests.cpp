// The new-project window through the application's registry: how it starts,
// how it ends (Cancel, Open It, Create) and that it closes only once its
// sheet has gone.

#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Welcome/NewProjectModel.h"
#include "VeltrixUI/Welcome/Views/NewProjectSheet.h"
#include "VeltrixUI/Welcome/Views/NewProjectWindow.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/VeltrixUI/Welcome/WelcomeFixture.h"
#include "tests/support/Store.h"

#include <QPushButton>
#include <QSplitter>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing::welcome {
namespace {

// Whether the window's sheet was still up when the window closed.
struct CloseWatch : QObject {
    // The filter sees the window's events before the window does. Qt drops the filter by itself
    // when either object is destroyed, so the watch and the window may go in either order.
    CloseWatch(QWidget* window, SheetHost* host) : host_(host) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            ++closes;
            // The host pointer turns null once the host is destroyed, and a destroyed host counts
            // as a sheet that is no longer up.
            sheetUpAtClose = host_ && host_->isUp();
        }
        // Returning false passes the event on. Returning true would swallow the close, and the
        // window under test would stay open.
        return false;
    }
    int closes = 0;
    bool sheetUpAtClose = false;

private:
    QPointer<SheetHost> host_;
};

// Gives each test a config folder, a home and a one-simulator machine of its own. Pending requests
// sit in a list shared by the whole process, so they are cleared before the shell is built;
// otherwise a request left by an earlier test would be taken by this test's first window.
class NewProjectWindowTest : public ::testing::Test {
protected:
    NewProjectWindowTest() : savedConfig_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        NewProjectRequests::requests().clear();
        // The hooks lambda reads machine and home through this. Both are members declared before
        // shell, so they are built by now and outlive it.
        shell =
            std::make_unique<WindowShell>(std::function<SimulatorClaims*()>{}, [this](WindowRegistry::Hooks& hooks) {
                hooks.discovery = [this] { return machine.discovery(); };
                hooks.documents = home.path() / "Documents";
            });
        shell->projects.lend(shell->registry.get());
    }
    ~NewProjectWindowTest() override {
        // The shell goes first, while the config variable still points at the test's folder, so
        // anything it does on the way out stays away from the user's own settings.
        shell.reset();
        qputenv("XDG_CONFIG_HOME", savedConfig_);
    }

    // Posts the request and opens the window, which takes it.
    NewProjectWindow* start(NewProjectRequest request) {
        // The order matters: a window takes its request as it opens, and one opened with nothing
        // posted starts as a restored window and closes itself.
        NewProjectRequests::post(std::move(request));
        shell->registry->openNewProjectWindow();
        auto windows = shell->registry->newProjectWindows();
        EXPECT_FALSE(windows.empty());
        return windows.empty() ? nullptr : windows.back();
    }
    // Waits for the window object to be destroyed, not just hidden. Deletions asked for with
    // deleteLater are not delivered by plain event processing outside a running event loop, so
    // each poll delivers them by hand. False means the wait timed out.
    bool gone(const QPointer<NewProjectWindow>& window) {
        return QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return window.isNull();
        });
    }
    QPushButton* button(NewProjectWindow& window, const char* name) {
        return window.sheet()->findChild<QPushButton*>(name);
    }
    QMainWindow* welcome() const { return shell->registry->welcome(); }

    OwnHome home;
    QTemporaryDir config;
    ScriptedMachine machine{{{"P1", "iPhone 16 Pro Max", iphone69}}};
    std::unique_ptr<WindowShell> shell;

private:
    QByteArray savedConfig_;
};

TEST_F(NewProjectWindowTest, ARequestGivesTheSheetOverAnEmptyProjectWindowAndTheWelcomeMakesWay) {
    shell->registry->openScene("welcome");
    ASSERT_TRUE(welcome());
    // The welcome window may be hidden or deleted when it makes way, so the test holds it weakly
    // and accepts both.
    QPointer<QMainWindow> shown = welcome();
    NewProjectWindow* window = start({fs::path("/tmp/dropped-here"), false});
    ASSERT_TRUE(window);
    EXPECT_EQ(window->start(), NewProjectWindow::Start::newProject);
    EXPECT_EQ(window->windowTitle(), "Untitled — New project");
    EXPECT_GE(window->placeholder()->minimumHeight(), 548);
    ASSERT_TRUE(window->sheet());
    EXPECT_EQ(window->sheet()->size(), QSize(600, 520));
    EXPECT_EQ(window->model()->folder(), fs::path("/tmp/dropped-here"));
    // A folder that came with the request counts as the user's choice and not as the model's
    // suggestion.
    EXPECT_FALSE(window->model()->folderIsSuggested());
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown.isNull() || !shown->isVisible(); }));
}

TEST_F(NewProjectWindowTest, TwoRequestsGoToTwoWindowsInTheirOrder) {
    // Both requests wait before any window opens, so the test shows that the first window takes
    // the oldest one. Taking the newest first would swap the two folders.
    NewProjectRequests::post({fs::path("/tmp/first"), false});
    NewProjectRequests::post({fs::path("/tmp/second"), true});
    shell->registry->openNewProjectWindow();
    shell->registry->openNewProjectWindow();
    const auto windows = shell->registry->newProjectWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->model()->folder(), fs::path("/tmp/first"));
    EXPECT_EQ(windows[1]->model()->folder(), fs::path("/tmp/second"));
    EXPECT_TRUE(windows[1]->fromWelcome());
}

TEST_F(NewProjectWindowTest, CancelClosesOnceTheSheetHasGoneAndBringsTheWelcomeBack) {
    for (const bool fromWelcome : {true, false}) {
        // The first pass ends with the welcome window back. It is closed and its deletion
        // delivered here, so that the check at the end of the second pass speaks for that pass
        // alone.
        if (welcome()) welcome()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QPointer<NewProjectWindow> window = start({std::nullopt, fromWelcome});
        ASSERT_TRUE(window);
        auto* host = SheetHost::of(window);
        // Installed before the click, because the close it has to record follows from that click.
        CloseWatch watch(window, host);
        QObject::connect(host, &SheetHost::sheetChanged, [&] {
            // The window is still there when its sheet goes.
            EXPECT_FALSE(window.isNull());
        });
        QTest::mouseClick(button(*window, "newProjectCancel"), Qt::LeftButton);
        // The sheet goes during the click itself, while the window must outlive that turn of the
        // event loop and close in a later one.
        EXPECT_FALSE(host->isUp());
        EXPECT_FALSE(window.isNull()) << "closed in the same turn as its sheet";
        ASSERT_TRUE(gone(window));
        // One close event in all: a second would mean that the cancel path ran twice.
        EXPECT_EQ(watch.closes, 1);
        EXPECT_FALSE(watch.sheetUpAtClose);
        // The welcome window returns for the request that came from it (true) and stays away for
        // the other (false).
        EXPECT_EQ(welcome() != nullptr, fromWelcome) << fromWelcome;
    }
}

TEST_F(NewProjectWindowTest, EscapeAndTheWindowsCloseAreCancelToo) {
    QPointer<NewProjectWindow> window = start({std::nullopt, true});
    ASSERT_TRUE(window);
    // Closing the window only starts the cancel. The object must survive the call, let its sheet
    // go and be destroyed afterwards.
    window->close();
    EXPECT_FALSE(window.isNull());
    ASSERT_TRUE(gone(window));
    EXPECT_TRUE(welcome());

    window = start({std::nullopt, false});
    QTest::keyClick(window->sheet(), Qt::Key_Escape);
    ASSERT_TRUE(gone(window));
}

TEST_F(NewProjectWindowTest, CreateLeavesOneWindowTheProjectsInThePlaceholdersPlace) {
    const fs::path target = home.path() / "Projects" / "Garden";
    // Only the parent is made; the Garden folder is left for Create. The request reaches it
    // through the link, while target spells the real path.
    fs::create_directories(home.path() / "Projects");
    fs::create_directory_symlink(home.path() / "Projects", home.path() / "link");
    QPointer<NewProjectWindow> window = start({home.path() / "link" / "Garden", false});
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model()->phase() == NewProjectModel::Phase::ready(); }));
    // No app was added to the scripted machine, so there is none to pick and the bundle ID has to
    // be typed.
    window->model()->setTypedBundleID("com.example.garden");
    window->move(40, 30);
    window->resize(1300, 860);
    const QRect place = window->geometry();
    RecentProjects::shared().clear();
    QTest::mouseClick(button(*window, "newProjectCreate"), Qt::LeftButton);

    // In the same turn: the project's window, where the placeholder was, and no placeholder.
    ASSERT_EQ(shell->registry->projectWindows().size(), 1u);
    // Asked for by the real path although the request used the link, so this fails if the registry
    // files windows under the path as given.
    QMainWindow* project = shell->registry->projectWindow(target);
    ASSERT_TRUE(project);
    EXPECT_EQ(project->geometry(), place);
    EXPECT_TRUE(project->isVisible());
    EXPECT_TRUE(window.isNull() || !window->isVisible());
    EXPECT_TRUE(fs::exists(target / "project.json"));
    ASSERT_FALSE(RecentProjects::shared().listed().empty());
    EXPECT_EQ(RecentProjects::shared().listed().front(), target);
    EXPECT_TRUE(gone(window));
    EXPECT_TRUE(shell->registry->newProjectWindows().empty());
}

TEST_F(NewProjectWindowTest, AFailedCreateKeepsTheSheet) {
    // A plain file stands where the project folder should go, so the folder cannot be created and
    // Create has to fail.
    std::ofstream(home.path() / "taken") << "x";
    NewProjectWindow* window = start({home.path() / "taken", false});
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model()->phase() == NewProjectModel::Phase::ready(); }));
    window->model()->setTypedBundleID("com.example.garden");
    QTest::mouseClick(button(*window, "newProjectCreate"), Qt::LeftButton);
    EXPECT_TRUE(window->model()->createError());
    EXPECT_TRUE(window->sheet());
    EXPECT_TRUE(shell->registry->projectWindows().empty());
}

TEST_F(NewProjectWindowTest, OpenItOpensTheExistingProjectAndNotTheWelcome) {
    FixtureProject existing;
    existing.write(projectWith({}));
    QPointer<NewProjectWindow> window = start({existing.root(), true});
    ASSERT_TRUE(window);
    // The request came from the welcome window, as in the cancel test, but opening the existing
    // project counts as success, so the welcome window must not return.
    QTest::mouseClick(button(*window, "newProjectOpenIt"), Qt::LeftButton);
    ASSERT_TRUE(gone(window));
    EXPECT_TRUE(shell->registry->projectWindow(existing.root()));
    EXPECT_FALSE(welcome());
}

TEST_F(NewProjectWindowTest, AWindowWithoutARequestCloses) {
    // Nothing was posted, so the window has no sheet to show. It closes itself and, with no
    // project open, leaves the welcome window in its place.
    shell->registry->openNewProjectWindow();
    auto windows = shell->registry->newProjectWindows();
    ASSERT_EQ(windows.size(), 1u);
    QPointer<NewProjectWindow> window = windows.front();
    EXPECT_EQ(window->start(), NewProjectWindow::Start::restored);
    EXPECT_FALSE(window->sheet());
    ASSERT_TRUE(gone(window));
    ASSERT_TRUE(welcome());

    // With a project window open, nothing else opens.
    welcome()->close();
    FixtureProject existing;
    existing.write(projectWith({}));
    shell->open(existing.root());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->projects.models().empty(); }));
    // Any welcome window is cleared away first, so that one found at the end could only have been
    // opened by the closing window.
    if (welcome()) welcome()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    shell->registry->openNewProjectWindow();
    window = shell->registry->newProjectWindows().front();
    ASSERT_TRUE(gone(window));
    EXPECT_FALSE(welcome());
}

}  // namespace
}  // namespace veltrix::ui::testing::welcome
