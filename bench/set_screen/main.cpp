// The set screen during a run and after an edit:
// - the 1,920-cell set that `grid_bench --write` makes (6 frames x 40 locales
//   x 4 devices x 2 appearances, captured), on the shown set screen at
//   1440 x 900, during synthetic runs of the whole set fed 10,000 updates a
//   tick in the run's own mix (bench/RunMix.h): the main thread's ms per tick
//   from the drain through the banners' refresh to the repaint of the visible
//   tiles (median, p99, max), and the banners' recomputations per tick.
//   Goals: p99 under 16 ms; exactly one recomputation a tick.
// - the 40-set project of bench/window in its project window on one small
//   set's screen: an edit of that set's frame, the store's own part (the
//   out-of-date refresh of the sets it reaches) and the whole edit to the
//   window painted, medians of 50; the store's full refresh of every set
//   beside it. Goal: the store's part under 8 ms.
//   set_screen_bench [captured folder]   (run it pinned, taskset -c 0, for figures that compare)

#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/LargeBlocks.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/ThumbnailCache.h"
#include "bench/Median.h"
#include "bench/RunMix.h"
#include "bench/window/WindowProject.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t perTick = 10'000;
constexpr int runs = 10;
constexpr double tickGoalMs = 16;
constexpr int edits = 50;
constexpr double storeGoalMs = 8;

// What is posted for this turn and what that posts in turn: the queued
// banner refresh, the grid's coalesced refresh, layout, the paint.
void finishTurn() {
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
}

// Until every thumbnail asked for has landed and been painted.
void settleThumbnails() {
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    } while (ThumbnailCache::shared().loadsInFlight() > 0);
    finishTurn();
}

// The rest of a 100 ms tick, as the run's own timer spaces its drains: what
// lands or animates meanwhile is not the drain's.
void untilNextTick(const QElapsedTimer& tick) {
    while (tick.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(100 - tick.elapsed()));
}

bool duringARun(const fs::path& root) {
    SimulatorClaims claims{SimulatorClaims::Listing{}};
    ProjectStore store(root, claims, nullptr);
    const std::unique_ptr<WindowServices> owned = veltrix::ui::testing::windowModel(store);
    WindowServices& model = *owned;
    model.setRoute(ContentRoute::set("store"));
    const std::vector<Cell> cells = model.cells();
    if (cells.size() != 1920) {
        std::printf("the set did not load: %s\n", store.loadError().value_or("no cells").c_str());
        return false;
    }
    SetScreen screen(model, store, store, store, model, model, model, model, model);
    screen.resize(1440, 900);
    screen.show();
    while (!screen.windowHandle() || !screen.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    screen.activateWindow();
    settleThumbnails();
    bench::Painted painted;
    screen.grid().viewport()->installEventFilter(&painted);
    RunController& run = store.runController("store");
    // Nothing to check after the run: its ending is not what is measured.
    run.check = [](const ProjectBundle&, const std::string&, const Cancellation&) { return PreflightReport{}; };
    const std::vector<Cell> order = RunController::readingOrder(cells, store.project()->sets.at("store").frameNames());
    const PixelBuffer preview = bench::runPreview();
    const std::string bundleID = store.project()->app.bundleID;

    std::vector<double> tickMs, cpuMs, drainMs, recomputations, paints;
    for (int r = 0; r < runs; ++r) {
        std::promise<void> done;
        std::shared_future<void> ended = done.get_future().share();
        run.runEngine("store", cells, *store.bundle(), {}, [&](const RunController::Sink&) -> RunController::Engine {
            return [ended](const Cancellation&) { ended.wait(); };
        });
        finishTurn();
        for (std::size_t next = 0; next < order.size();) {
            QElapsedTimer tick;
            tick.start();
            // A tick's updates, made beforehand as the engine's thread makes them.
            RunUpdates batch;
            for (; next < order.size() && batch.size() + bench::updatesPerCell <= perTick; ++next)
                bench::replayCell(order[next], bench::capturedRecord(bundleID, order[next]), preview,
                                  [&](RunUpdate update) { batch.push_back(std::move(update)); });
            const int refreshesBefore = screen.bannerRefreshes();
            const int paintsBefore = painted.paints;
            const double cpu0 = bench::threadCpuMs();
            QElapsedTimer t;
            t.start();
            run.applyBatch(batch);
            drainMs.push_back(double(t.nsecsElapsed()) / 1e6);
            finishTurn();
            tickMs.push_back(double(t.nsecsElapsed()) / 1e6);
            cpuMs.push_back(bench::threadCpuMs() - cpu0);
            recomputations.push_back(screen.bannerRefreshes() - refreshesBefore);
            paints.push_back(painted.paints - paintsBefore);
            batch.clear();
            untilNextTick(tick);
        }
        done.set_value();
        while (run.isRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        settleThumbnails();
    }
    const double p99 = bench::percentile(tickMs, 0.99);
    const bool oneEach = std::ranges::all_of(recomputations, [](double n) { return n == 1; });
    std::printf(
        "%zu cells on the set screen at 1440 x 900, viewport %d x %d; %d runs, %zu ticks of up to %zu updates (%d a "
        "cell)\n",
        cells.size(), screen.grid().viewport()->width(), screen.grid().viewport()->height(), runs, tickMs.size(),
        perTick, bench::updatesPerCell);
    std::printf(
        "main-thread ms per tick (drain, banners, visible tiles painted): median %.2f, p99 %.2f, max %.2f  "
        "(goal: p99 < %.0f ms)%s\n",
        bench::median(tickMs), p99, bench::percentile(tickMs, 1), tickGoalMs, p99 < tickGoalMs ? "" : "  MISSED");
    std::printf("  of it on the main thread's CPU: median %.2f, p99 %.2f, max %.2f\n", bench::median(cpuMs),
                bench::percentile(cpuMs, 0.99), bench::percentile(cpuMs, 1));
    std::printf("  of which the drain into the cells: median %.2f, p99 %.2f\n", bench::median(drainMs),
                bench::percentile(drainMs, 0.99));
    std::printf("banner recomputations per tick: min %.0f, max %.0f  (goal: exactly 1)%s\n",
                bench::percentile(recomputations, 0), bench::percentile(recomputations, 1), oneEach ? "" : "  MISSED");
    std::printf("viewport paints per tick: median %.0f, max %.0f\n", bench::median(paints),
                bench::percentile(paints, 1));
    return p99 < tickGoalMs && oneEach;
}

bool anEdit() {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "Garden";
    bench::generate(folder);
    bench::Application application;
    bench::Painted painted;
    std::unique_ptr<ProjectWindow> shown = bench::openWindow(folder, application, painted);
    bench::untilPainted(painted);
    ProjectStore& store = shown->store();
    if (store.loadError()) {
        std::printf("the generated project did not load: %s\n", store.loadError()->c_str());
        return false;
    }
    while (store.isRefreshing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Every set has its controller, as once the sidebar has counted them all.
    std::vector<RunController*> controllers;
    for (int s = 0; s < bench::kSets; ++s) controllers.push_back(&store.runController(bench::setName(s)));
    const std::string edited = bench::setName(5);
    veltrix::ui::testing::roles(*shown).setRoute(ContentRoute::set(edited));
    bench::refreshed(*shown);
    const auto workedOut = [&] {
        int n = 0;
        for (RunController* controller : controllers) n += controller->outOfDateRefreshes();
        return n;
    };

    // The watcher's quiet second over the manifests just written passes first.
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    std::vector<double> storeMs, paintedMs;
    int worked = 0;
    for (int i = 0; i < edits; ++i) {
        Project changed = *store.project();
        changed.sets.at(edited).frames[1].flow = bench::numbered("flow-", 70 + i % 2);
        const int before = workedOut();
        QElapsedTimer t;
        t.start();
        store.setProject(std::move(changed));
        storeMs.push_back(double(t.nsecsElapsed()) / 1e6);
        worked += workedOut() - before;
        bench::refreshed(*shown);
        paintedMs.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double perEdit = double(worked) / edits;
    const double full = bench::medianMs(edits, [&] { store.refreshOutOfDate(); });
    const double storeMedian = bench::median(storeMs);
    std::printf(
        "an edit of %s's frame in the %d-set project's window, median of %d: the store's own part %.2f ms "
        "(goal < %.0f ms)%s, the whole edit to the window painted %.2f ms; %.1f sets worked out again an "
        "edit; every set's out-of-date refresh %.2f ms\n",
        edited.c_str(), bench::kSets, edits, storeMedian, storeGoalMs, storeMedian < storeGoalMs ? "" : "  MISSED",
        bench::median(paintedMs), perEdit, full);
    return storeMedian < storeGoalMs;
}

}  // namespace

int main(int argc, char** argv) {
    // As the application does.
    LargeBlocks::returnToTheSystemWhenFreed();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);  // the splitters' settings stay out of the user's
    QTemporaryDir made;
    fs::path root;
    if (argc == 2) {
        root = argv[1];
    } else {
        root = fs::path(made.path().toStdString()) / "store";
        const QString writer = QDir(QCoreApplication::applicationDirPath()).filePath("grid_bench");
        QProcess write;
        write.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        write.start(writer, {"--write", QString::fromStdString(root.string())});
        if (!write.waitForFinished(600'000) || write.exitCode() != 0) {
            std::printf("%s --write did not make the set\n", qPrintable(writer));
            return 1;
        }
    }
    bool met = duringARun(root);
    met &= anEdit();
    return met ? 0 : 1;
}
