// A run from the window whose pictures cannot be written, on the stand-in
// simulator over a copy of the sample trimmed to one cell: the earlier
// capture stays, and the run says it wrote nothing instead of offering a reward.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/ProjectWindow/Views/RunControls.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "tests/VeltrixUI/ProjectWindow/StandInWindows.h"
#include "tests/support/FileSizeLimit.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

namespace veltrix::ui {
namespace {

// The engine's own files stop at 16 KB, as on a disk that has filled up, while
// the simulator's tools (its screenshots among them) write as they would.
class FullDiskForTheEngine final : public ProcessRunner {
public:
    using ProcessRunner::run;
    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      const Environment& environment, const Cancellation& cancellation) override {
        std::lock_guard lock(mutex_);
        full_.reset();
        ProcessResult result = tools_.run(executable, arguments, environment, cancellation);
        if (!lifted_) full_.emplace(16'000);
        return result;
    }
    // Files grow again, whatever the engine still does.
    void lift() {
        std::lock_guard lock(mutex_);
        lifted_ = true;
        full_.reset();
    }

private:
    std::mutex mutex_;
    bool lifted_ = false;
    SystemProcessRunner tools_;
    std::optional<veltrix::testing::FileSizeLimit> full_;
};

class UnwrittenRunWindow : public testing::StandInWindows {
protected:
    void SetUp() override {
        start([](QJsonObject& project) {
            QJsonObject sets = project["sets"].toObject();
            QJsonObject set = sets["app-store"].toObject();
            set["frames"] = QJsonArray{set["frames"].toArray().first()};
            set["devices"] = QJsonArray{"iphone-6.9"};
            set["appearances"] = QJsonArray{"light"};
            sets["app-store"] = set;
            project["sets"] = sets;
        });
    }
    void TearDown() override {
        if (full) full->lift();
        StandInWindows::TearDown();
    }
    // Ctrl+R, as the user presses it once Run All is on offer, and the run's end.
    static void runFromTheKeyboard(ProjectWindow& window) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QAction* run = testing::menuItem(window, "Run All");
                return run && run->isEnabled();
            },
            30'000));
        QTest::keyClick(&window, Qt::Key_R, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.store().isAnyRunActive(); }, 10'000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.store().isAnyRunActive(); }, 120'000));
    }

    std::shared_ptr<FullDiskForTheEngine> full;
};

TEST_F(UnwrittenRunWindow, ARunThatWroteNoPictureSaysSoWithoutARewardAndKeepsTheEarlierCapture) {
    ProjectWindow& window = openSample();
    RunController& run = window.store().runController("app-store");
    auto* pill = window.findChild<RunPillView*>("runPill");
    ASSERT_TRUE(pill);
    const std::string cell =
        "app-store/en-US/iphone-6.9/light/" + window.store().project()->sets.at("app-store").frames.front().name;

    // Each run's ending is told once its post-run check settles, which is when a reward would show.
    QSignalSpy told(&run, &RunController::endingTold);
    runFromTheKeyboard(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.count() == 1; }, 30'000));
    const std::optional<CellRecord> earlier = run.box(cell).state().record;
    ASSERT_TRUE(earlier && earlier->status == CellRecord::Status::captured);
    run.dismissReward();

    full = std::make_shared<FullDiskForTheEngine>();
    window.store().makeRunner = [tools = full](const ProjectBundle& bundle, RunController::Sink sink) {
        CaptureRunner runner = RunController::defaultRunner(bundle, std::move(sink));
        runner.simctl = Simctl(tools);
        return runner;
    };
    runFromTheKeyboard(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.count() == 2; }, 30'000));
    full->lift();

    const QString said = "0 of 1 captured this run \u00B7 1 couldn't be written";
    EXPECT_TRUE(QTest::qWaitFor([&] { return pill->spokenText() == said; })) << pill->spokenText().toStdString();
    ASSERT_TRUE(run.ending());
    EXPECT_FALSE(std::holds_alternative<RunEnding::AllGreen>(run.ending()->outcome));
    EXPECT_FALSE(run.reward());
    const auto* banner = window.findChild<QWidget*>("rewardBanner");
    EXPECT_TRUE(!banner || !banner->isVisible());
    // The cell is back on its earlier capture, no longer in progress.
    const CellState& state = run.box(cell).state();
    EXPECT_EQ(state.record, earlier);
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.result, CellState::Status::captured);
}

}  // namespace
}  // namespace veltrix::ui
