// A run's updates over a 1,920-cell set (10 frames x 24 locales x 4 devices x
// 2 appearances), one listener per cell box. An engine thread replays a real
// run's mix as fast as it can: per cell a start, 8 flow steps, 3 settle
// progresses with quarter-size previews, 6 log lines and the record. The main
// thread drains the inbox every 100 ms, as a run does, and each drain is
// timed. Then the reload of the set's results from disk (reload.cpp). Goals:
// 10,000 updates drain in under 5 ms; no append waits over 0.1 ms; the reload
// under 100 ms.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/SimulatorClaims.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
    const char* locales[] = {"en-US", "de-DE", "fr-FR", "es-ES", "it", "ja", "ko", "zh-Hans", "zh-Hant", "pt-BR", "pt-PT", "nl-NL",
                             "sv", "da", "fi", "no", "pl", "tr", "ru", "uk", "cs", "hu", "el", "he"};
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

CellRecord recordOf(const Cell& cell) {
    CellRecord record = CaptureRunner::identifyingRecord("org.example.garden", cell, std::nullopt, {}, std::nullopt);
    record.status = CellRecord::Status::captured;
    record.outputs.push_back({"screenshot", cell.relativePath(), 1320, 2868, std::string(64, 'a')});
    return record;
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
        while (ns > seen && !longestWaitNs.compare_exchange_weak(seen, ns)) {
        }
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
    const auto at = [&](double q) { return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))]; };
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
        const PixelBuffer preview{330, 717, std::vector<std::uint8_t>(std::size_t(330) * 717 * 4, 0x80)};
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
        const auto event = [&](RunEvent e) { append(RunUpdate::event(std::move(e), QDateTime::currentDateTimeUtc())); };
        const auto log = [&](std::string line) { append(RunUpdate::log(std::move(line), QDateTime::currentDateTimeUtc())); };
        for (const Cell& cell : cells) {
            event(RunEvent::cellStarted(cell));
            log("\u25B8 Capturing " + cell.id());
            for (int step = 0; step < 8; ++step) {
                event(RunEvent::flowStep(cell, step, 8, "Tap \u201cGarden\u201d"));
                if (step % 2 == 1) log("\u2713 Tapped \u201cGarden\u201d");
            }
            for (int stable = 1; stable <= 3; ++stable) {
                PixelBuffer shot = preview;  // the engine makes a new one per screenshot
                event(RunEvent::settling(cell, {stable, 3, std::move(shot)}));
            }
            log("Saved " + cell.relativePath());
            event(RunEvent::cellFinished(recordOf(cell)));
        }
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

void print(const char* title, const Phase& phase) {
    const Spread ms = spread(phase.tickMs), updates = spread(phase.tickUpdates);
    std::printf("%s: %lld updates in %zu drains\n", title, phase.appended, phase.tickMs.size());
    std::printf("  updates per drain: median %.0f, p99 %.0f, max %.0f\n", updates.median, updates.p99, updates.max);
    std::printf("  main-thread ms per drain: median %.2f, p99 %.2f, max %.2f\n", ms.median, ms.p99, ms.max);
    std::printf("  longest whole append (node and lock): %.1f us\n", double(phase.longestAppendNs) / 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ProjectBundle bundle;
    bundle.project = generate();
    const std::vector<Cell> cells = bundle.project.cells("store", {});

    ui::SimulatorClaims claims{ui::SimulatorClaims::Listing{}};
    RunController controller(claims);
    long long told = 0;
    for (const Cell& cell : cells)
        QObject::connect(&controller.box(cell.id()), &ui::CellBox::stateChanged, &controller, [&] { ++told; });

    const Phase flood = runOnce(app, controller, bundle, cells, 0);
    const Phase tenThousands = runOnce(app, controller, bundle, cells, 10'000);

    std::printf("%zu cells, one listener per box; %lld box notifications; an update is %zu bytes\n", cells.size(), told,
                sizeof(RunUpdate));
    print("engine flooding the inbox, drained every 100 ms", flood);
    print("drains of 10,000 updates (goal: under 5 ms)", tenThousands);
    std::printf("longest inbox-lock wait on the engine's thread: %.1f us (goal: under 100 us)\n",
                double(TimedMutex::longestWaitNs.load()) / 1e3);
    std::printf("finished %d of %d, run log lines %d\n", controller.finishedCount(), controller.targetCount(),
                controller.runLog().lineCount());
    return timeReload() ? 0 : 1;
}
