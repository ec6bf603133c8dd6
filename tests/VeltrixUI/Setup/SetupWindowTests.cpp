// The setup sheet in a real project window over a scripted Mac, and the Help
// menu's Explore Sample Project when the sample cannot be installed.

#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Setup/Views/CaptureSetupGuide.h"
#include "VeltrixUI/Setup/Views/SetupSheet.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/VeltrixUI/Setup/SetupFixture.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <fstream>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

// Opens the garden project in a real window whose checker talks to a scripted Mac. Beginning a run
// starts the check, and the store's sheet request then decides which sheet the window's host puts
// up. Tests steer it by scripting the Mac's answers and checking again, or by landing a report on
// the model directly.
class SetupInWindow : public StoreFolder {
protected:
    SetupInWindow() { write(gardenProject()); }
    ProjectWindow& open() {
        ProjectWindow& window = shell.open(folder());
        // Has to be replaced before a run begins, or the first check would ask the machine the
        // test runs on.
        window.store().setupChecker =
            SetupChecker(Simctl(mac), SimulatorApps{folder() / "Devices"}, [] { return std::optional<std::string>(); });
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }
    template <class T>
    T* shownSheet(ProjectWindow& window) {
        T* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                const SheetHost* host = SheetHost::of(&window);
                // The cast gives null while the other kind of sheet is up, so this also waits
                // through a change from guide to checklist and back.
                found = host ? qobject_cast<T*>(host->sheet()) : nullptr;
                return found != nullptr;
            },
            waitLimit);
        return found;
    }

    // The checklist's model, held: closing the sheet lets go of it, and a
    // test reads it after.
    static std::shared_ptr<SetupModel> heldModel(ProjectWindow& window) {
        const auto& sheet = window.store().sheet();
        const auto* request = sheet ? std::get_if<ProjectSheet::Setup>(&sheet->sheet) : nullptr;
        return request ? request->model : nullptr;
    }

    // Shared with the checker inside the window, so an answer scripted later in a test is the one
    // its next check gets.
    std::shared_ptr<ScriptedMac> mac = std::make_shared<ScriptedMac>(folder() / "Devices");
    WindowShell shell;
};

TEST_F(SetupInWindow, TheSheetIsTheGuideWhileXcodeFailsAndTheChecklistOnceItPasses) {
    // The command line tools' folder is not an Xcode, so the Xcode check fails and the guide comes
    // up in place of the checklist.
    mac->set(selectLine, 0, "/Library/Developer/CommandLineTools\n");
    ProjectWindow& window = open();
    window.store().beginRun("a", window.store().project()->cells("a", {}));
    auto* guide = shownSheet<CaptureSetupGuide>(window);
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->primary()->text(), "Continue…");
    // The project's own guide offers no sample to explore.
    EXPECT_EQ(guide->findChild<QLabel*>("guideSubtitle")->text(),
              "Capture screenshots automatically from an iOS simulator.");
    const std::shared_ptr<SetupModel> model = heldModel(window);
    ASSERT_TRUE(model);

    mac->set(selectLine, 0, "/Applications/Xcode.app/Contents/Developer\n");
    model->checkAgain();
    auto* checklist = shownSheet<SetupSheet>(window);
    ASSERT_TRUE(checklist);
    // The sheets change but the model stays the same one, so the run it holds back survives the
    // swap.
    EXPECT_EQ(&checklist->model(), model.get());
    EXPECT_TRUE(checklist->row("app-phone"));

    mac->set(selectLine, 2);
    model->checkAgain();
    ASSERT_TRUE(shownSheet<CaptureSetupGuide>(window));
    // Going back to the guide takes the checklist's sheet down, and that must not be mistaken for
    // the user closing it.
    EXPECT_FALSE(model->isOver());

    // Escape leaves it as Keep Exploring does: the checklist is over.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
    EXPECT_TRUE(model->isOver());
    EXPECT_FALSE(window.store().sheet());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !SheetHost::of(&window)->isUp(); }, waitLimit));
}

TEST_F(SetupInWindow, AChecklistClosedByItsHostEndsItsModel) {
    ProjectWindow& window = open();
    window.store().beginRun("a", window.store().project()->cells("a", {}));
    SetupSheet* checklist = shownSheet<SetupSheet>(window);
    ASSERT_TRUE(checklist);
    const std::shared_ptr<SetupModel> held = heldModel(window);
    ASSERT_EQ(held.get(), &checklist->model());
    // Closes the sheet from outside, with none of its own buttons pressed. The model must still
    // end and the store's request be cleared. The sheet may be gone after this, so only the held
    // model is read.
    SheetHost::of(&window)->dismiss();
    EXPECT_TRUE(held->isOver());
    EXPECT_FALSE(window.store().sheet());
}

TEST_F(SetupInWindow, TheSheetFollowsItsRowsAsANewReportComes) {
    ProjectWindow& window = open();
    window.store().beginRun("both", window.store().project()->cells("both", {}));
    SetupSheet* checklist = shownSheet<SetupSheet>(window);
    ASSERT_TRUE(checklist);
    const auto lands = [&](std::vector<SetupCheck> checks) {
        // The report is handed to the model without running any check, so the test knows exactly
        // which rows there are. The sheet takes its new height a little later, hence the wait for
        // it to match its size hint.
        checklist->model().landCheck({std::move(checks)}, *window.store().project());
        return QTest::qWaitFor([&] { return checklist->height() == checklist->sizeHint().height(); }, waitLimit);
    };
    ASSERT_TRUE(lands({xcodeOK, appMissing}));
    const int fewer = checklist->height();
    std::vector<SetupCheck> more{xcodeOK, appMissing, tabletMissing};
    for (int i = 1; i <= 4; ++i)
        more.push_back(
            checkOf(SetupCheck::Runtime{"iOS 17." + std::to_string(i)}, SetupCheck::Result::failed, {"phone"}));
    ASSERT_TRUE(lands(more));
    EXPECT_GT(checklist->height(), fewer);
    ASSERT_TRUE(lands({xcodeOK, appMissing}));
    // The height must come back down too: the same two rows give the same height as before the
    // five others came.
    EXPECT_EQ(checklist->height(), fewer);
}

// A fix pressed from the keyboard that succeeds takes its row, and the focus
// in it, away: the keys stay with the sheet, on its default button.
TEST_F(SetupInWindow, AFixPressedByKeyboardThatSucceedsLeavesTheKeysWithTheSheet) {
    Project project = gardenProject();
    project.app.build = "Garden.app";
    // Overwrites the project written by the constructor. It has to happen before open, which reads
    // the folder.
    write(project);
    writeBuild(folder() / "Garden.app", gardenID);
    mac->installsFor(gardenID);
    ProjectWindow& window = open();
    roles(window).setRoute(ContentRoute::set("both"));
    press(Qt::Key_R, Qt::ControlModifier);
    SetupSheet* checklist = shownSheet<SetupSheet>(window);
    ASSERT_TRUE(checklist);
    const std::shared_ptr<SetupModel> held = heldModel(window);
    ASSERT_EQ(held.get(), &checklist->model());
    SetupModel& model = *held;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isChecking() && checklist->row("app-phone"); }, waitLimit));
    ASSERT_GT(checklist->rows().size(), 1u) << "the tablet's row keeps the sheet up after the install";
    auto* install = checklist->row("app-phone")->findChild<QPushButton*>("fixInstallProjectBuild");
    ASSERT_TRUE(install);
    // The number of Tab presses is capped, so a button that cannot be reached fails the assertion
    // below and does not loop forever.
    for (int stops = 0; stops < 30 && QApplication::focusWidget() != install; ++stops) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), install);

    press(Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checklist->row("app-phone") && !model.isChecking() && !model.working(); },
                                waitLimit));
    // The tablet's row is still failing, so the successful install has not ended the checklist.
    EXPECT_FALSE(model.isOver());
    EXPECT_EQ(QApplication::focusWidget(), checklist->findChild<QPushButton*>("setupCheckAgain"));
    press(Qt::Key_Escape);
    EXPECT_TRUE(model.isOver());
    EXPECT_FALSE(window.store().sheet());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !SheetHost::of(&window)->isUp(); }, waitLimit));
}

// Sets up a small bundled sample and a data folder of its own, so the sample would be installed
// inside the temporary directory. The resources path and the environment variable are global to
// the process, and the destructor resets both.
class ExploreSample : public ::testing::Test {
protected:
    ExploreSample() {
        fs::create_directories(root() / "resources/Sample");
        std::ofstream(root() / "resources/Sample/project.json") << "{}";
        SampleProject::setResources(root() / "resources");
        savedData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root() / "data").string()));
    }
    ~ExploreSample() override {
        SampleProject::setResources(std::nullopt);
        qputenv("XDG_DATA_HOME", savedData_);
    }
    fs::path root() const { return dir.path().toStdString(); }

    QTemporaryDir dir;
    WindowShell shell;

private:
    QByteArray savedData_;
};

TEST_F(ExploreSample, AFolderInTheWayGetsItsAlertEachTime) {
    // Puts a folder holding no project where the sample would be installed, which is the one case
    // in which opening it has to give up with an alert.
    fs::create_directories(SampleProject::installed() / "mine");
    shell.registry->openScene("welcome");
    QMainWindow* welcome = shell.registry->welcome();
    welcome->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(welcome));
    // The second round shows that a dismissed alert leaves nothing behind that would keep the next
    // one from appearing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QAction* explore = menuItem(*welcome, "Explore Sample Project");
        ASSERT_TRUE(explore);
        ASSERT_TRUE(explore->isEnabled());
        explore->trigger();
        auto* alert = qobject_cast<QMessageBox*>(shell.menus->sampleAlert());
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), "Couldn't Open the Sample Project");
        EXPECT_EQ(alert->informativeText().toStdString(),
                  "There's already a folder at " + SampleProject::installed().string() +
                      " with no project in it. Move it away, then open the sample again.");
        alert->buttons().front()->click();
        // Qt holds deletions asked for with deleteLater until control returns to the event loop.
        // Sending them here makes the closed alert go away before the next line looks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(shell.menus->sampleAlert());
    }
    EXPECT_TRUE(shell.registry->projectWindows().empty());

    // Without a bundled sample there is nothing to explore, so that item is disabled, while
    // setting up capture does not depend on the sample and stays available.
    SampleProject::setResources(root() / "nothing");
    EXPECT_FALSE(menuItem(*welcome, "Explore Sample Project")->isEnabled());
    EXPECT_TRUE(menuItem(*welcome, "Set Up Capture…")->isEnabled());
}

}  // namespace
}  // namespace veltrix::ui::testing
