// From the capture setup guide to a captured screen, on the stand-in
// simulator in a fresh home (no Mossgate installed), with the sample this
// build carries and the application's real windows.

#include "VeltrixKit/Project/Project.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Setup/CaptureSetupModel.h"
#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Setup/Views/CaptureSetupGuide.h"
#include "VeltrixUI/Setup/Views/SampleWelcomeNotice.h"
#include "VeltrixUI/Setup/Views/SetupSheet.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixUI/ProjectWindow/WindowShell.h"
#include "tests/support/RequireBuilt.h"
#include "tests/support/StandInHome.h"
#include "tests/support/WindowRoles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;
constexpr int stepLimit = 120'000;  // ms, a capture on a busy machine included
// The id of the cell the tests wait for. Its parts come back in the path of the captured file,
// captures/app-store/en-US/iphone-6.9/light/01-today.png, where the screen also gets a number.
const std::string firstCell = "app-store/en-US/iphone-6.9/light/today";

class SetupStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before anything is changed. When the requirement isn't met, shell stays null, and
        // TearDown takes that as a sign that there is nothing to undo.
        VELTRIX_REQUIRE_BUILT(veltrix::testing::StandInHome::available(veltrix::testing::buildPath("/Mossgate.app")) &&
                                  SampleProject::isBundled(),
                              "build the stand-ins and the carried sample first");
        saved_ = {qgetenv("HOME"), qgetenv("XDG_DATA_HOME")};
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        qputenv("LUMENO_TOOLS", QByteArray::fromStdString(veltrix::testing::standInTools));
        UserDefaults::setStandard(
            std::make_unique<UserDefaults>(DefaultsStore("setup.test", config.path().toStdString())));
        // Built last, so that whatever the windows read while starting comes from the temporary
        // folders and the test's own defaults.
        shell = std::make_unique<WindowShell>();
        shell->projects.lend(shell->registry.get());
    }
    void TearDown() override {
        if (!shell) return;
        for (QMainWindow* window : shell->registry->projectWindows()) {
            auto* project = static_cast<ProjectWindow*>(window);
            // Runs are stopped and waited for while the window and its store still exist, before
            // the shell that owns them is let go.
            project->store().stopAllRuns();
            (void)QTest::qWaitFor([&] { return !project->store().isAnyRunActive(); }, stepLimit);
        }
        shell.reset();
        Simctl simctl(std::make_shared<SystemProcessRunner>());
        for (const SimulatorDevice& device : simctl.availableDevices())
            if (device.isBooted()) simctl.shutdown(device.udid);
        qputenv("HOME", saved_.first);
        qputenv("XDG_DATA_HOME", saved_.second);
        qunsetenv("LUMENO_TOOLS");
    }

    // The guide's window, active, once its check lets it go on.
    CaptureSetupGuide& guide() {
        shell->registry->openScene("capture-setup");
        QMainWindow* window = shell->registry->captureSetup();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        auto* guide = window->findChild<CaptureSetupGuide*>();
        EXPECT_TRUE(QTest::qWaitFor([&] { return guide->primary()->isEnabled(); }, stepLimit));
        return *guide;
    }
    ProjectWindow* sampleWindow() {
        ProjectWindow* window = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // The window is looked up by the folder the sample is installed in. It opens some
                // time after the click, so null is normal at first, and a timeout returns null for
                // the caller to assert on.
                window = static_cast<ProjectWindow*>(shell->registry->projectWindow(SampleProject::installed()));
                return window != nullptr;
            },
            stepLimit);
        return window;
    }
    // The checklist once it shows the check's row with the fix button of that name.
    QPushButton* fixButton(ProjectWindow& window, const std::string& check, const QString& name) {
        QPushButton* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                // Sheet, row and button are looked up afresh at every poll, since a new report can
                // replace them and a pointer kept from the last round could dangle.
                auto* sheet = qobject_cast<SetupSheet*>(SheetHost::of(&window)->sheet());
                CheckListRow* row = sheet ? sheet->row(check) : nullptr;
                // A button counts only when no check and no fix is under way: the fixes are
                // disabled while another one works, and a click then would do nothing.
                found = row && !sheet->model().isChecking() && !sheet->model().working()
                            ? row->findChild<QPushButton*>(name)
                            : nullptr;
                return found && found->isVisibleTo(row);
            },
            stepLimit);
        return found;
    }
    // The first screen, captured by a run that started after `since`.
    bool capturedAfter(ProjectWindow& window, const QDateTime& since) {
        RunController& run = window.store().runController("app-store");
        return QTest::qWaitFor(
            [&] {
                const auto& record = run.box(firstCell).state().record;
                return !window.store().isAnyRunActive() && record && record->status == CellRecord::Status::captured &&
                       record->capturedAt >= since;
            },
            stepLimit);
    }

    QTemporaryDir home;
    QTemporaryDir data;
    QTemporaryDir config;
    std::unique_ptr<WindowShell> shell;

private:
    std::pair<QByteArray, QByteArray> saved_;
};

TEST_F(SetupStandIn, CaptureOneScreenInstallsTheSampleAndOneClickInstallsTheAppAndCaptures) {
    CaptureSetupGuide& first = guide();
    // One second of slack, so that a capture time kept in whole seconds still counts: a run
    // started at 10:00:05.4 and stamped 10:00:05 would otherwise look older than the test.
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    QTest::mouseClick(first.primary(), Qt::LeftButton);
    ProjectWindow* window = sampleWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(fs::exists(SampleProject::installed() / "captures/app-store/manifest.json"));

    QPushButton* install = fixButton(*window, "app-iphone-6.9", "fixInstallProjectBuild");
    ASSERT_TRUE(install);
    EXPECT_EQ(install->text(), "Install Mossgate.app");
    auto* sheet = qobject_cast<SetupSheet*>(SheetHost::of(window)->sheet());
    EXPECT_EQ(sheet->findChild<QLabel*>("setupTitle")->text(), "1 thing to fix before app-store can run");
    QTest::mouseClick(install, Qt::LeftButton);
    ASSERT_TRUE(capturedAfter(*window, start));
    // The only thing to fix is fixed, so the checklist closes and the waiting run starts from the
    // single click above.
    EXPECT_FALSE(window->store().sheet());
    EXPECT_TRUE(fs::exists(SampleProject::installed() / "captures/app-store/en-US/iphone-6.9/light/01-today.png"));
}

TEST_F(SetupStandIn, ASlotNamingAMissingSimulatorIsCreatedFirst) {
    // The sample is put in place beforehand so that its project file can be edited. The guide then
    // has to open this copy and keep the edit.
    SampleProject::prepare(SampleProject::bundled(), SampleProject::installed());
    const fs::path file = SampleProject::installed() / "project.json";
    QFile read(QString::fromStdString(file.string()));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    QJsonObject project = QJsonDocument::fromJson(read.readAll()).object();
    read.close();
    QJsonObject devices = project["devices"].toObject();
    QJsonObject phone = devices["iphone-6.9"].toObject();
    phone["simulator"] = "Sample iPhone";
    // toObject returns copies, so each changed level must be put back into the one above it. Skip
    // one and the file is written without the new name.
    devices["iphone-6.9"] = phone;
    project["devices"] = devices;
    QFile written(QString::fromStdString(file.string()));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(QJsonDocument(project).toJson());
    // Closing flushes the text to disk before the guide's button opens the project.
    written.close();

    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-1);
    QTest::mouseClick(guide().primary(), Qt::LeftButton);
    ProjectWindow* window = sampleWindow();
    ASSERT_TRUE(window);
    QPushButton* create = fixButton(*window, "simulator-iphone-6.9", "fixCreateSimulator");
    ASSERT_TRUE(create);
    EXPECT_EQ(create->toolTip(), "Makes an iPhone 16 Pro Max on iOS 18.2 called Sample iPhone");
    QTest::mouseClick(create, Qt::LeftButton);
    // The simulator just created has no app on it, so the checklist goes on to the app's row. This
    // waits through the creation and the check after it.
    QPushButton* install = fixButton(*window, "app-iphone-6.9", "fixInstallProjectBuild");
    ASSERT_TRUE(install);
    QTest::mouseClick(install, Qt::LeftButton);
    ASSERT_TRUE(capturedAfter(*window, start));
}

TEST_F(SetupStandIn, ExploreSampleProjectOpensTheInstalledSampleOnItsListing) {
    shell->registry->openScene("welcome");
    QMainWindow* welcome = shell->registry->welcome();
    welcome->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(welcome));
    menuItem(*welcome, "Explore Sample Project")->trigger();
    ProjectWindow* window = sampleWindow();
    ASSERT_TRUE(window);
    // The window is registered before it has settled on a page, so the route is waited for and
    // only then compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return roles(*window).route().has_value(); }, stepLimit));
    EXPECT_EQ(roles(*window).route(), ContentRoute::templateNamed("listing"));
    auto* notice = window->findChild<SampleWelcomeNotice*>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->findChild<QLabel*>("bannerTitle")->text(), "Make this listing your own");
}

}  // namespace
}  // namespace veltrix::ui::testing
