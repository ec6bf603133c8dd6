// Preflight over a saved set of 200 captures: the whole driver with every
// screenshot new to the caches and with the caches warm, then the
// translation and status-bar checks on their own.

#include "SavedSet.h"

#include "../Median.h"

#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Preflight/DateCheck.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Preflight/StatusBarCheck.h"
#include "VeltrixKit/Preflight/TextChecker.h"
#include "VeltrixKit/Preflight/TranslationCheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <map>
#include <thread>

namespace {

// User and system time of the whole process, summed over its threads, so the difference around a
// call can exceed the wall time once several threads work.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A timeval keeps whole seconds and microseconds apart: 2 s and 500000 µs give 2.5.
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Timed {
    double wallMs = 0;
    double cpuMs = 0;
    veltrix::PreflightReport report;
};

// One whole check, with its findings kept beside its times so that main can compare them. The CPU
// reading is taken outside the wall clock at both ends, so its span slightly encloses the wall
// span.
Timed timedCheck(const veltrix::Preflight& preflight) {
    Timed t;
    const double cpu = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    t.report = preflight.check(bench::SavedSet::set);
    t.wallMs = static_cast<double>(wall.nsecsElapsed()) / 1e6;
    t.cpuMs = (cpuSeconds() - cpu) * 1000;
    return t;
}

// Sorts its own copy by wall time and returns the whole middle run, so the CPU time and the report
// belong to the run whose wall time is shown. Three runs give index 1, five give index 2. The list
// must not be empty.
Timed medianOf(std::vector<Timed> runs) {
    std::sort(runs.begin(), runs.end(), [](const Timed& a, const Timed& b) { return a.wallMs < b.wallMs; });
    return runs[runs.size() / 2];
}

// Both rates come from one run: 200 captures in 500 ms are 400 captures/s, and 1500 ms of CPU over
// those 500 ms are 3.0 cores busy.
void print(const char* what, const Timed& t) {
    std::printf("  %-34s %8.1f ms  %7.1f captures/s  (%.1f cores busy)\n", what, t.wallMs,
                t.report.checked / (t.wallMs / 1000), t.cpuMs / t.wallMs);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QElapsedTimer made;
    made.start();
    // 50 frames in two languages and two appearances make the 200 captures.
    const bench::SavedSet saved(50);
    std::printf("preflight of %zu saved captures, 1320 x 2868, %u cores (made in %.1f s)\n", saved.records.size(),
                std::thread::hardware_concurrency(), static_cast<double>(made.elapsed()) / 1000);

    const veltrix::Preflight preflight{saved.bundle};
    // Cold runs both ways: screenshots decoded whole, then only their strips.
    const auto coldRuns = [&](bool whole, int firstRound) {
        // A static switch that outlasts this call. The second series leaves it false, so the warm
        // runs below use strips too.
        veltrix::StatusBarCheck::decodeWholeScreenshots = whole;
        std::vector<Timed> cold;
        // The two series take rounds 1 to 3 and 4 to 6, so no round number is used twice. A
        // modification time seen before could let a cached mask fit, and the run would not be
        // cold.
        for (int round = firstRound; round < firstRound + 3; ++round) {
            // Touched before the clock starts, so the cost of it is not in the result.
            saved.touchScreenshots(round);
            cold.push_back(timedCheck(preflight));
        }
        return medianOf(cold);
    };
    const Timed wholeCold = coldRuns(true, 1);
    const Timed c = coldRuns(false, 4);
    std::vector<Timed> warm;
    // Nothing is touched here: the screenshots keep the times of round 6, for which the last cold
    // run filled the caches.
    for (int round = 0; round < 5; ++round) warm.push_back(timedCheck(preflight));
    std::printf("whole driver (median of 3 and of 5)\n");
    print("new screenshots, decoded whole", wholeCold);
    print("new screenshots, strips only", c);
    print("caches warm", medianOf(warm));
    // Above 1 means strips win: 900 ms against 300 ms prints 3.0x. The findings compared are those
    // of the two median runs.
    std::printf("  strips only: %.1fx as fast as whole decodes, %s findings\n", wholeCold.wallMs / c.wallMs,
                wholeCold.report == c.report ? "same" : "DIFFERENT");
    std::map<std::string, int> found;
    for (const auto& problem : c.report.problems) ++found[std::string(veltrix::rawValue(problem.check))];
    std::printf("  found:");
    for (const auto& [check, count] : found) std::printf(" %s %d", check.c_str(), count);
    std::printf(", %zu unchecked\n", c.report.unchecked.size());

    // The translation check alone, one German capture against its English one.
    const auto output = saved.bundle.outputRoot();
    std::map<std::string, veltrix::ScreenText> screens;
    for (const auto& r : saved.records) {
        QFile file(QString::fromStdString((output / *r.accessibilityTree).string()));
        file.open(QIODevice::ReadOnly);
        screens[r.id] = veltrix::ScreenText(veltrix::AccessibilityTree::parse(file.readAll()));
    }
    // Points into the map above, whose elements stay where they are; screens must outlive the
    // pairs.
    std::vector<std::pair<const veltrix::ScreenText*, const veltrix::ScreenText*>> pairs;
    std::vector<veltrix::ScreenText> german;
    for (const auto& r : saved.records)
        if (r.locale == "de-DE" && r.appearance == veltrix::Appearance::light) {
            // The two ids differ only in the locale code, so swapping it finds the English capture
            // of the same frame and appearance. An id without the code, or one with no English
            // counterpart, throws std::out_of_range.
            std::string base = r.id;
            base.replace(base.find("de-DE"), 5, "en-US");
            pairs.emplace_back(&screens.at(base), &screens.at(r.id));
            german.push_back(screens.at(r.id));
        }
    std::set<std::string> chrome;
    // The set left by the last run goes into each leak call below, so this has to run first.
    const double chromeMs = bench::medianMs(5, [&] { chrome = veltrix::TranslationCheck::chrome(german); });
    int leaks = 0;
    const double leakMs = bench::medianMs(5, [&] {
        // The work is repeated for the median; without the reset the count would add up over the
        // runs.
        leaks = 0;
        for (const auto& [base, target] : pairs)
            leaks += veltrix::TranslationCheck::leak(*base, "en-US", *target, "de-DE", chrome).has_value();
    });
    std::printf("translation check alone (median of 5)\n");
    std::printf("  chrome of %zu screens              %8.2f ms\n", german.size(), chromeMs);
    std::printf("  %zu pairs compared               %8.2f ms  %7.0f pairs/s  (%d leaks)\n", pairs.size(), leakMs,
                pairs.size() / (leakMs / 1000), leaks);

    // The status-bar strip alone, on one thread: decoding dominates.
    const auto shot = output / saved.records.front().outputs[0].path;
    QImage image;
    // The image of the last decode stays for the mask timing below.
    const double decodeMs = bench::medianMs(5, [&] { image = veltrix::Images::load(shot); });
    std::optional<QImage> strip;
    const double stripMs = bench::medianMs(9, [&] { strip = veltrix::StatusBarCheck::strip(shot); });
    std::optional<veltrix::StatusBarCheck::Mask> mask;
    const double maskMs = bench::medianMs(9, [&] { mask = veltrix::StatusBarCheck::mask(image); });
    veltrix::StatusBarCheck::Masks masks;
    // Fifty copies of one mask under the names "0" to "49": the comparison gets a realistic number
    // of masks, but no clock that differs.
    for (std::size_t i = 0; i < 50; ++i) masks.emplace_back(std::to_string(i), *mask);
    const double compareMs = bench::medianMs(9, [&] { veltrix::StatusBarCheck::outliers(masks, std::nullopt); });
    std::printf("status-bar check alone, one thread (median)\n");
    std::printf("  decode one screenshot             %8.2f ms\n", decodeMs);
    std::printf("  decode only its strip             %8.2f ms  (%d rows)\n", stripMs, strip ? strip->height() : 0);
    std::printf("  mask its strip                    %8.2f ms  (%d x %d)\n", maskMs, mask->width, mask->height);
    std::printf("  outliers of 50 masks              %8.2f ms\n", compareMs);

    // Long texts with many findings: each should take well under 100 ms.
    std::string lorem;
    // 28 characters 4000 times: a label of 112,000.
    for (int i = 0; i < 4000; ++i) lorem += "lorem ipsum dolor sit amet, ";
    // The first entry occurs in each repetition of the text, the other four nowhere in it.
    const veltrix::TextChecker allowing({.allow = {"dolor sit amet", "garden", "fern", "basil", "monty"}}, "en-US",
                                        veltrix::PreflightReference{});
    std::size_t placeholders = 0;
    const double loremMs = bench::medianMs(
        3, [&] { placeholders = allowing.placeholders(lorem, "StaticText", std::nullopt, std::nullopt).size(); });
    std::string dates;
    for (int i = 0; i < 50000; ++i) dates += "1/2/24 ";
    // Every date before the rule's earliest day, so each is a finding.
    veltrix::PreflightSettings early;
    // Read month first, as in en-US, 1/2/24 is 2 January 2024, 30 days before this bound. Read day
    // first it would be 1 February itself and no longer before it.
    early.dates = {
        veltrix::DateRule{veltrix::PreflightElement{.type = "StaticText"}, "2024-02-01", std::nullopt, std::nullopt}};
    const veltrix::TextChecker dating(early, "en-US", veltrix::PreflightReference{});
    std::size_t days = 0;
    const double datesMs = bench::medianMs(
        3, [&] { days = veltrix::DateCheck::dates(dating, dates, "StaticText", std::nullopt, std::nullopt).size(); });
    std::printf("text checks on long texts (median of 3)\n");
    std::printf("  %zu-character label, 5 allow entries %8.2f ms  (%zu findings)\n", lorem.size(), loremMs,
                placeholders);
    std::printf("  \"1/2/24 \" 50,000 times            %8.2f ms  (%zu findings)\n", datesMs, days);
    return 0;
}
