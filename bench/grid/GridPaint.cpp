/*
 * Measures how smoothly the capture grid paints and scrolls inside a shown screen, printing each
 * figure beside its goals. The screen is exposed first, then three phases run in order: forced
 * repaints at three tile heights, paints while cells change state, and scroll steps while
 * thumbnails load. The first two collect their samples through an event filter on the grid's
 * viewport, whose list is cleared once the view has settled; the scroll phase times whole turns of
 * the event loop instead. Each goal is folded into one result, so a miss doesn't stop the later
 * phases.
 */
#include "bench/grid/GridPaint.h"

#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/ThumbnailCache.h"
#include "bench/Median.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QThread>
#include <QWindow>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

using namespace veltrix;
using namespace veltrix::ui;

namespace {

// Times every paint of the widget it watches, the whole delivery included.
class PaintTimer : public QObject {
public:
    explicit PaintTimer(QWidget* watched) : watched_(watched) { watched->installEventFilter(this); }
    std::vector<double> ms;

protected:
    // Sends the paint to the widget again from inside the filter, so the clock spans its complete
    // delivery. The nested send comes back through this filter, where `inside_` lets it pass;
    // without that flag it would recurse without end. Returning true stops the original event,
    // which would otherwise paint a second time.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object != watched_ || event->type() != QEvent::Paint || inside_) return false;
        inside_ = true;
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendEvent(object, event);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        inside_ = false;
        return true;
    }

private:
    QWidget* watched_;
    bool inside_ = false;
};

// Both goals are strict: a median equal to its goal counts as missed.
bool line(const std::string& what, const std::vector<double>& ms, double medianGoal, double p95Goal) {
    const double middle = median(ms);
    const double p95 = percentile(ms, 0.95);
    const bool met = middle < medianGoal && p95 < p95Goal;
    std::printf("%-52s median %6.2f ms, p95 %6.2f ms over %zu  (goals < %.0f, < %.0f ms)%s\n", what.c_str(), middle,
                p95, ms.size(), medianGoal, p95Goal, met ? "" : "  MISSED");
    return met;
}

// Until every thumbnail asked for has landed and been painted.
void settle() {
    ThumbnailCache& cache = ThumbnailCache::shared();
    // The loop body runs before the count is read, so work already posted, such as a layout after
    // a scroll, gets a turn to ask for its thumbnails.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    } while (cache.loadsInFlight() > 0);
    QCoreApplication::processEvents();
}

}  // namespace

bool gridPaint(WindowServices& model, ProjectStore& store) {
    SetScreen screen(model, store, store, store, model, model, model, model, model);
    screen.resize(1400, 900);
    screen.show();
    // The native window may not exist until the screen is shown, hence the null test. There is no
    // time limit: a window that is never exposed keeps this looping.
    while (!screen.windowHandle() || !screen.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    CaptureGridView& grid = screen.grid();
    QWidget* port = grid.viewport();
    QScrollBar* across = grid.horizontalScrollBar();
    // Declared after the screen, so it is destroyed while the viewport it watches still exists.
    PaintTimer paints(port);
    const auto toMiddle = [&] {
        across->setValue(across->maximum() / 2);
        settle();
    };
    std::printf("viewport %dx%d\n", port->width(), port->height());

    bool met = true;
    for (double height : {120.0, 260.0, 480.0}) {
        model.setTileHeight({{"store", height}});
        toMiddle();
        // Drops the paints caused by the new height and by arriving thumbnails, leaving the 60
        // forced ones. `repaint()` paints at once, where `update()` calls could merge into one.
        paints.ms.clear();
        for (int i = 0; i < 60; ++i) port->repaint();
        met &= line("paint, thumbnails cached, at " + std::to_string(int(height)) + " pt", paints.ms, 8, 12);
    }

    // Sixty visible cells running, each a step further ten times a second,
    // for three seconds; every paint counts, the animations' too. At 120
    // points, where sixty cells show.
    model.setTileHeight({{"store", 120.0}});
    toMiddle();
    std::vector<std::string> changing;
    // Keeps ids rather than cell pointers. Fewer than 60 may be found, so the printed label uses
    // the real count.
    for (const auto& element : grid.coordinator().layout().elements(grid.coordinator().layout().visible())) {
        const Cell* cell = element.kind ? nullptr : grid.coordinator().cellAt({element.row, element.item});
        if (cell && changing.size() < 60) changing.push_back(cell->id());
    }
    RunController& run = store.runController("store");
    paints.ms.clear();
    std::vector<double> handling;
    QElapsedTimer clock;
    clock.start();
    for (int tick = 0; tick < 30; ++tick) {
        QElapsedTimer t;
        t.start();
        for (const std::string& id : changing)
            run.box(id).modify([tick](CellState& state) {
                state.result = CellState::Status::running;
                state.running = CellState::RunningPhase{CellState::RunningPhase::Step{tick % 5, 5, "Tap"}};
            });
        QCoreApplication::processEvents();
        handling.push_back(double(t.nsecsElapsed()) / 1e6);
        // Deadlines count from the start of the phase, so a slow tick doesn't delay the rest: tick
        // 2 done at 230 ms waits 70 ms, until 300.
        while (clock.elapsed() < 100 * (tick + 1))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(100 * (tick + 1) - clock.elapsed()));
    }
    met &= line("paint while " + std::to_string(changing.size()) + " cells change 10 times a second", paints.ms, 8, 12);
    std::printf("%-52s median %6.2f ms, p95 %6.2f ms\n", "  a change of them, handled and painted", median(handling),
                percentile(handling, 0.95));
    // Takes the cells out of the running state before scrolling is timed.
    for (const std::string& id : changing)
        run.box(id).modify([](CellState& state) {
            state.result = CellState::Status::captured;
            state.running.reset();
        });
    settle();

    // From the leading edge at 480 points, where no thumbnail is cached yet.
    model.setTileHeight({{"store", 480.0}});
    across->setValue(0);
    // One pass only, not `settle()`, so loads can still be in flight when the steps begin.
    QCoreApplication::processEvents();
    std::vector<double> steps, busy;
    for (int step = 0; step < 60; ++step) {
        QElapsedTimer t;
        t.start();
        const double cpu0 = threadCpuMs();
        // As a wheel or the scroll bar moves it: the step's paint is posted and
        // delivered by this pass of the loop, with whatever landed meanwhile.
        // A forced repaint here would paint the whole viewport, which a scroll need not.
        across->setValue(across->value() + 100);
        QCoreApplication::processEvents();
        steps.push_back(double(t.nsecsElapsed()) / 1e6);
        busy.push_back(threadCpuMs() - cpu0);
        // Outside the timed span, but whatever arrives during the sleep is handled in the next
        // step's timed pass.
        QThread::msleep(16);
    }
    const double p95 = percentile(steps, 0.95);
    std::printf("%-52s median %6.2f ms, p95 %6.2f ms, slowest %.2f ms  (goal < 8 ms)%s\n",
                "100-pt scroll step at 480 pt while thumbnails load", median(steps), p95, percentile(steps, 1),
                p95 < 8 ? "" : "  MISSED");
    std::printf("%-52s median %6.2f ms, p95 %6.2f ms\n", "  of it on the main thread's CPU", median(busy),
                percentile(busy, 0.95));
    // Only the 95th percentile decides here; the median and the slowest step are just printed.
    met &= p95 < 8;
    settle();
    return met;
}

}  // namespace bench
