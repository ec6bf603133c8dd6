// The export sheet (model and widgets, offscreen) over the captured sample's
// app-store set framed with its listing: a check's wall time split into the
// environment refresh, the listing, the App Store checks and preflight, and
// the main thread's part in applying it; ten setting changes 20 ms apart;
// a framed export of 12 images and the main thread's longest stall while it
// (and the render before it) runs.

#include "VeltrixKit/Export/ExportListing.h"
#include "VeltrixUI/Exports/ExportSheetModel.h"
#include "VeltrixUI/Exports/Views/ExportSheetView.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "bench/EventLoop.h"
#include "bench/Median.h"
#include "tests/support/Store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

namespace {

constexpr double applyGoalMs = 5;
constexpr double stallGoalMs = 16;

using bench::waitFor;

// The longest gap between the main thread's turns while `done` is false: a
// precise 1 ms timer notes when each of its ticks ran.
template <class Done>
double longestStallMs(Done done) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start(1);
    waitFor(done);
    return double(longest) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: export_sheet_bench <captured sample project>\n");
        return 2;
    }
    const fs::path project = argv[1];
    QTemporaryDir defaults;
    UserDefaults::setStandard(
        std::make_unique<UserDefaults>(DefaultsStore("export-sheet.bench", defaults.path().toStdString())));
    SimulatorClaims claims{SimulatorClaims::Listing{}};
    ProjectStore store(project, claims, nullptr);
    store.usage = nullptr;
    if (store.loadError()) {
        std::printf("the sample did not load: %s\n", store.loadError()->c_str());
        return 1;
    }

    // The main thread's part of a check runs from the listing's end on its
    // thread to the applied result, the sheet's refresh on it included.
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> listedAt = 0;
    ExportEngine engine;
    engine.check = [&listedAt, &clock, check = engine.check](const ExportJob& job, const Cancellation& cancellation) {
        ExportCheckResult result = check(job, cancellation);
        listedAt = clock.nsecsElapsed();
        return result;
    };
    auto owned = std::make_unique<ExportSheetModel>(store, store, store, store, "app-store", "listing", nullptr,
                                                    std::move(engine));
    ExportSheetModel& model = *owned;
    int started = 0, applied = 0;
    QObject::connect(&model, &ExportSheetModel::checkStarted, [&] { ++started; });
    QObject::connect(&model, &ExportSheetModel::checkApplied, [&] { ++applied; });
    ExportSheetView view(std::move(owned), [] {});
    double applyMs = 0;
    QObject::connect(&model, &ExportSheetModel::checkApplied,
                     [&] { applyMs = double(clock.nsecsElapsed() - listedAt) / 1e6; });
    view.show();
    waitFor([&] { return model.phase() == ExportPhase::ready; });

    // The render first: the framed listing is what the checks read.
    const int appliedBeforeRender = applied;
    model.render();
    const double renderStall =
        longestStallMs([&] { return model.phase() == ExportPhase::ready && applied > appliedBeforeRender; });
    if (!model.canExport()) {
        std::printf("the rendered set can't be exported: %zu problems, render state %d\n", model.problems().size(),
                    int(model.renderState()));
        return 1;
    }

    // Checks through the sheet: wall time to the refresh and to the applied result.
    std::vector<double> walls, refreshes, applies;
    QElapsedTimer wall;
    double refreshedAt = 0;
    const auto refreshed = QObject::connect(&static_cast<RunsStore&>(store).events(), &RunsEvents::environmentRefreshed,
                                            [&] { refreshedAt = double(wall.nsecsElapsed()) / 1e6; });
    for (int run = 0; run < 10; ++run) {
        const int before = applied;
        wall.start();
        model.check();
        waitFor([&] { return applied > before; });
        walls.push_back(double(wall.nsecsElapsed()) / 1e6);
        refreshes.push_back(refreshedAt);
        applies.push_back(applyMs);
    }
    QObject::disconnect(refreshed);

    // The background parts of one check, each on its own.
    const ProjectBundle bundle = *store.bundle();
    const fs::path url = store.templateNamed("listing")->url;
    const ExportListing listing(bundle, ExportLayout::fastlane);
    std::vector<ExportItem> items;
    const double listingMs = bench::medianMs(10, [&] {
        (void)listing.isRenderOutOfDate("app-store", url, veltrix::Appearance::light);
        items = listing.items("app-store", url, veltrix::Appearance::light);
    });
    const double checksMs = bench::medianMs(10, [&] { (void)ExportListing::problems(items); });
    const double preflightMs =
        bench::medianMs(10, [&] { (void)listing.preflightProblems("app-store", url, veltrix::Appearance::light); });

    std::printf(
        "a check of %zu framed images through the sheet: %.1f ms wall median of 10 (environment refresh "
        "%.1f ms, then the listing's part); each part alone, medians of 10: listing %.1f ms, App Store "
        "checks %.1f ms, preflight %.1f ms\n",
        items.size(), bench::median(walls), bench::median(refreshes), listingMs, checksMs, preflightMs);
    std::printf("main thread applying a check (model and sheet): %.2f ms median, %.2f ms most of 10 (goal < %.0f ms)\n",
                bench::median(applies), *std::max_element(applies.begin(), applies.end()), applyGoalMs);

    // Ten changes 20 ms apart, alternating the appearance and ending on light.
    const int startedBefore = started, appliedBefore = applied;
    int changes = 0;
    QTimer burst;
    burst.setTimerType(Qt::PreciseTimer);
    QObject::connect(&burst, &QTimer::timeout, [&] {
        model.setAppearance(++changes % 2 ? veltrix::Appearance::dark : veltrix::Appearance::light);
        if (changes == 10) burst.stop();
    });
    burst.start(20);
    waitFor([&] { return changes == 10 && model.phase() == ExportPhase::ready; });
    std::printf("ten appearance changes 20 ms apart: %d checks started, %d applied (goal 1), ending on %s\n",
                started - startedBefore, applied - appliedBefore,
                model.appearance() == veltrix::Appearance::light ? "light" : "dark");

    // The framed export.
    QElapsedTimer exportClock;
    exportClock.start();
    model.exportImages();
    const double exportStall = longestStallMs([&] { return model.phase() != ExportPhase::exporting; });
    const double exportMs = double(exportClock.nsecsElapsed()) / 1e6;
    if (model.phase() != ExportPhase::done) {
        std::printf("the export did not finish: %s\n", model.writeError().value_or("no message").c_str());
        return 1;
    }
    std::printf(
        "framed export of %d images: %.0f ms; the main thread's longest stall %.1f ms during it, %.1f ms "
        "during the render before (goal < %.0f ms)\n",
        model.doneCount(), exportMs, exportStall, renderStall, stallGoalMs);
    return 0;
}
