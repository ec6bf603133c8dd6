// The template editor's preview of the captured sample's listing (six
// 1320 × 2868 iPhone frames), through the editor's own PreviewController.
// Each edit writes a new headline into the template, then asks for the
// preview: request to published frames at scales 1/4, 1/2 and 1, with the
// controller's picture cache warm and cold, on one thread and all cores; the
// main thread's CPU time per request (the request built and handed over) and
// per publish (from then until the frames are handed over); 20 edits 40 ms apart
// through the editor's 150 ms debounce; and an edit landing mid-render.

#include "VeltrixKit/Render/Runner/RenderRunner.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"
#include "bench/EventLoop.h"
#include "bench/Median.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;
using namespace std::chrono_literals;

namespace {

// The burst below uses this twice: as the delay handed to render, and as the waiting part of the
// bound its result is held to. The single edits pass 0 ms instead, so their figures hold no wait.
constexpr double debounceMs = 150;  // what the editor waits after an edit

struct Listing {
    ProjectBundle bundle;
    Template tmpl;
    std::filesystem::path url;
    // Never reset, so the number in the headline goes on rising through the whole run and no two
    // requests carry the same text.
    int edits = 0;

    // The next edit: a new headline on the first frame, written into the template.
    PreviewController::Request edited(double scale) {
        // A reference into the template itself, so each edit stays there and the next one
        // overwrites it.
        FrameStyle& first = tmpl.frames["today"];
        // A caption that is already there keeps its other fields; an empty one is filled first so
        // that the headline below has somewhere to go.
        if (!first.caption) first.caption = CaptionStyle{};
        first.caption->headline = LocalizedText{{"en-US", "Everything blooms " + std::to_string(++edits)}};
        return {bundle, tmpl, url, "app-store", "en-US", "iphone-6.9", Appearance::light, scale, 0};
    }
};

// totalMs is wall time, while the other two are CPU time of the main thread. They need not add up
// to it: time spent rendering on other threads shows in totalMs alone.
struct Edit {
    double totalMs = 0;
    double requestMs = 0;  // main thread
    double publishMs = 0;  // main thread
};

using bench::waitFor;

// Runs one edit from request to published frames and blocks until the framesChanged handler has
// set the flag. The caller's controller decides whether the edit meets a warm or a cold cache.
Edit edit(PreviewController& preview, Listing& listing, double scale) {
    Edit out;
    bool published = false;
    double publishStart = 0;
    // Connected before render is called, so the publish cannot be missed. The handler refers to
    // locals of this call, which is why it is disconnected before returning: a warm controller
    // lives on and would otherwise call into a stack frame that is gone.
    const auto connection = QObject::connect(&preview, &PreviewController::framesChanged, [&] {
        const auto drawn = std::count_if(preview.frames().begin(), preview.frames().end(),
                                         [](const RenderedFrame& f) { return f.image.has_value(); });
        // A short count is reported but the edit's times are still recorded.
        if (drawn != 6) std::fprintf(stderr, "only %d frames\n", static_cast<int>(drawn));
        published = true;
    });
    QElapsedTimer wall;
    wall.start();
    // Read before listing.edited runs, so building the request counts towards requestMs along with
    // handing it over.
    const double before = bench::threadCpuMs();
    preview.render(listing.edited(scale), 0ms);
    // One reading closes the request's share and opens the publish's, so no main thread time falls
    // between the two. Whatever CPU the wait itself uses lands in publishMs.
    publishStart = bench::threadCpuMs();
    out.requestMs = publishStart - before;
    waitFor([&] { return published; });
    out.publishMs = bench::threadCpuMs() - publishStart;
    out.totalMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    QObject::disconnect(connection);
    if (preview.error()) std::fprintf(stderr, "preview failed: %s\n", preview.error()->c_str());
    return out;
}

// The same index in the three vectors belongs to the same edit.
struct Figures {
    std::vector<double> total, request, publish;
};

Figures edits(Listing& listing, double scale, int threads, bool warm, int count) {
    Figures f;
    auto kept = std::make_unique<PreviewController>();
    kept->threads = threads;
    // One edit that is not recorded fills the kept controller's cache, so with a count of 50 the
    // warm case renders 51 times.
    if (warm) edit(*kept, listing, scale);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<PreviewController> fresh;
        // A cold edit gets a controller of its own. It is built before edit starts its clock and
        // destroyed after the figures are stored, so neither cost shows in them.
        if (!warm) {
            fresh = std::make_unique<PreviewController>();
            fresh->threads = threads;
        }
        const Edit e = edit(warm ? *kept : *fresh, listing, scale);
        f.total.push_back(e.totalMs);
        f.request.push_back(e.requestMs);
        f.publish.push_back(e.publishMs);
    }
    return f;
}

// Comparing doubles exactly works here because 0.25 and 0.5 are exact in binary and come straight
// from the literals in main. The padding of the last text keeps the columns aligned.
const char* scaleText(double scale) { return scale == 0.25 ? "1/4" : scale == 0.5 ? "1/2" : "1  "; }

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: template_preview_bench <captured project> [edits a row, 50]\n");
        return 2;
    }
    Listing listing{ProjectBundle::load(argv[1]), {}, {}};
    std::tie(listing.tmpl, listing.url) = RenderRunner::loadTemplate("listing", listing.bundle);
    const int cores = QThread::idealThreadCount();
    // atoi gives 0 for text that is no number, and max lifts that to 1: "abc" runs one edit per
    // row, no argument runs 50.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

    std::printf("The sample listing's preview, a headline edit to published frames (%d edits each; %d cores)\n", runs,
                cores);
    std::printf("  scale  threads  cache   median ms     p95 ms   main ms/request (p95)   main ms/publish (p95)\n");
    double quarterWarmAll = 0;
    // The highest 95th percentile over the twelve rows, so one slow combination is enough to miss
    // the main thread goal.
    double worstRequest = 0;
    double worstPublish = 0;
    for (double scale : {0.25, 0.5, 1.0}) {
        // Here 0 asks for all cores and 1 for a single thread, as the printed column shows.
        for (int threads : {0, 1}) {
            for (bool warm : {true, false}) {
                const Figures f = edits(listing, scale, threads, warm, runs);
                const double request95 = bench::percentile(f.request, 0.95);
                const double publish95 = bench::percentile(f.publish, 0.95);
                worstRequest = std::max(worstRequest, request95);
                worstPublish = std::max(worstPublish, publish95);
                if (scale == 0.25 && threads == 0 && warm) quarterWarmAll = bench::median(f.total);
                std::printf("  %s    %-7s  %-5s  %9.1f  %9.1f   %9.2f (%5.2f)         %9.2f (%5.2f)\n",
                            scaleText(scale), threads ? "1" : "all", warm ? "warm" : "cold", bench::median(f.total),
                            bench::percentile(f.total, 0.95), bench::median(f.request), request95,
                            bench::median(f.publish), publish95);
                // Shows each row as soon as it is measured, even when the output goes to a pipe or
                // file.
                std::fflush(stdout);
            }
        }
    }
    std::printf("  goal: 1/4 on all cores under 50 ms: %.1f ms (warm median) %s\n", quarterWarmAll,
                quarterWarmAll < 50 ? "met" : "MISSED");
    std::printf("  goal: under 4 ms of main thread per request and per publish: %.2f and %.2f ms (worst p95) %s\n",
                worstRequest, worstPublish, worstRequest < 4 && worstPublish < 4 ? "met" : "MISSED");

    // 20 edits 40 ms apart, each asking after the editor's debounce.
    {
        PreviewController preview;
        // Comes before the renderer is wrapped, the started count is read and the signal is
        // connected, so this edit enters none of the burst's figures.
        edit(preview, listing, 0.25);  // warm
        // The render's own time, to tell it from the wait before it.
        std::atomic<double> renderMs{0};
        // The capture copies the present renderer before the assignment replaces it, so the
        // wrapper calls the old function and not itself.
        preview.renderer = [&renderMs, engine = preview.renderer](const PreviewController::Request& request,
                                                                  const Cancellation& cancellation,
                                                                  const std::shared_ptr<PictureCache>& pictures) {
            QElapsedTimer t;
            t.start();
            auto frames = engine(request, cancellation, pictures);
            // Each finished render overwrites the last one's time, so the value left is that of
            // the latest render. It is atomic because it passes between the rendering thread and
            // the main one.
            renderMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
            return frames;
        };
        const int startedBefore = preview.started();
        int publishes = 0;
        QElapsedTimer sinceLast;
        double lastToPublish = 0;
        QObject::connect(&preview, &PreviewController::framesChanged, [&] {
            ++publishes;
            lastToPublish = static_cast<double>(sinceLast.nsecsElapsed()) / 1e6;
        });
        int sent = 0;
        QTimer every40;
        // A coarse timer may drift by about 5 percent; the precise type keeps the edits close to
        // 40 ms apart.
        every40.setTimerType(Qt::PreciseTimer);
        every40.setInterval(40);
        QObject::connect(&every40, &QTimer::timeout, [&] {
            // Restarted with each edit, so at the publish it reads the time since the latest one.
            // With 40 ms between edits, the next arrives well inside the 150 ms wait of the one
            // before.
            sinceLast.start();
            preview.render(listing.edited(0.25), std::chrono::milliseconds(static_cast<int>(debounceMs)));
            if (++sent == 20) every40.stop();
        });
        every40.start();
        // The first condition keeps a publish between edits from ending the wait early; the last
        // lets a render still under way finish, so a surplus one is counted too.
        waitFor([&] { return sent == 20 && publishes > 0 && !preview.isRendering(); });
        const int renders = preview.started() - startedBefore;
        // With a render of 30 ms the bound is 180 ms: frames at 184 ms meet the goal, since 5 ms
        // more are allowed, and frames at 186 ms miss it.
        const double bound = debounceMs + renderMs.load();
        std::printf(
            "A burst of 20 edits 40 ms apart at 1/4: %d render(s) started, %d publish(es), the last edit to its "
            "frames %.1f ms: %.0f ms waiting, %.1f ms its render, %.1f ms more (goal: one render, one "
            "publish, within the wait plus that render, 5 ms given for the hops between threads) %s\n",
            renders, publishes, lastToPublish, debounceMs, renderMs.load(), lastToPublish - bound,
            renders == 1 && publishes == 1 && lastToPublish <= bound + 5 ? "met" : "MISSED");
    }

    // An edit landing while a full-scale render on one thread is part-way through.
    {
        PreviewController preview;
        preview.threads = 1;
        // What the first render tells the main thread. It is held by shared_ptr, which the
        // renderer and the log callback copy, so it outlives whichever of them finishes last.
        struct Call {
            std::atomic<int> drawn{0};
            std::atomic<bool> stopped{false};
            QElapsedTimer stoppedAt;
        };
        auto first = std::make_shared<Call>();
        std::atomic<int> calls{0};
        QElapsedTimer overtaken;
        std::atomic<int> drawnWhenOvertaken{0};
        preview.renderer = [&, first](const PreviewController::Request& request, const Cancellation& cancellation,
                                      const std::shared_ptr<PictureCache>& pictures) {
            // fetch_add returns the value before the addition, so 0 goes to the first render alone
            // and the second leaves the counts untouched.
            const bool isFirst = calls.fetch_add(1) == 0;
            RenderRunner runner{request.bundle, request.tmpl, request.templateFile,
                                [isFirst, first](const std::string& line) {
                                    // A group's first log line comes as it is handed over.
                                    if (isFirst && line.rfind("  \u2022", 0) == 0) {
                                        // The rfind with position 0 is a test for a prefix, so
                                        // other log lines are not counted.
                                        ++first->drawn;
                                        // Wakes the main thread's wait below.
                                        QMetaObject::invokeMethod(
                                            qApp, [] {}, Qt::QueuedConnection);
                                    }
                                }};
            runner.threads = request.threads;
            // The controller's own cancellation goes to the runner, which is how the second
            // request can reach a render already running.
            runner.cancellation = cancellation;
            try {
                return runner.renderListing(request.set, request.locale, request.device, request.appearance,
                                            ListingOptions{request.scale, pictures});
            } catch (const Cancelled&) {
                if (isFirst) {
                    // The timer must start before the flag is set: the main thread reads the timer
                    // only once it has seen the flag.
                    first->stoppedAt.start();
                    first->stopped = true;
                }
                // Passed on so that the controller sees a cancelled render and not a result.
                throw;
            }
        };
        int publishes = 0;
        QObject::connect(&preview, &PreviewController::framesChanged, [&] { ++publishes; });
        QElapsedTimer wall;
        wall.start();
        preview.render(listing.edited(1), 0ms);
        waitFor([&] { return first->drawn.load() >= 2; });
        const double at = static_cast<double>(wall.nsecsElapsed()) / 1e6;
        // Taken just before the second request. It can be above 2, since the render goes on while
        // the main thread wakes.
        drawnWhenOvertaken = first->drawn.load();
        overtaken.start();
        preview.render(listing.edited(1), 0ms);
        waitFor([&] { return publishes > 0 && !preview.isRendering(); });
        // Both timers run to nearly the same moment, so their difference is the time from the new
        // edit to the stop: 900 ms since the edit less 870 ms since the stop gives 30 ms. A render
        // that never stopped gives -1.
        const double stopMs =
            first->stopped ? static_cast<double>(overtaken.nsecsElapsed() - first->stoppedAt.nsecsElapsed()) / 1e6 : -1;
        const int extra = first->drawn.load() - drawnWhenOvertaken.load();
        std::printf(
            "An edit %.0f ms into a full-scale render on one thread (%d of 6 frames drawn): the render %s after "
            "%d more frame(s), %.1f ms later; %d publish(es), the new edit's (goal: stops at its next frame, "
            "publishes nothing) %s\n",
            at, drawnWhenOvertaken.load(), first->stopped ? "stopped" : "DID NOT STOP", extra, stopMs, publishes,
            first->stopped && extra <= 1 && publishes == 1 ? "met" : "MISSED");
    }
    // A missed goal shows only in the text; the exit code stays 0.
    return 0;
}
