// A run's updates over a 1,920-cell set (10 frames x 24 locales x 4 devices x
// 2 appearances), one listener per cell box. An engine thread replays a real
// run's mix as fast as it can: per cell a start, 8 flow steps, 3 settle
// progresses with quarter-size previews, 6 log lines and the record. The main
// thread drains the inbox every 100 ms, as a run does, and each drain is
// timed, with the run log's share of it. Then the reload of the set's results
// from disk (reload.cpp). Goals: 10,000 updates drain in under 5 ms; no append
// waits over 0.1 ms; the reload under 100 ms; after the run, its landing
// pulses over and no grid looking, at most 100 MB more resident memory than
// before it.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/LargeBlocks.h"
#include "VeltrixUI/Support/SimulatorClaims.h"

#include "bench/Median.h"
#include "bench/RunMix.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

using namespace veltrix;
using veltrix::ui::RunController;
using veltrix::ui::RunUpdate;

bool timeReload();  // reload.cpp

namespace {

Project generate() {
    Project project;
    project.app.bundleID = "org.example.garden";
    CaptureSet set;
    for (int f = 1; f <= 10; ++f) {
        Frame frame;
        frame.name = "frame-" + std::to_string(f);
        frame.flow = "flow";
        set.frames.push_back(frame);
    }
    const char* locales[] = {"en-US",   "de-DE", "fr-FR", "es-ES", "it", "ja", "ko", "zh-Hans",
                             "zh-Hant", "pt-BR", "pt-PT", "nl-NL", "sv", "da", "fi", "no",
                             "pl",      "tr",    "ru",    "uk",    "cs", "hu", "el", "he"};
    for (const char* locale : locales) set.locales.push_back(locale);
    for (int d = 1; d <= 4; ++d) {
        const std::string key = "device-" + std::to_string(d);
        set.devices.push_back(key);
        project.devices[key].simulator = "Simulator " + std::to_string(d);
    }
    set.appearances = {Appearance::light, Appearance::dark};
    project.sets["store"] = set;
    return project;
}

// The inbox's lock, timing how long the engine's thread waits for it.
struct TimedMutex {
    static inline std::atomic<long long> longestWaitNs{0};
    static inline thread_local bool timed = false;

    void lock() {
        if (!timed) return mutex.lock();
        const auto start = std::chrono::steady_clock::now();
        mutex.lock();
        const long long ns =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        long long seen = longestWaitNs.load();
        while (ns > seen && !longestWaitNs.compare_exchange_weak(seen, ns)) {}
    }
    void unlock() { mutex.unlock(); }
    std::mutex mutex;
};

struct Spread {
    double median = 0, p99 = 0, max = 0;
};

Spread spread(std::vector<double> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
    };
    return {at(0.5), at(0.99), values.back()};
}

// One run of the whole set through `inbox`. With `chunk`, the engine stops
// after every `chunk` updates until the main thread has drained them, so each
// drain takes exactly that many; without, it floods the inbox as fast as it can.
struct Phase {
    std::vector<double> tickMs, tickUpdates;
    long long appended = 0;
    long long longestAppendNs = 0;
};

Phase runOnce(QCoreApplication& app, RunController& controller, const ProjectBundle& bundle,
              const std::vector<Cell>& cells, std::size_t chunk) {
    Phase phase;
    ui::BasicRunInbox<TimedMutex> inbox;
    std::atomic<long long> longestAppendNs{0}, appended{0}, waiting{0};
    std::atomic<bool> replayed{false};
    std::promise<void> drainedAll;
    std::shared_future<void> drained = drainedAll.get_future().share();

    const auto replay = [&](const Cancellation&) {
        TimedMutex::timed = true;
        const PixelBuffer preview = bench::runPreview();
        const auto append = [&](RunUpdate update) {
            const auto start = std::chrono::steady_clock::now();
            inbox.append(std::move(update));
            const long long ns =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
            if (ns > longestAppendNs) longestAppendNs = ns;
            if (chunk && ++appended % chunk == 0) {
                ++waiting;
                while (waiting) std::this_thread::yield();
            } else if (!chunk) {
                ++appended;
            }
        };
        for (const Cell& cell : cells)
            bench::replayCell(cell, bench::capturedRecord("org.example.garden", cell), preview, append);
        replayed = true;
        drained.wait();
    };
    controller.runEngine("store", cells, bundle, {},
                         [&](const RunController::Sink&) -> RunController::Engine { return replay; });

    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const bool last = replayed.load();
        if (chunk && !last && !waiting) return;  // the engine is still making this drain's updates
        QElapsedTimer timer;
        timer.start();
        ui::RunUpdates taken = inbox.takeAll();
        const std::size_t count = taken.size();
        controller.applyBatch(taken);
        inbox.recycle(std::move(taken));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (count > 0) {
            phase.tickMs.push_back(ms);
            phase.tickUpdates.push_back(double(count));
        }
        waiting = 0;
        if (last && count == 0) {
            tick.stop();
            drainedAll.set_value();
        }
    });
    const QMetaObject::Connection ended = QObject::connect(&controller, &RunController::isRunningChanged, [&] {
        if (!controller.isRunning()) app.quit();
    });
    tick.start(chunk ? 1 : 100);
    app.exec();
    QObject::disconnect(ended);
    phase.appended = appended;
    phase.longestAppendNs = longestAppendNs;
    return phase;
}

// The run log's part of a drain of 10,000 updates: the groups and lines of
// that many updates' cells (each cell's 19 updates hold 6 lines), added to a
// log already at its 5,000 lines, as the drain adds them. The texts are made
// beforehand, as the engine's thread makes them.
std::vector<double> logMs(const std::vector<Cell>& cells) {
    struct Lines {
        const Cell* cell;
        std::vector<std::string> texts;
    };
    const std::size_t perDrain = 10'000 / bench::updatesPerCell;
    std::vector<Lines> script;
    for (std::size_t i = 0; i < perDrain * 11; ++i) {
        const Cell& cell = cells[i % cells.size()];
        Lines lines{&cell, {"\u25B8 Capturing " + cell.id()}};
        for (int step = 0; step < 4; ++step) lines.texts.push_back("\u2713 Tapped \u201cGarden\u201d");
        lines.texts.push_back("Saved " + cell.relativePath());
        script.push_back(std::move(lines));
    }
    ui::RunLog log;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    std::size_t next = 0;
    const auto drain = [&] {
        for (std::size_t i = 0; i < perDrain; ++i, ++next) {
            const Lines& lines = script[next];
            log.started(*lines.cell, at);
            for (const std::string& text : lines.texts) log.add(text, at);
            log.finished(lines.cell->id(), ui::CellState::Status::captured);
        }
    };
    drain();  // the log reaches its 5,000 lines
    return bench::timesMs(10, drain);
}

// Resident memory of this process in MB.
double residentMB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024;
    return 0;
}

void print(const char* title, const Phase& phase) {
    const Spread ms = spread(phase.tickMs), updates = spread(phase.tickUpdates);
    std::printf("%s: %lld updates in %zu drains\n", title, phase.appended, phase.tickMs.size());
    std::printf("  updates per drain: median %.0f, p99 %.0f, max %.0f\n", updates.median, updates.p99, updates.max);
    std::printf("  main-thread ms per drain: median %.2f, p99 %.2f, max %.2f\n", ms.median, ms.p99, ms.max);
    std::printf("  longest whole append (node and lock): %.1f us\n", double(phase.longestAppendNs) / 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    // As the application does.
    ui::LargeBlocks::returnToTheSystemWhenFreed();
    QCoreApplication app(argc, argv);
    ProjectBundle bundle;
    bundle.project = generate();
    const std::vector<Cell> cells = bundle.project.cells("store", {});

    ui::SimulatorClaims claims{ui::SimulatorClaims::Listing{}};
    RunController controller(claims);
    long long told = 0;
    for (const Cell& cell : cells)
        QObject::connect(&controller.box(cell.id()), &ui::CellBox::stateChanged, &controller, [&] { ++told; });

    const double residentBefore = residentMB();
    const Phase flood = runOnce(app, controller, bundle, cells, 0);
    const Phase tenThousands = runOnce(app, controller, bundle, cells, 10'000);
    // The last landing pulse ends a second after the last capture landed.
    QTimer::singleShot(1500, &app, &QCoreApplication::quit);
    app.exec();
    const double residentAfter = residentMB();
    const std::vector<double> log = logMs(cells);

    std::printf("%zu cells, one listener per box; %lld box notifications; an update is %zu bytes\n", cells.size(), told,
                sizeof(RunUpdate));
    print("engine flooding the inbox, drained every 100 ms", flood);
    print("drains of 10,000 updates (goal: under 5 ms)", tenThousands);
    const double drainMedian = spread(tenThousands.tickMs).median;
    std::printf("  of which the run log (its groups and lines alone): median %.2f ms, %.0f%% of the drain\n",
                bench::median(log), drainMedian > 0 ? 100 * bench::median(log) / drainMedian : 0);
    std::printf("longest inbox-lock wait on the engine's thread: %.1f us (goal: under 100 us)\n",
                double(TimedMutex::longestWaitNs.load()) / 1e3);
    std::printf("finished %d of %d, run log lines %d\n", controller.finishedCount(), controller.targetCount(),
                controller.runLog().lineCount());
    int frames = 0;
    for (const auto& [id, box] : controller.boxes()) frames += box->state().landingFrame ? 1 : 0;
    std::printf(
        "resident memory: %.0f MB before the runs, %.0f MB after them with their pulses over and no grid "
        "looking (+%.0f MB; goal: at most +100 MB); %d landing frames kept\n",
        residentBefore, residentAfter, residentAfter - residentBefore, frames);
    return timeReload() ? 0 : 1;
}
