// The capture setup guide's model: what its steps read from a report, and
// checks on a scripted Mac where only the newest one lands.

#include "VeltrixUI/Setup/CaptureSetupModel.h"
#include "VeltrixUI/Support/WorkPools.h"
#include "tests/VeltrixUI/Setup/ScriptedMac.h"
#include "tests/VeltrixUI/Setup/SetupFixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace veltrix::ui::testing {
namespace {

using R = SetupCheck::Result;

// Tests the setup guide's model at two levels. Hand-built reports go straight to its static
// readers, which turn a list of checks into one result for a step. The fixture's tests run whole
// checks instead: check() hands the work to a pool, the scripted Mac answers the tool calls, and
// the report lands through the event loop, so a test waits before reading it. Holding a command
// line settles which of two overlapping checks ends first.
SetupCheck xcode(R result) { return checkOf(SetupCheck::Xcode{"/Applications/Xcode.app", "Xcode 16.2"}, result); }
SetupCheck runtime(R result) { return checkOf(SetupCheck::Runtime{"iOS 18.2"}, result, {"iphone-6.9"}); }
SetupCheck licence(R result) { return checkOf(SetupCheck::Licence{}, result); }
SetupCheck inspection() { return checkOf(SetupCheck::InspectionFailed{"list simulators", "denied"}, R::failed); }
SetupCheck simulator(R result, std::string device = "iphone-6.9") {
    return checkOf(SetupCheck::Simulator{device, "iPhone", 1}, result, {device});
}
SetupCheck app(R result) {
    return checkOf(SetupCheck::App{"iphone-6.9", "iPhone", "Mossgate"}, result, {"iphone-6.9"});
}

TEST(CaptureSetupSteps, ComponentsAndSimulatorResultsFollowTheRules) {
    struct Case {
        std::vector<SetupCheck> checks;
        R components;
        R simulator;
    };
    // Components are judged only beside a passed Xcode: case 1 stays notChecked although its
    // runtime failed, while case 3 fails on the inspection although its runtime passed. An
    // unchecked licence does no harm (case 5), a failed one does (case 6). The simulator step is
    // never failed here: one failed slot out of two (case 7) or an unchecked app (case 9) gives
    // notChecked.
    const std::vector<Case> cases{
        {{}, R::notChecked, R::notChecked},
        {{xcode(R::failed), runtime(R::failed)}, R::notChecked, R::notChecked},
        {{inspection()}, R::notChecked, R::notChecked},
        {{xcode(R::passed), inspection(), runtime(R::passed)}, R::failed, R::notChecked},
        {{xcode(R::passed)}, R::notChecked, R::notChecked},
        {{xcode(R::passed), runtime(R::passed), licence(R::notChecked)}, R::passed, R::notChecked},
        {{xcode(R::passed), runtime(R::passed), licence(R::failed)}, R::failed, R::notChecked},
        {{xcode(R::passed), runtime(R::passed), simulator(R::passed), simulator(R::failed, "ipad-13")},
         R::passed,
         R::notChecked},
        {{xcode(R::passed), runtime(R::passed), simulator(R::passed), app(R::passed)}, R::passed, R::passed},
        {{xcode(R::passed), runtime(R::passed), simulator(R::passed), app(R::notChecked)}, R::passed, R::notChecked},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SetupReport report{cases[i].checks};
        EXPECT_EQ(CaptureSetupModel::componentsResult(report), cases[i].components) << "case " << i;
        EXPECT_EQ(CaptureSetupModel::simulatorResult(report), cases[i].simulator) << "case " << i;
    }
    // Xcode sits second here, so it has to be found by kind. The components keep the report's
    // order and leave out both Xcode and the failed inspection, which has its own reader.
    const SetupReport mixed{{runtime(R::passed), xcode(R::passed), licence(R::failed), inspection()}};
    EXPECT_EQ(CaptureSetupModel::xcode(mixed), xcode(R::passed));
    EXPECT_EQ(CaptureSetupModel::components(mixed), (std::vector<SetupCheck>{runtime(R::passed), licence(R::failed)}));
    EXPECT_EQ(CaptureSetupModel::inspectionFailures(mixed), std::vector<SetupCheck>{inspection()});
    EXPECT_FALSE(CaptureSetupModel::xcode(SetupReport{{runtime(R::passed)}}));
}

class CaptureSetupChecks : public ::testing::Test {
protected:
    ~CaptureSetupChecks() override { settle(); }
    SetupChecker checker() { return SetupChecker(Simctl(mac), SimulatorApps{folder() / "Devices"}, {}); }
    std::filesystem::path folder() const { return dir.path().toStdString(); }
    bool ended(CaptureSetupModel& model) {
        return QTest::qWaitFor([&] { return !model.isChecking(); }, waitLimit);
    }
    // Lets every check still going end, and what it sends back land.
    void settle() {
        // The release has to come first: a call held by holdCall ignores cancellation, so waiting
        // for the pool before letting it go would never return. Events come last, since a check
        // that has just ended may have left its result queued for this thread.
        mac->release();
        WorkPools::waitForDone();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    // Declared after dir because folder() reads it while this member is being initialised.
    std::shared_ptr<ScriptedMac> mac = std::make_shared<ScriptedMac>(folder() / "Devices");
};

TEST_F(CaptureSetupChecks, TheCellsAreTheGivenOnesElseTheSamplesFirstCapture) {
    CaptureSetupModel nothing(std::nullopt, std::nullopt, checker());
    EXPECT_TRUE(nothing.cells().empty());
    nothing.check();
    EXPECT_FALSE(nothing.isChecking());
    settle();
    EXPECT_EQ(mac->calls(selectLine), 0);
    EXPECT_TRUE(nothing.report().checks.empty());

    CaptureSetupModel sample(sampleLike(), std::nullopt, checker());
    ASSERT_EQ(sample.cells().size(), 1u);
    EXPECT_EQ(sample.cells().front().id(), "app-store/en-US/iphone-6.9/light/today");

    // Renaming the frame leaves the sample without its "today" capture. The check still runs and
    // fills a report, but with no cell to capture the guide can't go on.
    Project other = sampleLike();
    other.sets["app-store"].frames.front().name = "home";
    CaptureSetupModel withoutToday(other, std::nullopt, checker());
    EXPECT_TRUE(withoutToday.cells().empty());
    withoutToday.check();
    ASSERT_TRUE(ended(withoutToday));
    EXPECT_FALSE(withoutToday.report().checks.empty());
    EXPECT_FALSE(withoutToday.canContinue());

    // An empty list counts as given, so it does not fall back to the sample's capture as nullopt
    // does.
    CaptureSetupModel continuedEmpty(sampleLike(), std::vector<Cell>{}, checker());
    EXPECT_TRUE(continuedEmpty.cells().empty());
}

TEST_F(CaptureSetupChecks, AReadyXcodeLetsTheGuideGoOnWhateverTheSimulator) {
    CaptureSetupModel model(sampleLike(), std::nullopt, checker());
    QSignalSpy checking(&model, &CaptureSetupModel::isCheckingChanged);
    model.check();
    EXPECT_TRUE(model.isChecking());
    EXPECT_FALSE(model.canContinue());
    ASSERT_TRUE(ended(model));
    EXPECT_EQ(checking.count(), 2);
    EXPECT_EQ(model.simulatorResult(), R::notChecked);  // Mossgate is not installed
    EXPECT_TRUE(model.canContinue());

    // The same report again tells the report's observers nothing.
    QSignalSpy report(&model, &CaptureSetupModel::reportChanged);
    model.check();
    ASSERT_TRUE(ended(model));
    EXPECT_EQ(report.count(), 0);
    EXPECT_EQ(checking.count(), 4);
}

TEST_F(CaptureSetupChecks, ACheckSupersededBeforeItEndsIsDroppedAndLeavesCheckingToTheNewest) {
    CaptureSetupModel model(sampleLike(), std::nullopt, checker());
    QSignalSpy report(&model, &CaptureSetupModel::reportChanged);
    mac->hold(selectLine);
    model.check();  // A
    ASSERT_TRUE(mac->waitForCalls(selectLine, 1));
    model.check();  // B: A's tool call sees its cancellation and A ends first
    ASSERT_TRUE(mac->waitForCalls(selectLine, 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.isChecking());
    EXPECT_EQ(report.count(), 0);

    // B is still held, and the script looks up its answer only after the hold, so B reads this new
    // path and its Xcode check fails. That failure marks the one report as B's.
    mac->set(selectLine, 0, "/Library/Developer/CommandLineTools\n");
    mac->release();
    ASSERT_TRUE(ended(model));
    settle();
    EXPECT_EQ(report.count(), 1);
    EXPECT_EQ(model.xcode()->result, R::failed);
}

TEST_F(CaptureSetupChecks, AnOlderCheckEndingAfterTheNewestChangesNothing) {
    CaptureSetupModel model(sampleLike(), std::nullopt, checker());
    // Only call 1 is held, and cancelling does not free it. A therefore stays inside its tool call
    // while B, as call 2, runs to the end.
    mac->holdCall(selectLine, 1);
    model.check();  // A
    ASSERT_TRUE(mac->waitForCalls(selectLine, 1));
    model.check();  // B
    ASSERT_TRUE(ended(model));
    const SetupReport newest = model.report();
    ASSERT_FALSE(newest.checks.empty());
    QSignalSpy report(&model, &CaptureSetupModel::reportChanged);
    QSignalSpy checking(&model, &CaptureSetupModel::isCheckingChanged);
    settle();
    EXPECT_EQ(report.count(), 0);
    EXPECT_EQ(checking.count(), 0);
    EXPECT_FALSE(model.isChecking());
    EXPECT_EQ(model.report(), newest);
}

TEST_F(CaptureSetupChecks, AnInterruptedCheckKeepsTheReportAndEndsChecking) {
    CaptureSetupModel model(sampleLike(), std::nullopt, checker());
    model.check();
    ASSERT_TRUE(ended(model));
    const SetupReport before = model.report();
    // A result from this check would change the report, so finding the old one unchanged shows
    // that nothing landed.
    mac->set(selectLine, 2);
    mac->hold(selectLine);
    // Call counts add up over the whole test, hence the wait for one more than before. The line is
    // not released before the check ends: the interrupt alone ends it.
    const int calls = mac->calls(selectLine);
    model.check();
    ASSERT_TRUE(mac->waitForCalls(selectLine, calls + 1));
    model.interrupt();
    ASSERT_TRUE(ended(model));
    EXPECT_EQ(model.report(), before);
}

}  // namespace
}  // namespace veltrix::ui::testing
