// Results that the command line writes while the controller watches: the
// built veltrix runs one frame of a copy of the sample on the stand-in
// simulator, and the manifest watcher's call reloads the controller.

#include "VeltrixUI/RunControl/ManifestWatcher.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/support/RequireBuilt.h"

#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::testing {
namespace {

TEST(RunControllerReloadStandIn, ACommandLineRunReachesTheCellsASecondAfterItEnds) {
    const std::string veltrix = buildPath("/bin/veltrix");
    VELTRIX_REQUIRE_BUILT(runtests::standInsBuilt() && std::filesystem::exists(veltrix),
                          "build veltrix, the stand-ins and Mossgate first");
    runtests::SampleCopy sample;
    const ProjectBundle bundle = sample.bundle();
    std::vector<Cell> today;
    for (const Cell& cell : bundle.project.cells("app-store", {}))
        if (cell.frame.name == "today") today.push_back(cell);
    ASSERT_EQ(today.size(), 4u);

    ui::SimulatorClaims claims{ui::SimulatorClaims::Listing{}};
    ui::RunController controller(claims);
    int reloads = 0;
    ui::ManifestWatcher watcher(sample.manifestFile(), [&] {
        ++reloads;
        controller.load("app-store", bundle, PendingRenames{});
    });
    // A new watcher calls once: nothing on disk yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 5000));
    for (const Cell& cell : today) EXPECT_FALSE(controller.box(cell.id()).state().record) << cell.id();

    QProcess run;
    run.start(QString::fromStdString(veltrix),
              {"run", "-p", QString::fromStdString(sample.folder().string()), "--frame", "today"});
    ASSERT_TRUE(run.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 300'000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    const auto landed = [&] {
        for (const Cell& cell : today) {
            const ui::CellState& state = controller.box(cell.id()).state();
            if (!state.record || state.status() != ui::CellState::Status::captured) return false;
        }
        return true;
    };
    EXPECT_TRUE(QTest::qWaitFor(landed, 3000));
    EXPECT_EQ(controller.standing().counts.captured, 4);
    EXPECT_GE(controller.recordsRevision(), 1);
    EXPECT_EQ(controller.cells().size(), 4u);
}

}  // namespace
}  // namespace veltrix::testing
