// The toolbar's run controls in a project window, offscreen: Run through the
// setup check to Stop, the stopping run, the popover, and a window that
// cannot open its project showing no toolbar items.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectToolBar.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/ProjectWindow/Views/RunControls.h"
#include "VeltrixUI/ProjectWindow/Views/RunLogPane.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "tests/VeltrixUI/ProjectWindow/FolderWindow.h"
#include "tests/VeltrixUI/ProjectWindow/StandInWindows.h"
#include "tests/support/WindowRoles.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace veltrix::ui {
namespace {

// The engine's tools as a run meets them: every call waits until the run is
// stopped, and then, as a step under way does, until the test lets it end.
class WaitsForStop final : public ProcessRunner {
public:
    using ProcessRunner::run;
    // Blocks its thread twice: until the run's cancellation is requested, then until endStep has
    // been called. It ends by throwing Cancelled, so no tool call returns a result and no capture
    // completes.
    ProcessResult run(const std::string&, const std::vector<std::string>&, const Environment&,
                      const Cancellation& cancellation) override {
        // Both waits release this lock while they block, which is what lets endStep take the same
        // mutex from the test's thread.
        std::unique_lock lock(mutex_);
        // Nothing notifies this variable. It exists for its wait overload that takes a stop token,
        // which std::condition_variable lacks.
        std::condition_variable_any wake;
        std::stop_token token = cancellation.token();
        // The predicate stays false, so a stop request is the one thing that ends this wait; a
        // spurious wakeup goes back to waiting.
        wake.wait(lock, token, [] { return false; });
        // A latch rather than a signal: once stepEnds_ is true this wait passes at once, even if
        // endStep ran before the call got here.
        ended_.wait(lock, [&] { return stepEnds_; });
        throw Cancelled();
    }
    // The flag changes under the mutex, so a call between testing it and going to sleep can't miss
    // the notification. Calling it a second time does no harm, which TearDown relies on after a
    // test that has already ended its step.
    void endStep() {
        std::lock_guard lock(mutex_);
        stepEnds_ = true;
        ended_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool stepEnds_ = false;
};

// A pill without a line gives a null string, so comparing it with a real text fails instead of
// reading a line that isn't there.
QString pillText(const RunPillView& pill) { return pill.line() ? pill.spokenText() : QString(); }

// A window over a copy of the sample on the stand-in simulator, its setup
// check the real one, its runs' engine scripted.
class RunControlsOnStandIn : public testing::StandInWindows {
protected:
    // Cuts the sample's app-store set to one device, opens it, and swaps in the scripted engine
    // before a test can press Run.
    void SetUp() override {
        start([](QJsonObject& project) {
            // toObject returns copies, so each change has to be stored back from the inside out:
            // the set into sets, then sets into the project. Leaving out either step would lose
            // the device list.
            QJsonObject sets = project["sets"].toObject();
            QJsonObject set = sets["app-store"].toObject();
            set["devices"] = QJsonArray{"iphone-6.9"};
            sets["app-store"] = set;
            project["sets"] = sets;
        });
        // A skip or fatal failure inside start leaves that function but not this one. Returning
        // here keeps window null, which TearDown allows for.
        if (IsSkipped() || HasFailure()) return;
        window = &openSample();
        // The factory captures the shared pointer by value, so the scripted tools live as long as
        // the factory or a runner made from it may need them. Lines the runner reports go to the
        // sink as log updates stamped with the time they arrive.
        window->store().makeRunner = [tools = tools](const ProjectBundle& bundle, RunController::Sink sink) {
            CaptureRunner runner(bundle, Simctl(tools), nullptr, [sink](const std::string& line) {
                sink(RunUpdate::log(line, QDateTime::currentDateTimeUtc()));
            });
            runner.keepsMacAwake = false;
            return runner;
        };
        // run() and the pill's expected texts are about app-store, so the window has to have
        // opened on that set.
        ASSERT_EQ(testing::roles(*window).route(), ContentRoute::set("app-store"));
        pill = window->findChild<RunPillView*>("runPill");
        button = window->findChild<RunButtonView*>("runButton");
        // The tests use both pointers unchecked; a fatal failure here keeps the test body from
        // running with a null one.
        ASSERT_TRUE(pill && button);
    }
    // The order matters: the latch opens first, because a stopped run would otherwise sit in its
    // second wait and still be active when the ten seconds are over. The runs then end while the
    // window and its store still exist, before the base class tears down.
    void TearDown() override {
        tools->endStep();
        if (window) {
            window->store().stopAllRuns();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->store().isAnyRunActive(); }, 10000));
        }
        StandInWindows::TearDown();
    }
    RunController& run() { return window->store().runController("app-store"); }
    // Turns the event loop until the pill speaks exactly this text, for up to 20 seconds, and
    // returns false on timeout.
    bool shows(const QString& text) {
        return QTest::qWaitFor([&] { return pillText(*pill) == text; }, 20000);
    }

    std::shared_ptr<WaitsForStop> tools = std::make_shared<WaitsForStop>();
    // A QPointer turns null if the window is destroyed, so TearDown's check holds then as well as
    // after an early return from SetUp.
    QPointer<ProjectWindow> window;
    // The pill and button are found inside the window, so these raw pointers are good only while
    // it lives.
    RunPillView* pill = nullptr;
    RunButtonView* button = nullptr;
};

TEST_F(RunControlsOnStandIn, RunChecksTheSetupThenRunsUntilStopAndStoppingDisablesBothStops) {
    EXPECT_EQ(pillText(*pill), "Not captured yet");
    EXPECT_TRUE(pill->line()->indicator.kind == RunPill::Indicator::Kind::none);
    ASSERT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Run");

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(shows("Checking setup\u2026"));
    EXPECT_EQ(pill->line()->indicator.kind, RunPill::Indicator::Kind::spinner);
    // During the check the button keeps its Run title and is merely disabled; Stop appears once
    // the run itself is under way.
    EXPECT_EQ(button->text(), "Run");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), "");  // the check is the set's own

    // The check passes on the stand-in; the scripted engine then waits for the stop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == "Stop" && button->isEnabled(); }, 60000));
    EXPECT_TRUE(run().isRunning());

    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(pill->popover());
    // isVisibleTo asks whether the button would show with its popover, so the answer doesn't hang
    // on the popover's own visibility.
    auto* popoverStop = pill->popover()->findChild<QPushButton*>("runPopoverStop");
    ASSERT_TRUE(popoverStop && popoverStop->isVisibleTo(pill->popover()));
    EXPECT_TRUE(popoverStop->isEnabled());

    // Stop: the run finishes the step under way, and both Stops wait, disabled.
    QTest::mouseClick(popoverStop, Qt::LeftButton);
    ASSERT_TRUE(shows("Stopping after this step\u2026"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button->isEnabled() && !popoverStop->isEnabled(); }));
    EXPECT_EQ(button->text(), "Stop");
    // The engine is still held at its second wait, so the run has to count as running although
    // Stop was pressed.
    EXPECT_TRUE(run().isRunning());

    // Lets the held call throw Cancelled, which is what takes the run from stopping to stopped.
    tools->endStep();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run().isRunning(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == "Run" && button->isEnabled(); }));
    // Zero, because the tool calls throw instead of returning. The total is left out of the
    // comparison, so the test doesn't depend on how many captures the set has.
    EXPECT_TRUE(pillText(*pill).startsWith("Stopped \u00B7 0 of "));
}

TEST_F(RunControlsOnStandIn, TheRunButtonsStopStopsTheRun) {
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == "Stop" && button->isEnabled(); }, 60000));
    QTest::mouseClick(button, Qt::LeftButton);
    // Read straight after the click with no event loop turn between, so the phase has to change
    // within the click itself. It can't have moved on to Stopped, as the latch is still closed.
    EXPECT_TRUE(run().phase().is<RunPhase::Stopping>());
    tools->endStep();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run().isRunning(); }, 20000));
    EXPECT_TRUE(run().phase().is<RunPhase::Stopped>());
}

// A window of a test's own folder, no simulator needed.
class RunControlsInWindow : public testing::FolderWindow {};

TEST_F(RunControlsInWindow, ThePopoversShowLogOpensTheRunLogPane) {
    ProjectWindow& shown = make();
    testing::roles(shown).setRoute(ContentRoute::set("a"));
    auto* pill = shown.findChild<RunPillView*>("runPill");
    // The pill's size is meaningful once it is shown with a line, so the width and height checks
    // come after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill->isVisible() && pill->line(); }));
    EXPECT_GE(pill->width(), RunPillView::narrowest);
    EXPECT_LE(pill->width(), RunPillView::widest);
    EXPECT_GE(pill->height(), RunPillView::lowest);
    QTest::mouseClick(pill, Qt::LeftButton);
    ASSERT_TRUE(pill->popover());
    EXPECT_EQ(pill->popover()->width(), RunPopoverView::preferredWidth);
    EXPECT_TRUE(pill->popover()->findChild<QLabel*>("runPopoverNote")->isVisibleTo(pill->popover()));
    // No run has started in this window, so the popover has its note and nothing to stop.
    EXPECT_FALSE(pill->popover()->findChild<QPushButton*>("runPopoverStop")->isVisibleTo(pill->popover()));
    auto* showLog = pill->popover()->findChild<QPushButton*>("runPopoverLog");
    EXPECT_EQ(showLog->text(), "Show Log");
    QTest::mouseClick(showLog, Qt::LeftButton);
    EXPECT_TRUE(testing::roles(shown).runLogShown());
    // Looked up once, before the wait, so the pane has to be a child of the window by now; the
    // wait is for it to become visible.
    auto* pane = shown.findChild<RunLogPane*>("runLogPane");
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane && pane->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return showLog->text() == "Hide Log"; }));

    // A flow no recording is on shows no pill.
    testing::roles(shown).setRoute(ContentRoute::flow("main"));
    // The lookup result is used unchecked: on this route the pill has to stay in the window,
    // hidden rather than removed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.findChild<RunPillView*>("runPill")->isVisible(); }));
}

TEST_F(RunControlsInWindow, ACantOpenScreenHasNoToolbarItemsUntilTryAgainLoads) {
    // The object breaks off after a key, so it can't be parsed. It is written before make, so that
    // the window's first load meets it.
    writeFile("project.json", "{ \"sets\": ");
    ProjectWindow& shown = make();
    ASSERT_TRUE(shown.loadError()->isVisible());
    EXPECT_TRUE(shown.toolbar()->items().empty());
    EXPECT_FALSE(shown.toolbar()->isVisible());
    // The valid project is on disk before the click, so the reload behind the button has something
    // to open.
    write(testing::sampleProject());
    QTest::mouseClick(shown.loadError()->findChild<QPushButton*>("emptyStateAction"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.toolbar()->isVisible(); }));
    EXPECT_FALSE(shown.toolbar()->items().empty());
    EXPECT_TRUE(shown.findChild<RunPillView*>("runPill"));
}

}  // namespace
}  // namespace veltrix::ui
