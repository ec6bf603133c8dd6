// The run log pane, shown offscreen at 900 x 300 points beside nothing else,
// over a set of 400 captures whose run has filled its log to 5,000 lines:
// about 40 captures' groups of 120 lines (a failure or a warning now and then)
// among device lines at the top level. Each tick adds 1,000 lines, as a
// 0.1 s drain of a fast run does, and the log trims its oldest. Timed on the
// main thread: the pane's update once the event loop comes round after the
// tick (the entries worked out, the rows inserted and removed, the groups
// opened and closed, the end followed), then the same with the list painted,
// with every line shown, the problems only and a search; and Copy All's text.
// Goals: an update under 5 ms, Copy All under 10 ms.

#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectWindow/RunLogRows.h"
#include "VeltrixUI/ProjectWindow/Views/RunLogPane.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "bench/Files.h"
#include "bench/Median.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;

namespace {

constexpr int linesPerCapture = 120;
constexpr int tickLines = 1000;

Project generate() {
    Project project;
    project.app.bundleID = "org.example.garden";
    project.devices["phone"].simulator = "iPhone 16";
    project.flows["flow"] = {FlowStep::launch()};
    CaptureSet set;
    for (int f = 1; f <= 40; ++f) {
        Frame frame;
        frame.name = "frame-" + std::to_string(f);
        frame.flow = "flow";
        set.frames.push_back(frame);
    }
    set.locales = {"en-US", "de-DE", "fr-FR", "es-ES", "it", "ja", "ko", "nl-NL", "sv", "pt-BR"};
    set.devices = {"phone"};
    project.sets["store"] = set;
    return project;
}

// The run's reports, cell after cell: a device line now and then, a group of
// lines per capture, a failure every seventh and a warning every fifth.
class Script {
public:
    explicit Script(std::vector<Cell> cells) : cells_(std::move(cells)) {}

    RunUpdates next(int lines) {
        RunUpdates updates;
        const QDateTime at = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < lines; ++i) {
            if (inCell_ == 0) {
                const Cell& cell = cells_[cell_ % cells_.size()];
                if (cell_ % 3 == 0) updates.push_back(RunUpdate::log("\u2022 Booted " + cell.deviceKey + " again", at));
                updates.push_back(RunUpdate::event(RunEvent::cellStarted(cell), at));
            }
            const Cell& cell = cells_[cell_ % cells_.size()];
            std::string text =
                "\u2713 Tapped \u201cGarden\u201d in " + cell.frame.name + ", step " + std::to_string(inCell_);
            if (inCell_ == linesPerCapture / 2 && cell_ % 5 == 0) text = "\u26A0 The screen was still changing";
            if (inCell_ == linesPerCapture - 1 && cell_ % 7 == 0) text = "\u2717 No \u201cGarden\u201d on the screen";
            updates.push_back(RunUpdate::log(text, at));
            if (++inCell_ == linesPerCapture) {
                CellRecord record;
                record.id = cell.id();
                record.status = cell_ % 7 == 0 ? CellRecord::Status::failed : CellRecord::Status::captured;
                updates.push_back(RunUpdate::event(RunEvent::cellFinished(record), at));
                inCell_ = 0;
                ++cell_;
            }
        }
        return updates;
    }

private:
    std::vector<Cell> cells_;
    std::size_t cell_ = 0;
    int inCell_ = 0;
};

struct Figures {
    double median = 0, p99 = 0;
};

Figures figures(const std::vector<double>& ms) { return {bench::median(ms), bench::percentile(ms, 0.99)}; }

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    bench::put(std::filesystem::path(folder.path().toStdString()) / "project.json", generate().encoded());

    SimulatorClaims claims{SimulatorClaims::Listing{}};
    UndoManager undo;
    ProjectStore store(folder.path().toStdString(), claims, nullptr);
    const std::unique_ptr<WindowServices> owned = veltrix::ui::testing::windowModel(store, &undo);
    WindowServices& model = *owned;
    model.setRoute(ContentRoute::set("store"));
    RunController& run = store.runController("store");
    const std::vector<Cell> cells = model.cells();
    run.runEngine("store", cells, *store.bundle(), {}, [](const RunController::Sink&) -> RunController::Engine {
        return [](const Cancellation& cancellation) { cancellation.sleep(std::chrono::hours(1)); };
    });

    RunLogPane pane(model, filesOf(store), runsOf(store), model, model, model, model);
    pane.resize(900, 300);
    pane.show();
    Script script(cells);
    const auto tick = [&] { run.apply(script.next(tickLines)); };
    for (int i = 0; i < 6; ++i) tick();
    QCoreApplication::processEvents();
    std::printf("%d lines in the log, %zu entries, %d top-level rows; the list at its end: %s\n",
                run.runLog().lineCount(), run.runLog().entries().size(), pane.list()->rows().rowCount(),
                pane.list()->isAtEnd() ? "yes" : "no");

    struct Case {
        const char* what;
        RunLog::Filter filter;
        const char* search;
    };
    const Case cases[] = {
        {"every line", RunLog::Filter::all, ""},
        {"problems only", RunLog::Filter::problems, ""},
        {"searching \"garden\"", RunLog::Filter::all, "garden"},
    };
    bool met = true;
    for (const Case& c : cases) {
        pane.model().setFilter(c.filter);
        pane.model().setSearch(c.search);
        pane.model().refresh();
        QCoreApplication::processEvents();
        std::vector<double> drain, rows, painted;
        for (int i = 0; i < 30; ++i) {
            RunUpdates updates = script.next(tickLines);
            QElapsedTimer timer;
            timer.start();
            run.apply(std::move(updates));
            drain.push_back(double(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            pane.model().refresh();
            rows.push_back(double(timer.nsecsElapsed()) / 1e6);
            pane.list()->viewport()->repaint();
            painted.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        const Figures r = figures(rows), p = figures(painted), d = figures(drain);
        met = met && r.median < 5 && r.p99 < 5;
        std::printf(
            "%s: %zu entries shown; update of the rows: median %.2f ms, p99 %.2f ms (goal: under 5 ms); "
            "with the list painted: median %.2f ms, p99 %.2f ms; the drain itself: median %.2f ms\n",
            c.what, pane.model().entries().size(), r.median, r.p99, p.median, p.p99, d.median);
    }
    const std::vector<double> copy = bench::timesMs(20, [&] { (void)pane.model().logText(); });
    const Figures c = figures(copy);
    met = met && c.median < 10;
    std::printf("Copy All's text (%zu bytes): median %.2f ms, p99 %.2f ms (goal: under 10 ms)\n",
                pane.model().logText().size(), c.median, c.p99);
    std::printf("goals %s\n", met ? "met" : "missed");
    run.cancel();
    while (run.isRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return 0;
}
