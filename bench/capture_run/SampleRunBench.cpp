// The sample's whole set run once on a fresh stand-in device set, each cell's
// wall time split three ways: inside the stand-ins (the simulator tool and
// AXe, timed around the process runner), Veltrix's own work (this process's
// CPU time outside those calls), and the pauses the capture rules prescribe
// (the rest: the run sleeping in settle waits and polls, read, link and
// swipe pauses).

#include "Bench.h"
#include "bench/StandInHome.h"
#include "tests/support/BuildPaths.h"

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RunManifest.h"

#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>

namespace bench {

namespace {

namespace fs = std::filesystem;
using namespace veltrix;

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Every program the engine starts goes through here.
class TimingRunner : public ProcessRunner {
public:
    explicit TimingRunner(std::shared_ptr<ProcessRunner> inner) : inner_(std::move(inner)) {}

    using ProcessRunner::run;
    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      const Environment& environment, const Cancellation& cancellation) override {
        const double wall = wallSeconds();
        const double cpu = processCpuSeconds();
        struct Account {
            TimingRunner& runner;
            double wall, cpu;
            bool screenshot;
            ~Account() {
                runner.wall += wallSeconds() - wall;
                const double end = processCpuSeconds();
                runner.cpuInside += end - cpu;
                ++runner.calls;
                runner.ownAtEnd = end - runner.cpuInside;
                runner.afterScreenshot = screenshot;
            }
        } account{*this, wall, cpu, std::find(arguments.begin(), arguments.end(), "screenshot") != arguments.end()};
        return inner_->run(executable, arguments, environment, cancellation);
    }

    double wall = 0;       // seconds spent waiting for the programs
    double cpuInside = 0;  // this process's CPU time meanwhile (pipe reads)
    int calls = 0;
    double ownAtEnd = 0;           // this process's own CPU time when the last program ended
    bool afterScreenshot = false;  // the last program took a screenshot

private:
    std::shared_ptr<ProcessRunner> inner_;
};

struct Split {
    double wall = 0, standIns = 0, own = 0;
    int calls = 0;
};

// The median seconds of `work` over each item.
template <typename Item, typename Work>
double medianOver(const std::vector<Item>& items, const Work& work) {
    std::vector<double> seconds;
    for (const Item& item : items) {
        const auto start = std::chrono::steady_clock::now();
        work(item);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (seconds.empty()) return 0;
    std::sort(seconds.begin(), seconds.end());
    return seconds[seconds.size() / 2];
}

}  // namespace

void sampleRun() {
    const std::string build = veltrix::testing::buildPath();
    const std::string tools = build + "/standins/bin";
    const std::string app = build + "/Mossgate.app";
    if (!fs::exists(tools + "/xcrun") || !fs::exists(app + "/Info.plist")) {
        std::printf("sample run: skipped, build the stand-ins and Mossgate first\n");
        return;
    }
    bench::StandInHome home;
    QTemporaryDir work;
    qputenv("HOME", home.path().toUtf8());
    qputenv("LUMENO_TOOLS", tools.c_str());
    const fs::path folder = fs::path(work.path().toStdString()) / "Sample";
    fs::create_directories(folder);
    fs::copy_file(veltrix::testing::sourcePath("/SampleProject/project.json"), folder / "project.json");
    fs::create_directory_symlink(app, folder / "Mossgate.app");
    const ProjectBundle bundle = ProjectBundle::load(folder.string());

    auto timing = std::make_shared<TimingRunner>(std::make_shared<SystemProcessRunner>());
    const Simctl simctl(timing);
    std::set<std::string> names;
    for (const auto& [key, slot] : bundle.project.devices)
        if (slot.simulator) names.insert(*slot.simulator);
    std::vector<std::string> udids;
    for (const SimulatorDevice& device : simctl.availableDevices()) {
        if (!names.contains(device.name)) continue;
        simctl.boot(device.udid);
        simctl.install(device.udid, app);
        udids.push_back(device.udid);
    }

    CaptureRunner runner(bundle, simctl, nullptr, [](const std::string&) {});
    runner.keepsMacAwake = false;
    Split total;
    Split start;
    auto now = [&] {
        return Split{wallSeconds(), timing->wall, processCpuSeconds() - timing->cpuInside, timing->calls};
    };
    // Veltrix's own work after a screenshot until its settle progress is the
    // settle decode; after the cell's last program until the cell is done,
    // its storing (the picture, the tree and the journal line).
    double settleDecode = 0, storing = 0;
    int decodes = 0;
    const auto sinceLastProgram = [&] { return processCpuSeconds() - timing->cpuInside - timing->ownAtEnd; };
    runner.onEvent = [&](const RunEvent& event) {
        if (event.as<RunEvent::CellStarted>()) start = now();
        if (event.as<RunEvent::Settling>() && timing->afterScreenshot) {
            settleDecode += sinceLastProgram();
            ++decodes;
            timing->afterScreenshot = false;
        }
        if (event.as<RunEvent::CellFinished>()) {
            storing += sinceLastProgram();
            const Split end = now();
            total.wall += end.wall - start.wall;
            total.standIns += end.standIns - start.standIns;
            total.own += end.own - start.own;
            total.calls += end.calls - start.calls;
        }
    };
    const RunSummary summary = runner.run(bundle.project.sets.begin()->first, {});
    for (const auto& udid : udids) simctl.shutdown(udid);

    const double cells = static_cast<double>(summary.records.size());
    const double pauses = total.wall - total.standIns - total.own;
    std::printf("sample run: %d cells, %d captured\n", static_cast<int>(cells), summary.captured());
    std::printf("  per cell: %.0f ms wall, %.1f tool calls\n", 1000 * total.wall / cells, total.calls / cells);
    std::printf("    inside the stand-ins  %7.0f ms  %5.1f %%\n", 1000 * total.standIns / cells,
                100 * total.standIns / total.wall);
    std::printf("    prescribed pauses     %7.0f ms  %5.1f %%\n", 1000 * pauses / cells, 100 * pauses / total.wall);
    const double ownShare = 100 * total.own / total.wall;
    std::printf("    Veltrix's own work    %7.0f ms  %5.1f %%  (goal under 5 %%, %s)\n", 1000 * total.own / cells,
                ownShare, ownShare < 5 ? "met" : "not met");
    std::printf(
        "      settle decodes      %7.1f ms  (%.1f screenshots a cell; a new one decoded, reduced and compared)\n",
        1000 * settleDecode / cells, decodes / cells);
    std::printf("      storing             %7.1f ms  (the picture written and renamed, the tree, the journal line)\n",
                1000 * storing / cells);
    std::printf("      the rest            %7.1f ms  (flows, settle waits' bookkeeping, records, events)\n",
                1000 * (total.own - settleDecode - storing) / cells);

    // Storing's two larger parts alone, on the run's own pictures and records.
    std::vector<std::pair<QImage, CellRecord>> captured;
    for (const CellRecord& record : summary.records)
        if (const CellRecord::Output* shot = record.screenshot())
            captured.emplace_back(Images::loadScreenshot(bundle.outputRoot() / shot->path), record);
    QTemporaryDir scratch;
    const fs::path aside = fs::path(scratch.path().toStdString());
    const double write =
        medianOver(captured, [&](const auto& one) { Images::writeOpaquePNG(one.first, aside / "picture.png"); });
    const fs::path journaled = RunManifest::file(aside, "set");
    fs::create_directories(journaled.parent_path());
    const double journal = medianOver(captured, [&](const auto& one) {
        RunManifest::appendToJournal(journaled, {one.second}, ManifestDates::now());
    });
    std::printf("      alone: a picture written and renamed %.1f ms, a journal line %.2f ms (medians of %zu)\n",
                1000 * write, 1000 * journal, captured.size());
}

}  // namespace bench
