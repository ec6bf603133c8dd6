// The project window as the application makes it, on the stand-in simulator,
// over a copy of the sample trimmed to one capture, while another Veltrix
// process or window has its set or its simulator (here the test itself,
// through the engine's own locks and the windows' claims), and after its
// folder was moved away.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/SetClaim.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Simulator/SimulatorLock.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectWindow/RunPill.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/ProjectWindow/Views/RunControls.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "tests/VeltrixUI/ProjectWindow/StandInWindows.h"
#include "tests/support/WindowRoles.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>

#include <unistd.h>

namespace veltrix::ui::testing {
namespace {

namespace fs = std::filesystem;

constexpr int engineLimit = 120'000;  // ms
const std::string slotKey = "iphone-6.9";

// The today frame on the iPhone in light, and a capture state the editor shows.
void oneCapture(QJsonObject& project) {
    QJsonObject sets = project["sets"].toObject();
    QJsonObject set = sets["app-store"].toObject();
    QJsonArray frames = set["frames"].toArray();
    while (frames.size() > 1) frames.removeLast();
    set["frames"] = frames;
    set["devices"] = QJsonArray{QString::fromStdString(slotKey)};
    set["appearances"] = QJsonArray{"light"};
    sets["app-store"] = set;
    project["sets"] = sets;
    project["states"] = QJsonObject{{"seeded", QJsonObject{{"path", "states/seeded"}}}};
}

class HeldElsewhereWindow : public StandInWindows {
protected:
    void SetUp() override { start(oneCapture); }

    // The set captured once, as a run in Terminal would have left it.
    void captureOnce() {
        CaptureRunner runner(world->sample.bundle(), Simctl(std::make_shared<SystemProcessRunner>()), nullptr,
                             [](const std::string&) {});
        runner.keepsMacAwake = false;
        ASSERT_TRUE(runner.run("app-store", {}).succeeded());
    }
    ProjectWindow& openIdle() {
        ProjectWindow& window = openSample();
        window.store().runController("app-store").checkWait = std::chrono::milliseconds(0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return button(window)->isEnabled(); }, 10'000));
        return window;
    }
    static RunButtonView* button(ProjectWindow& window) { return window.findChild<RunButtonView*>("runButton"); }
    static RunPillView* pill(ProjectWindow& window) { return window.findChild<RunPillView*>("runPill"); }
    fs::path output() const { return world->sample.bundle().outputRoot(); }
    SimulatorDevice phone() const {
        return world->sample.simctl.resolve(world->sample.bundle().project.devices.at(slotKey), slotKey);
    }
    std::string inUse() const {
        return phone().name + " is in use by another Veltrix command (process " + std::to_string(::getpid()) +
               "); try again when it's finished.";
    }
    // The inspector's Capture Again of the set's one capture, picked in the grid as a click picks it.
    static QPushButton* captureAgain(ProjectWindow& window) {
        auto* grid = window.findChild<CaptureGridView*>();
        const Cell cell = roles(window).cells().front();
        const auto path = grid ? grid->coordinator().path(cell.id()) : std::nullopt;
        if (!path) return nullptr;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(*path).center());
        QPushButton* found = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            if (QWidget* inspector = window.findChild<QWidget*>("captureInspector"))
                found = inspector->findChild<QPushButton*>("primaryAction");
            return found != nullptr;
        });
        return shown ? found : nullptr;
    }
};

// Run, Run All, Ctrl+R and Capture Again wait while another process runs the
// set, and say why; they come back when it lets go.
TEST_F(HeldElsewhereWindow, ARunOfTheSetElsewhereHoldsEveryRunBackAndSaysWhy) {
    captureOnce();
    const std::vector<CellRecord> captured = world->sample.manifest().cells;
    ProjectWindow& window = openIdle();
    const QString why =
        "app-store is being captured, by a run in Terminal or another window; try again when it's finished.";

    std::optional<SetClaim> claim = SetClaim::take("app-store", output());
    std::optional<RunLease> lease = RunLease::take("app-store", output());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button(window)->isEnabled(); }));
    EXPECT_EQ(button(window)->toolTip(), why);
    QAction* runAll = menuItem(window, "Run All");
    ASSERT_TRUE(runAll);
    EXPECT_FALSE(runAll->isEnabled());
    QPushButton* again = captureAgain(window);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isEnabled());
    EXPECT_EQ(again->toolTip(), why);
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_FALSE(window.store().isAnyRunActive());
    EXPECT_EQ(world->sample.manifest().cells, captured);

    lease.reset();
    claim.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button(window)->isEnabled(); }));
    EXPECT_EQ(button(window)->toolTip(), "");
    EXPECT_TRUE(menuItem(window, "Run All")->isEnabled());
}

// Run while another process has the set's simulator: its capture stays as it
// was, and the banner and the pill name that process.
TEST_F(HeldElsewhereWindow, ASimulatorHeldElsewhereLeavesTheCaptureAndTheWindowNamesTheHolder) {
    captureOnce();
    const std::vector<CellRecord> captured = world->sample.manifest().cells;
    ProjectWindow& window = openIdle();
    RunController& run = window.store().runController("app-store");
    const SimulatorLock other = SimulatorLock::take(phone());

    QTest::mouseClick(button(window), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isRunning(); }, engineLimit));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isRunning(); }, engineLimit));

    EXPECT_EQ(world->sample.manifest().cells, captured);
    EXPECT_EQ(run.box(captured.front().id).state().status(), CellState::Status::captured);
    const QString busy = QString::fromStdString(inUse());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill(window)->spokenText() == busy; }))
        << pill(window)->spokenText().toStdString() << " / "
        << RunPill::summary(roles(window), roles(window), filesOf(window.store()))->text << " / "
        << run.runError().value_or("none") << " / " << int(run.runProblem()) << " / "
        << run.runLog().plainLines().size() << " "
        << (run.runLog().plainLines().empty() ? std::string() : run.runLog().plainLines().front());
    QWidget* banner = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (banner = window.findChild<QWidget*>("banner-run-error")) != nullptr; }));
    QWidget* detail = banner->findChild<QWidget*>("bannerDetail");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->toolTip(), wrappingToolTip(busy));
}

// A run that could not start (here a simulator it needs is another window's
// run's) left every earlier capture as it was: the pill says why, never that
// all were captured just now.
TEST_F(HeldElsewhereWindow, ARunThatDidNotStartNeverShowsSuccess) {
    captureOnce();
    ProjectWindow& window = openIdle();
    RunController& run = window.store().runController("app-store");
    // Held as a run of another window holds it, for the rest of the test.
    ASSERT_FALSE(world->claims.claim({world->sample.bundle().project.devices.at(slotKey)}, "shop is running"));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QAction* runAll = menuItem(window, "Run All");
        return runAll && runAll->isEnabled();
    }));

    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isRunning() && run.runError(); }, engineLimit));
    EXPECT_EQ(*run.runError(), "A simulator this needs is in use: shop is running.");
    EXPECT_EQ(run.runProblem(), RunProblem::didNotStart);
    EXPECT_EQ(run.box(world->sample.manifest().cells.front().id).state().status(), CellState::Status::captured);
    const QString said = QString::fromStdString(*run.runError());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill(window)->spokenText() == said; }))
        << pill(window)->spokenText().toStdString() << " / " << said.toStdString();
    EXPECT_FALSE(pill(window)->spokenText().contains("captured"));
    QWidget* banner = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (banner = window.findChild<QWidget*>("banner-run-error")) != nullptr; }));
}

// Moved away, the project is never written into: Run waits and says why, the
// pill does not stand for results it cannot read, and no folder reappears at
// the old path. Moved back, all is as before.
TEST_F(HeldElsewhereWindow, AFolderMovedAwayIsNeverWrittenIntoAndItsResultsReadUnknown) {
    ProjectWindow& window = openIdle();
    const fs::path folder = world->sample.folder();
    const fs::path moved = folder.parent_path() / "moved";
    const QString before = pill(window)->spokenText();

    fs::rename(folder, moved);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.store().folderGone(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return pill(window)->spokenText() == "Results unknown \u00B7 the project folder is missing";
    })) << pill(window)->spokenText().toStdString();
    const std::string refused =
        "The project folder " + folder.string() + " was moved or deleted, so nothing is written into it.";
    EXPECT_FALSE(button(window)->isEnabled());
    EXPECT_EQ(button(window)->toolTip().toStdString(), refused);
    QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
    window.store().beginRun("app-store", roles(window).cells());
    roles(window).states().save("seeded", window.store(), window.store());
    EXPECT_EQ(roles(window).states().message(), refused);
    EXPECT_FALSE(window.store().isAnyRunActive());
    EXPECT_FALSE(fs::exists(folder));

    fs::rename(moved, folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.store().folderGone() && button(window)->isEnabled(); }));
    EXPECT_EQ(pill(window)->spokenText(), before);
}

// Another process has the simulator: restoring a capture state and recording
// a flow each refuse in that process's sentence, and touch nothing.
TEST_F(HeldElsewhereWindow, StatesAndRecordingsRefuseASimulatorHeldElsewhere) {
    ProjectWindow& window = openIdle();
    StatesModel& states = roles(window).states();
    roles(window).setRoute(ContentRoute::state("seeded"));
    states.setDevice(slotKey);
    states.save("seeded", window.store(), window.store());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !states.working(); }, engineLimit));
    ASSERT_EQ(states.message(), "Saved seeded from " + phone().name + ".");
    const fs::path saved = world->sample.folder() / "states/seeded/state.json";
    const auto savedAt = fs::last_write_time(saved);

    const SimulatorLock other = SimulatorLock::take(phone());
    QPushButton* restore = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (restore = window.findChild<QPushButton*>("stateRestore")) != nullptr; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return restore->isEnabled(); }));
    QTest::mouseClick(restore, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !states.working(); }, engineLimit));
    EXPECT_EQ(states.message(), inUse());
    states.save("seeded", window.store(), window.store());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !states.working(); }, engineLimit));
    EXPECT_EQ(states.message(), inUse());
    EXPECT_EQ(fs::last_write_time(saved), savedAt);

    roles(window).setRoute(ContentRoute::flow("today"));
    QAction* record = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (record = menuItem(window, "Record Flow")) && record->isEnabled(); }));
    record->trigger();
    const auto failed = [&] {
        const auto& recorder = window.store().recorder();
        return recorder && recorder->phase() == RecorderModel::Phase{RecorderModel::Phase::Failed{inUse()}};
    };
    ASSERT_TRUE(QTest::qWaitFor(failed, engineLimit))
        << (window.store().recorder() ? window.store().recorder()->status() : std::string("no recording"));
    EXPECT_FALSE(window.store().recorder()->screen());
}

}  // namespace
}  // namespace veltrix::ui::testing
