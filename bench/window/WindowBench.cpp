// Times a project window over a generated project: 40 capture sets with run
// manifests, one of them 1,920 cells, and 200 other items (flows, profiles,
// capture states, templates). Open is the store's load to the window's first
// paint, without the environment refresh; a route switch and an edit are each
// the change through to the whole window painted again. Goals: open under 500 ms,
// a switch and a whole edit under 16 ms (one frame at 60 Hz), the store's own
// part of an edit under 4 ms.

#include "VeltrixUI/ProjectWindow/ToolbarItems.h"
#include "VeltrixUI/ProjectWindow/UnsavedBanner.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectToolBar.h"
#include "bench/Median.h"
#include "bench/window/WindowProject.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

namespace {

using namespace bench;
// The counts are odd, so a sorted list of 41 times has one true middle, v[20].
constexpr int kOpens = 5;
constexpr int kSwitches = 41;
constexpr int kEdits = 41;
constexpr double kOpenGoalMs = 500;
constexpr double kFrameGoalMs = 16;
constexpr double kStoreGoalMs = 4;

}  // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen while QApplication is constructed, so the variable has to be
    // set before it. A value the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "Garden";
    generate(folder);
    QStandardPaths::setTestModeEnabled(true);  // the splitters' settings stay out of the user's
    // Declared before the window because the window's setup holds pointers to its members. Locals
    // are destroyed in reverse order, so on every return the window goes first.
    Application application;

    Painted painted;
    std::unique_ptr<ProjectWindow> shown;
    const double openMs = bench::medianMs(kOpens, [&] {
        // The previous window is destroyed before the next is made, so two are never open on the
        // folder at once. Its teardown falls inside the measured call.
        shown.reset();
        shown = openWindow(folder, application, painted);
        // The event filter sits on the toolbar, so the toolbar's first paint ends the measurement.
        untilPainted(painted);
    });
    // Both references belong to the window of the last open and are valid only until shown is
    // reset near the end.
    ProjectStore& store = shown->store();
    WindowServices& model = veltrix::ui::testing::roles(*shown);
    if (store.loadError()) {
        std::printf("the generated project did not load: %s\n", store.loadError()->c_str());
        return 1;
    }
    while (store.isRefreshing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // 8 frames x 10 locales x 12 devices x 2 appearances should give 1920. The exit status checks
    // this, so timings of a smaller project can't pass.
    const std::size_t bigCells = store.project()->cells("set-00", MatrixFilter{}).size();

    // The baseline: a full repaint with no change, to compare the switch and edit times with.
    const double paintMs = bench::medianMs(kSwitches, [&] { refreshed(*shown); });
    int next = 0;
    std::vector<double> routeMs, turnMs, switchPaintMs;
    const double switchMs = bench::medianMs(kSwitches, [&] {
        // Wraps after set-39 to set-00, so consecutive calls always name different sets and each
        // one really changes the route.
        const int s = next++ % kSets;
        QElapsedTimer part;
        part.start();
        model.setRoute(ContentRoute::set(bench::setName(s)));
        routeMs.push_back(static_cast<double>(part.nsecsElapsed()) / 1e6);
        part.restart();
        // The two steps of refreshed() are written out here so that the event turn and the paint
        // get times of their own.
        QCoreApplication::processEvents();
        turnMs.push_back(static_cast<double>(part.nsecsElapsed()) / 1e6);
        part.restart();
        shown->repaint();
        switchPaintMs.push_back(static_cast<double>(part.nsecsElapsed()) / 1e6);
    });
    // Takes a copy, so sorting leaves the caller's samples in order. The list must not be empty;
    // with an even count it gives the upper of the two middle values.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    int edits = 0;
    std::vector<double> storeMs;
    std::vector<double> refreshMs;
    const double editMs = bench::medianMs(kEdits, [&] {
        // The copy is made before the store's timer starts, so it counts in the whole edit but not
        // in the store's part.
        Project edited = *store.project();
        // The flow grows by one step on each edit, so the project handed over always differs from
        // the one in the store.
        edited.flows["flow-1"].push_back(FlowStep::launch());
        QElapsedTimer change;
        change.start();
        store.setProject(std::move(edited));
        storeMs.push_back(static_cast<double>(change.nsecsElapsed()) / 1e6);
        QElapsedTimer refresh;
        refresh.start();
        refreshed(*shown);
        refreshMs.push_back(static_cast<double>(refresh.nsecsElapsed()) / 1e6);
        ++edits;
    });
    const double storeMedian = median(storeMs);
    const double refreshMedian = median(refreshMs);
    // Read while the edits are still unsaved. If the window's model had not noticed them, the run
    // fails whatever its times.
    const bool edited = model.hasUnsavedChanges();
    // What the toolbar and the unsaved banner read on each refresh, unsaved.
    std::size_t items = 0;
    const double chromeMs = bench::medianMs(kEdits, [&] {
        // The results are added up so that the calls have a use, and a sum of zero fails the run.
        items += ToolbarItems::items(ToolbarItems::facts(model, store, model, model)).size();
        items += UnsavedBanner::facts(model, model, model, store, model).hasUnsavedChanges ? 1 : 0;
    });

    std::printf("window: the project window (sidebar, detail column with its empty pages, toolbar, unsaved banner)\n");
    std::printf("project: %d sets with manifests (one of %zu cells), 200 other items\n", kSets, bigCells);
    std::printf("open to first paint (no environment refresh): median %.1f ms (goal < %.0f ms)\n", openMs, kOpenGoalMs);
    std::printf("the whole window painted, nothing changed: median %.2f ms\n", paintMs);
    std::printf(
        "route switch to paint: median %.2f ms (goal < %.0f ms): the route %.2f ms, the next turn %.2f ms, "
        "the paint %.2f ms\n",
        switchMs, kFrameGoalMs, median(routeMs), median(turnMs), median(switchPaintMs));
    std::printf(
        "an edit, the project changed to the window painted: median %.2f ms over %d edits (goal < %.0f ms): the "
        "store's own change %.2f ms (goal < %.0f ms), then the window's refresh to paint %.2f ms\n",
        editMs, edits, kFrameGoalMs, storeMedian, kStoreGoalMs, refreshMedian);
    std::printf("of a refresh, the toolbar's and the unsaved banner's reading: median %.2f ms\n", chromeMs);
    // The window goes before the settings are cleared, so a key written while it closes is removed
    // too.
    shown.reset();
    QSettings settings;
    // allKeys returns a list of its own, so removing keys inside the loop is fine. A key must have
    // both the prefix and the generated folder's name to be removed.
    for (const QString& key : settings.allKeys())
        if (key.startsWith("ProjectInspector ") && key.contains("Garden")) settings.remove(key);
    // Only the three goals and the store's are judged, each as strictly less: a median of exactly
    // 16 ms misses. The plain paint, the parts of a switch and the chrome's reading are printed
    // only.
    const bool met = bigCells == 1920 && edited && items > 0 && openMs < kOpenGoalMs && switchMs < kFrameGoalMs &&
                     editMs < kFrameGoalMs && storeMedian < kStoreGoalMs;
    return met ? 0 : 1;
}
