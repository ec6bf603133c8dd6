// The set screen in the project window as the application makes it, over a
// never-run copy of the sample on the stand-in simulator, while the built
// veltrix captures one of its frames from the command line.

#include "VeltrixUI/CaptureGrid/GridTableModel.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/CaptureGrid/Views/TileDelegate.h"
#include "VeltrixUI/ProjectWindow/Views/RunControls.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "tests/VeltrixUI/ProjectWindow/StandInWindows.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QProcess>

#include <algorithm>

namespace veltrix::ui::testing {
namespace {

constexpr int settleLimit = 60'000;  // ms

class SetScreenRealWindow : public StandInWindows {
protected:
    void SetUp() override { start(); }
};

TEST_F(SetScreenRealWindow, ACommandLineRunOfOneFrameReachesTheScreenASecondAfterItEnds) {
    const std::string veltrix = veltrix::testing::buildPath("/bin/veltrix");
    VELTRIX_REQUIRE_BUILT(std::filesystem::exists(veltrix), "build veltrix first");
    ProjectWindow& window = openSample();
    // Room for the whole today row.
    window.resize(1600, 1000);
    roles(window).setTileHeight({{"app-store", 160}});
    ASSERT_EQ(roles(window).route(), ContentRoute::set("app-store"));
    auto* screen = window.findChild<SetScreen*>();
    auto* pill = window.findChild<RunPillView*>("runPill");
    ASSERT_TRUE(screen && pill);
    const auto shows = [&](const QString& id) {
        const std::vector<QString> ids = screen->banners().shownIds();
        return std::ranges::find(ids, id) != ids.end();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows("never-run"); }, 10'000));
    std::vector<Cell> today;
    for (const Cell& cell : roles(window).cells())
        if (cell.frame.name == "today") today.push_back(cell);
    ASSERT_EQ(today.size(), 4u);

    QProcess run;
    run.start(QString::fromStdString(veltrix),
              {"run", "-p", QString::fromStdString(world->sample.folder().string()), "--frame", "today"});
    ASSERT_TRUE(run.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 300'000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    CaptureGridView& grid = screen->grid();
    const auto pictured = [&] {
        return std::ranges::all_of(today, [&](const Cell& cell) {
            const auto path = grid.coordinator().path(cell.id());
            if (!path) return false;
            const auto paint = grid.tilePaint(grid.table().index(*path));
            return paint && paint->image.has_value();
        });
    };
    // The watcher's quiet second, then the reload and the pictures; on a
    // loaded machine they may come well after that second, so the wait is for
    // what the screen shows, not for a time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictured() && !shows("never-run"); }, settleLimit))
        << pictured() << " " << screen->banners().shownIds().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pill->spokenText().startsWith("4 of 24 captured"); }, settleLimit))
        << pill->spokenText().toStdString();
}

}  // namespace
}  // namespace veltrix::ui::testing
