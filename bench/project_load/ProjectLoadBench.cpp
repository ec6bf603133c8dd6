// Times the project model on a large project: 20 sets x 10 frames x 40
// locales x 4 devices x 2 appearances (64,000 cells). Expansion is timed at
// half and full size to show that it grows linearly with the cells. Then the
// peak memory of loading project files of about 10.5 MB, as a multiple of the
// file's size: one of many small flows as Veltrix writes it, and the sample
// with copies of its first flow as a generator writes them, without a blank.
// The goal is at most 10 for each.

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

using namespace veltrix;

namespace {

constexpr int kSets = 20;
constexpr int kFrames = 10;
constexpr int kLocales = 40;
constexpr int kDevices = 4;
constexpr int kRepeats = 5;

Project generate(int locales) {
    Project p;
    p.app.bundleID = "org.example.garden";
    for (int d = 0; d < kDevices; ++d)
        p.devices["device-" + std::to_string(d)].simulator = "iPhone " + std::to_string(d);
    for (int f = 0; f < kFrames; ++f) {
        ElementQuery ready;
        ready.identifier = "screen-" + std::to_string(f);
        p.flows["flow-" + std::to_string(f)] = {FlowStep::launch(), FlowStep::waitFor(ready)};
    }
    for (int s = 0; s < kSets; ++s) {
        CaptureSet set;
        set.locales.assign(AppStoreLocales::all.begin(), AppStoreLocales::all.begin() + locales);
        for (const auto& entry : p.devices) set.devices.push_back(entry.first);
        set.appearances = {Appearance::light, Appearance::dark};
        for (int f = 0; f < kFrames; ++f) {
            const std::string n = std::to_string(f);
            set.frames.push_back(Frame{"frame-" + n, "flow-" + n, std::nullopt, std::nullopt});
        }
        p.sets["set-" + std::to_string(s)] = std::move(set);
    }
    return p;
}

// Best of a few runs, in milliseconds: the least disturbed one.
double best(const std::function<void()>& work) {
    double fastest = 1e300;
    for (int i = 0; i < kRepeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, took.count());
    }
    return fastest;
}

std::size_t expandAll(const Project& project) {
    std::size_t cells = 0;
    for (const auto& entry : project.sets) cells += project.cells(entry.first, {}).size();
    return cells;
}

// A project file of about `bytes` as Veltrix writes it: one set, and flows
// of a launch and a wait for an element (about a hundred bytes each).
QByteArray manyFlows(std::size_t bytes) {
    const auto made = [](int count) {
        Project p = generate(1);
        p.sets.erase(std::next(p.sets.begin()), p.sets.end());
        for (int i = 0; i < count; ++i) {
            ElementQuery ready;
            ready.identifier = "card-" + std::to_string(i);
            p.flows["f" + std::to_string(i)] = {FlowStep::launch(), FlowStep::waitFor(ready)};
        }
        return p.encoded();
    };
    const double perFlow = static_cast<double>(made(2000).size() - made(1000).size()) / 1000;
    const std::size_t base = static_cast<std::size_t>(made(0).size());
    return made(static_cast<int>(static_cast<double>(bytes - std::min(bytes, base)) / perFlow));
}

// The sample project with copies of its first flow, written compactly, of
// about `bytes`: the densest text per value that a project file holds, so its
// decoded values weigh most against its size.
QByteArray sampleFlows(std::size_t bytes) {
    QFile file(QStringLiteral(VELTRIX_SAMPLE_PROJECT));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const Project sample = Project::decoded(file.readAll());
    if (sample.flows.empty()) return {};
    const auto& [first, steps] = *sample.flows.begin();
    const auto made = [&](int count) {
        Project p = sample;
        for (int i = 0; i < count; ++i) p.flows[first + "-" + std::to_string(i)] = steps;
        return json::write(encode(p), {.pretty = false});
    };
    const double perFlow = static_cast<double>(made(2000).size() - made(1000).size()) / 1000;
    const std::size_t base = static_cast<std::size_t>(made(0).size());
    return made(static_cast<int>(static_cast<double>(bytes - std::min(bytes, base)) / perFlow));
}

long statusKB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    }
    return -1;
}

// Run as "project_load --peak <folder>" in a process of its own, so that no
// memory this one freed and kept counts: the peak of a load above where it
// started, in bytes, on standard output.
int measurePeak(const char* folder) {
    // Writing 5 to clear_refs sets the peak back to what is resident now.
    if (!(std::ofstream("/proc/self/clear_refs") << "5")) return 1;
    const long before = statusKB("VmRSS:");
    const ProjectBundle loaded = ProjectBundle::load(folder);
    std::printf("%ld %zu\n", (statusKB("VmHWM:") - before) * 1024, loaded.project.flows.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--peak") return measurePeak(argv[2]);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "project_load: could not make a temporary folder\n");
        return 1;
    }
    const Project generated = generate(kLocales);
    {
        QFile file(dir.filePath("project.json"));
        if (!file.open(QIODevice::WriteOnly) || file.write(generated.encoded()) < 0) {
            std::fprintf(stderr, "project_load: could not write the project\n");
            return 1;
        }
    }

    ProjectBundle bundle;
    const double loadMs = best([&] { bundle = ProjectBundle::load(dir.path().toStdString()); });
    std::size_t messages = 0;
    const double validateMs = best([&] { messages = bundle.project.validate().size(); });
    std::size_t cells = 0;
    const double expandMs = best([&] { cells = expandAll(bundle.project); });
    QByteArray bytes;
    const double encodeMs = best([&] { bytes = bundle.project.encoded(); });

    const Project half = generate(kLocales / 2);
    std::size_t halfCells = 0;
    const double halfMs = best([&] { halfCells = expandAll(half); });

    std::printf("project: %d sets x %d frames x %d locales x %d devices x 2 appearances, %lld bytes\n", kSets, kFrames,
                kLocales, kDevices, static_cast<long long>(bytes.size()));
    std::printf("load (read, decode, validate): %8.2f ms\n", loadMs);
    std::printf("validate:                      %8.2f ms (%zu messages)\n", validateMs, messages);
    std::printf("expand matrix:                 %8.2f ms (%zu cells, %.0f cells/s)\n", expandMs, cells,
                cells / (expandMs / 1000.0));
    std::printf("encode:                        %8.2f ms\n", encodeMs);
    std::printf("expand, half size:             %8.2f ms (%zu cells); full/half time ratio %.2f for 2.00x cells\n",
                halfMs, halfCells, expandMs / halfMs);

    const auto peakOf = [&](const char* what, const QByteArray& flows) {
        QTemporaryDir flowsDir;
        QFile file(flowsDir.filePath("project.json"));
        if (flows.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(flows) < 0 || !file.flush()) {
            std::fprintf(stderr, "project_load: could not write the project of %s\n", what);
            return;
        }
        QProcess child;
        child.start(QString::fromLocal8Bit(argv[0]), {"--peak", flowsDir.path()});
        double peak = -1;
        if (child.waitForFinished(600000) && child.exitCode() == 0)
            peak = child.readAllStandardOutput().split(' ').value(0).toDouble();
        ProjectBundle many;
        const double manyMs = best([&] { many = ProjectBundle::load(flowsDir.path().toStdString()); });
        const double factor = peak / static_cast<double>(flows.size());
        std::printf("load of %zu %s, %.1f MB: %8.2f ms, peak memory %.1f MB, %.1f x the file (goal: at most 10): %s\n",
                    many.project.flows.size(), what, flows.size() / 1e6, manyMs, peak / 1e6, factor,
                    peak < 0       ? "not measured"
                    : factor <= 10 ? "met"
                                   : "not met");
    };
    peakOf("flows", manyFlows(10'500'000));
    peakOf("copies of the sample's first flow, compact", sampleFlows(10'500'000));
    return messages == 0 && cells == static_cast<std::size_t>(kSets) * kFrames * kLocales * kDevices * 2 ? 0 : 1;
}
