// The capture setup guide on its own, offscreen: a carried sample of the
// test's own, a scripted Mac, and the window's activity deciding when it
// checks.

#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Setup/CaptureSetupModel.h"
#include "VeltrixUI/Setup/Views/CaptureSetupGuide.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "tests/VeltrixUI/Setup/SetupFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;
using R = SetupCheck::Result;

// Holds one guide with all it depends on: the carried sample, the data folder it is installed in,
// the scripted Mac and a second window to take activation away. Tests change `mac` or the sample
// first and then call `open()`, which builds the guide from them.
class Guide : public ::testing::Test {
protected:
    Guide() {
        carry(sampleLike(false));
        savedData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((root() / "data").string()));
        other.resize(200, 100);
    }
    ~Guide() override {
        // Calls still held are let go first, so a test that stopped early does not destroy the
        // guide while a check is blocked.
        mac->release();
        guide.reset();
        // The resources and the environment variable belong to the whole process, so they would
        // otherwise reach later tests.
        SampleProject::setResources(std::nullopt);
        qputenv("XDG_DATA_HOME", savedData_);
    }
    fs::path root() const { return dir.path().toStdString(); }
    // May be called again to replace the sample, since opening the stream truncates the file. The
    // stream is a temporary that closes at the end of its statement, so the file is complete
    // before the resources are set.
    void carry(const Project& project) {
        fs::create_directories(root() / "resources/Sample");
        std::ofstream(root() / "resources/Sample/project.json") << project.encoded().toStdString();
        SampleProject::setResources(root() / "resources");
    }
    // A stand-alone guide in its own active window.
    CaptureSetupGuide& open() {
        // The checker takes the `mac` of this moment, so replacing it later has no effect on a
        // guide already open. The reader lookup finds nothing, so AXe is missing in every test
        // here.
        guide = std::make_unique<CaptureSetupGuide>(
            nullptr, &projects,
            SetupChecker(Simctl(mac), SimulatorApps{root() / "Devices"}, [] { return std::optional<std::string>(); }));
        guide->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(guide.get()));
        activate(guide.get());
        return *guide;
    }
    void activate(QWidget* window) {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Both conditions are needed: before the first check has begun `isChecking()` is false too,
    // and only a filled report shows that one has finished.
    bool checked() {
        return QTest::qWaitFor([&] { return !guide->model().isChecking() && !guide->model().report().checks.empty(); },
                               waitLimit);
    }
    template <class T = QWidget>
    T* find(const QString& name) {
        return guide->findChild<T*>(name);
    }
    // A widget that does not exist counts as not shown, so tests can ask about parts the guide may
    // not have created.
    bool shown(const QString& name) {
        QWidget* widget = find(name);
        return widget && widget->isVisibleTo(guide.get());
    }
    QString badge(int step) { return guide->badge(step)->accessibleName(); }

    QTemporaryDir dir;
    // Built from `root()`, so it has to stay below `dir`.
    std::shared_ptr<ScriptedMac> mac = std::make_shared<ScriptedMac>(root() / "Devices");
    OpenProjects projects{[](const fs::path&) {}};
    std::unique_ptr<CaptureSetupGuide> guide;
    QWidget other;

private:
    QByteArray savedData_;
};

TEST_F(Guide, StepsBadgesAndThePrimaryButtonFollowTheReport) {
    struct Case {
        const char* name;
        std::function<void(ScriptedMac&)> mac;
        bool readsScreen;
        // One entry for each of the four steps: "Ready", or the step's number while it is not
        // done.
        std::vector<QString> badges;
        bool primary;
        std::vector<QString> shows;
    };
    // Failures carry forward: without Xcode steps 1 and 2 both stay open, while a licence or
    // device failure holds back step 2 alone. The last case needs a reader that is missing, yet
    // the primary button stays enabled: the guide adds a note and does not block.
    const std::vector<Case> cases{
        {"ready but for the app",
         [](ScriptedMac&) {},
         false,
         {"Ready", "Ready", "3", "4"},
         true,
         {"xcodeTitle", "componentsReady"}},
        {"no Xcode",
         [](ScriptedMac& m) { m.set(selectLine, 2); },
         false,
         {"1", "2", "3", "4"},
         false,
         {"xcodeInstruction", "componentsInstruction"}},
        {"licence",
         [](ScriptedMac& m) { m.set(licenceLine, 1); },
         false,
         {"Ready", "2", "3", "4"},
         false,
         {"componentsInstruction", "licenceNote"}},
        {"inspection",
         [](ScriptedMac& m) { m.set(devicesLine, 1, "", "denied\n"); },
         false,
         {"Ready", "2", "3", "4"},
         false,
         {"inspectionTitle", "inspectionAdvice"}},
        {"reader", [](ScriptedMac&) {}, true, {"Ready", "Ready", "3", "4"}, true, {"readerNote"}},
    };
    for (const Case& c : cases) {
        // A new Mac for each case, so one case's failures do not stay set for the next. It and the
        // sample must be in place before `open()` replaces the guide.
        mac = std::make_shared<ScriptedMac>(root() / "Devices");
        c.mac(*mac);
        carry(sampleLike(c.readsScreen));
        open();
        ASSERT_TRUE(checked()) << c.name;
        for (int step = 1; step <= 4; ++step) EXPECT_EQ(badge(step), c.badges[step - 1]) << c.name << " step " << step;
        EXPECT_EQ(guide->primary()->isEnabled(), c.primary) << c.name;
        EXPECT_EQ(guide->primary()->text(), "Capture One Screen…");
        for (const QString& name : c.shows) EXPECT_TRUE(shown(name)) << c.name << ": " << name.toStdString();
        EXPECT_FALSE(find<QPushButton>("guideOpenXcode")->isEnabled());
        // Asked in both directions: the note shows for a sample that reads the screen and is
        // absent for the others.
        EXPECT_EQ(shown("readerNote"), c.readsScreen);
    }
}

// A desktop with no web browser to open an address in.
class NoBrowser : public Desktop {
public:
    void copyText(const QString&) override {}
    QString copiedText() const override { return {}; }
    bool openUrl(const QUrl&) override { return false; }
    void reveal(const QString&) override {}
};

TEST_F(Guide, GetXcodeWithNoBrowserSaysWhereToGo) {
    Desktop::setShared(std::make_unique<NoBrowser>());
    // Puts the system desktop back when the test leaves, also when an assertion returns early.
    struct Restore {
        ~Restore() { Desktop::setShared(std::make_unique<SystemDesktop>()); }
    } restore;
    mac->set(selectLine, 2);
    open();
    ASSERT_TRUE(checked());
    EXPECT_FALSE(shown("sampleError"));
    find<QPushButton>("guideGetXcode")->click();
    EXPECT_TRUE(shown("sampleError"));
    EXPECT_EQ(find<QLabel>("sampleError")->text(),
              "No web browser opened the Xcode download page. Open https://developer.apple.com/xcode/ in a browser.");
    // The failure has a line of its own; the subtitle must keep its text.
    EXPECT_EQ(find<QLabel>("guideSubtitle")->text(),
              "Capture screenshots automatically from an iOS simulator. You can explore and export the sample at any "
              "time.");
}

TEST_F(Guide, CheckAgainCancelsTheCheckUnderWay) {
    // Blocks the first command, so the check is certain to be under way when the second one is
    // asked for.
    mac->hold(selectLine);
    open();
    ASSERT_TRUE(mac->waitForCalls(selectLine, 1));
    EXPECT_FALSE(find<QPushButton>("guideCheckAgain")->isEnabled());
    // Connected after the first check began, so it counts only reports that follow.
    QSignalSpy report(&guide->model(), &CaptureSetupModel::reportChanged);
    // Called directly, because the button is disabled during a check.
    guide->checkAgain();
    ASSERT_TRUE(mac->waitForCalls(selectLine, 2));
    mac->release();
    ASSERT_TRUE(checked());
    // Lets the workers finish and then delivers their queued events. A late result from the
    // cancelled check would arrive here and make the count 2.
    WorkPools::waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(report.count(), 1);
}

TEST_F(Guide, AWindowThatStopsBeingActiveDropsItsCheckAndChecksAgainWhenItComesBack) {
    mac->hold(selectLine);
    open();
    ASSERT_TRUE(mac->waitForCalls(selectLine, 1));
    EXPECT_TRUE(guide->model().isChecking());
    // Activating the other window is what takes activity from the guide; nothing tells the guide
    // to cancel.
    activate(&other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guide->model().isChecking(); }, waitLimit));
    mac->release();
    WorkPools::waitForDone();
    QCoreApplication::processEvents();
    // The held command has now returned, but its check was dropped, so the report stays empty. The
    // single call shows that no new check began while the window was inactive.
    EXPECT_TRUE(guide->model().report().checks.empty());
    EXPECT_EQ(mac->calls(selectLine), 1);

    activate(guide.get());
    ASSERT_TRUE(checked());
    EXPECT_EQ(mac->calls(selectLine), 2);
}

TEST_F(Guide, AFolderInTheWayOfTheSampleIsSaidAndTheWindowStays) {
    // A folder with content but no project.json stands where the sample would be installed.
    fs::create_directories(SampleProject::installed() / "mine");
    open();
    ASSERT_TRUE(checked());
    const std::string sentence = "There's already a folder at " + SampleProject::installed().string() +
                                 " with no project in it. Move it away, then open the sample again.";
    // Both buttons need the sample installed, so both must give the same sentence and leave the
    // window open.
    for (const char* button : {"guidePrimary", "guideExploreSample"}) {
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        EXPECT_EQ(guide->sampleError(), sentence) << button;
        EXPECT_TRUE(shown("sampleError"));
        EXPECT_EQ(find<QLabel>("sampleError")->text().toStdString(), sentence);
        EXPECT_TRUE(guide->isVisible());
    }
    EXPECT_TRUE(projects.waiting().empty());
}

TEST_F(Guide, WithoutACarriedSampleNothingIsCheckedAndNothingCanGoOn) {
    SampleProject::setResources(root() / "nothing");
    open();
    EXPECT_TRUE(shown("noSample"));
    EXPECT_FALSE(find<QPushButton>("guideExploreSample")->isEnabled());
    EXPECT_FALSE(guide->primary()->isEnabled());
    // A check started by mistake would have made its call by the time the workers are done, so the
    // zero below means something.
    WorkPools::waitForDone();
    EXPECT_EQ(mac->calls(selectLine), 0);
    for (int step = 1; step <= 4; ++step) EXPECT_EQ(badge(step), QString::number(step));
}

TEST_F(Guide, CaptureOneScreenInstallsTheSampleAndAsksForItsFirstCapture) {
    open();
    ASSERT_TRUE(checked());
    // The key goes to the window and not to a button, which shows that Return triggers the primary
    // action.
    QTest::keyClick(guide.get(), Qt::Key_Return);
    EXPECT_FALSE(guide->sampleError());
    EXPECT_TRUE(fs::exists(SampleProject::installed() / "project.json"));
    ASSERT_EQ(projects.waiting().size(), 1u);
    EXPECT_EQ(projects.waiting().front(), ProjectFolder::canonical(SampleProject::installed()));
    // The first capture is asked for separately from opening the project, and is found here by the
    // installed path.
    EXPECT_TRUE(projects.takeSampleRun(SampleProject::installed()));
}

}  // namespace
}  // namespace veltrix::ui::testing
