// A run, `status` and `preflight` over a large set: the sample captured on
// the stand-ins, then a project of 2,000 frames × 3 locales × 2 devices × 2
// appearances (24,000 records, the captures hard-linked to the sample's).
// A `status` there with no preflight.cache on eight cores, one cell's
// `veltrix run` there against the same cell in the sample's set, and
// `status` and `preflight` on one core with the cache warm, each three
// times, in processes of their own.

#include "bench/StandInHome.h"
#include "tests/support/BuildPaths.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Preflight/PreflightCache.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace veltrix;

constexpr int kFrames = 2000;
constexpr int kTurns = 3;
const char* const kSet = "app-store";
const std::vector<std::string> kLocales{"en-US", "de-DE", "fr-FR"};

struct Measured {
    double wall = 0;  // seconds
    double cpu = 0;   // user + system seconds
    double peakMB = 0;
    int status = -1;
};

// Runs a program with its output to `log`, timing it from spawn to exit;
// its peak memory comes from scale_peak, which runs it.
Measured measure(const std::vector<std::string>& command, const fs::path& log) {
    const fs::path report = log.parent_path() / "peak.txt";
    std::vector<std::string> arguments{testing::buildPath() + "/bin/scale_peak", report.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    Measured out;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return out;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    out.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    out.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    if (std::FILE* in = std::fopen(report.c_str(), "r")) {
        long kilobytes = 0;
        if (std::fscanf(in, "%ld", &kilobytes) == 1) out.peakMB = static_cast<double>(kilobytes) / 1024.0;
        std::fclose(in);
    }
    fs::remove(report);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void put(const fs::path& file, const QByteArray& bytes) {
    fs::create_directories(file.parent_path());
    QFile out(QString::fromStdString(file.string()));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) std::abort();
}

// The sample's project in `folder`, with the built app beside it.
void makeSample(const fs::path& folder, const std::string& app) {
    fs::create_directories(folder);
    fs::copy_file(testing::sourcePath("/SampleProject/project.json"), folder / "project.json");
    fs::create_directory_symlink(app, folder / "Mossgate.app");
}

// The sample's project with kFrames frames (the sample's flows in turn) in
// three locales, and a record for every cell, each a copy of the sample's
// record of its flow, device and appearance with its files hard-linked.
std::size_t makeLarge(const fs::path& folder, const fs::path& sample, const std::string& app) {
    fs::create_directories(folder);
    fs::create_directory_symlink(app, folder / "Mossgate.app");
    QFile in(QString::fromStdString((sample / "project.json").string()));
    if (!in.open(QIODevice::ReadOnly)) std::abort();
    QJsonObject project = QJsonDocument::fromJson(in.readAll()).object();
    QJsonObject sets = project["sets"].toObject();
    QJsonObject set = sets[kSet].toObject();
    const QJsonArray sampleFrames = set["frames"].toArray();
    QJsonArray frames;
    for (int i = 0; i < kFrames; ++i) {
        QJsonObject frame = sampleFrames[i % sampleFrames.size()].toObject();
        frame["name"] = QString::asprintf("frame-%04d", i + 1);
        frames.append(frame);
    }
    set["frames"] = frames;
    QJsonArray locales;
    for (const std::string& locale : kLocales) locales.append(QString::fromStdString(locale));
    set["locales"] = locales;
    sets[kSet] = set;
    project["sets"] = sets;
    put(folder / "project.json", QJsonDocument(project).toJson());

    const ProjectBundle sampleBundle = ProjectBundle::load(sample.string());
    const RunManifest captured = RunManifest::load(RunManifest::file(sampleBundle.outputRoot(), kSet), kSet);
    std::map<std::string, const CellRecord*> byFlow;  // flow|device|appearance
    const auto flowKey = [](const std::string& flow, const std::string& device, Appearance appearance) {
        return flow + "|" + device + "|" + std::string(rawValue(appearance));
    };
    std::map<std::string, std::string> flowOf;
    for (const auto& frame : sampleFrames) {
        const QJsonObject f = frame.toObject();
        flowOf[f["name"].toString().toStdString()] = f["flow"].toString().toStdString();
    }
    for (const CellRecord& record : captured.cells)
        if (record.screenshot())
            byFlow.emplace(flowKey(flowOf[record.frame], record.device, record.appearance), &record);

    const ProjectBundle bundle = ProjectBundle::load(folder.string());
    const fs::path from = sampleBundle.outputRoot();
    const fs::path to = bundle.outputRoot();
    std::vector<CellRecord> records;
    for (const Cell& cell : bundle.project.cells(kSet, MatrixFilter{})) {
        const auto source = byFlow.find(flowKey(cell.frame.flow, cell.deviceKey, cell.appearance));
        if (source == byFlow.end()) continue;
        CellRecord record = *source->second;
        record.id = cell.id();
        record.frame = cell.frame.name;
        record.locale = cell.locale;
        record.position = cell.position;
        const std::string picture = cell.relativePath();
        const auto link = [&](const std::string& existing, const std::string& made) {
            fs::create_directories((to / made).parent_path());
            fs::create_hard_link(from / existing, to / made);
        };
        link(record.outputs.front().path, picture);
        record.outputs.front().path = picture;
        if (record.accessibilityTree) {
            const std::string tree = CellRecord::treePath(picture);
            link(*record.accessibilityTree, tree);
            record.accessibilityTree = tree;
        }
        records.push_back(std::move(record));
    }
    RunManifest::make(kSet, ManifestDates::now(), records).write(RunManifest::file(to, kSet));
    return records.size();
}

struct Figures {
    std::vector<Measured> turns;
    double median(double Measured::*field) const {
        std::vector<double> values;
        for (const Measured& m : turns) values.push_back(m.*field);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
};

void print(const char* what, const Figures& figures) {
    for (const Measured& m : figures.turns)
        std::printf("  %-34s %6.2f s wall, %6.2f s CPU, %6.0f MB peak, exit %d\n", what, m.wall, m.cpu, m.peakMB,
                    m.status);
}

// The first eight cores this process may run on, as taskset names them.
std::string upToEightCores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    std::string list;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return "0-7";
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 8; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            list += (taken++ ? "," : "") + std::to_string(cpu);
        }
    return list.empty() ? "0-7" : list;
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Where the time goes over the large set, timed in this process on one core:
// a `status`'s manifest read and checks (what preflight.cache holds and the
// checks across captures) beside the command's median, and what a one-cell
// run does with the whole set: its manifest read, the fold's write (its one
// record encoded, the others copied) and the closing check of its one capture.
void printSplit(const fs::path& large, int core, double statusWall) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    sched_setaffinity(0, sizeof one, &one);
    const ProjectBundle bundle = ProjectBundle::load(large.string());
    const fs::path file = RunManifest::file(bundle.outputRoot(), kSet);
    RunManifest manifest;
    const double read = secondsOf([&] { manifest = RunManifest::load(file, kSet); });
    std::size_t problems = 0;
    const double checks = secondsOf([&] { problems = Preflight{bundle}.check(kSet, manifest.cells).problems.size(); });
    std::printf(
        "where a status goes, on one core: manifest read %.2f s, checks %.2f s (%zu problems), the rest %.2f s\n", read,
        checks, problems, std::max(0.0, statusWall - read - checks));
    // The run's fold: the record it made encoded, every other copied from the file it read.
    const fs::path copy = file.parent_path() / "manifest-copy.json";
    const ManifestText text{readWholeFile(file), manifest.cells.size()};
    const std::set<std::string> made{manifest.cells.front().id};
    const double write = secondsOf([&] { writeAtomically(copy, RunManifest::encodedKeeping(manifest, text, made)); });
    fs::remove(copy);
    const double closing = secondsOf([&] { (void)Preflight{bundle}.check(kSet, manifest.cells, made); });
    std::printf(
        "what a one-cell run spends on the whole set: manifest read %.2f s, write %.2f s, closing check %.2f s\n", read,
        write, closing);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // --split <kept large project> times only where its status and a run go.
    if (argc > 2 && std::string(argv[1]) == "--split") {
        printSplit(argv[2], std::max(0, sched_getcpu()), 0);
        return 0;
    }
    const std::string build = testing::buildPath();
    const std::string veltrix = build + "/bin/veltrix";
    const std::string tools = build + "/standins/bin";
    const std::string app = build + "/Mossgate.app";
    if (!fs::exists(tools + "/xcrun") || !fs::exists(app + "/Info.plist") || !fs::exists(veltrix)) {
        std::printf("scale: skipped, build veltrix, the stand-ins and Mossgate first\n");
        return 0;
    }
    bench::StandInHome home;
    QTemporaryDir work;
    // --keep leaves the two projects behind, to profile a command over them
    // (or time them again with --split).
    const bool keep = argc > 1 && std::string(argv[1]) == "--keep";
    work.setAutoRemove(!keep);
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("LUMENO_TOOLS", tools.c_str(), 1);
    const fs::path root = work.path().toStdString();
    const fs::path log = root / "children.log";
    const fs::path sample = root / "Sample";
    const fs::path large = root / "Large";
    makeSample(sample, app);

    // The app on the sample's simulators, booted once for every run.
    const Simctl simctl(std::make_shared<SystemProcessRunner>());
    const ProjectBundle sampleBundle = ProjectBundle::load(sample.string());
    std::vector<std::string> udids;
    for (const SimulatorDevice& device : simctl.availableDevices()) {
        bool named = false;
        for (const auto& [key, slot] : sampleBundle.project.devices) named = named || slot.simulator == device.name;
        if (!named) continue;
        simctl.boot(device.udid);
        simctl.install(device.udid, app);
        udids.push_back(device.udid);
    }
    const Measured whole = measure({veltrix, "run", "-p", sample.string()}, log);
    std::printf("the sample's 24 cells: %.1f s (exit %d)\n", whole.wall, whole.status);

    const std::vector<std::string> oneCell{"--locale", "en-US", "--device", "iphone-6.9", "--appearance", "light"};
    const auto runOne = [&](const fs::path& project, const std::string& frame) {
        std::vector<std::string> arguments{veltrix, "run", "-p", project.string(), "--frame", frame};
        arguments.insert(arguments.end(), oneCell.begin(), oneCell.end());
        return measure(arguments, log);
    };
    Figures small, big, status, preflight;
    for (int i = 0; i < kTurns; ++i) small.turns.push_back(runOne(sample, "today"));

    const auto made = std::chrono::steady_clock::now();
    const std::size_t records = makeLarge(large, sample, app);
    std::printf(
        "the large set: %zu records, made in %.1f s, manifest %.1f MB\n", records,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count(),
        static_cast<double>(fs::file_size(RunManifest::file(ProjectBundle::load(large.string()).outputRoot(), kSet))) /
            1e6);
    // Cold, as on a fresh checkout: no preflight.cache, every tree and strip
    // derived on up to eight cores. The last turn leaves the cache warm for
    // the runs and the commands after it.
    const fs::path cache = PreflightCache::file(ProjectBundle::load(large.string()).outputRoot(), kSet);
    const std::string eight = upToEightCores();
    Figures cold;
    for (int i = 0; i < kTurns; ++i) {
        fs::remove(cache);
        cold.turns.push_back(measure({"taskset", "-c", eight, veltrix, "status", "-p", large.string()}, log));
    }
    for (int i = 0; i < kTurns; ++i) big.turns.push_back(runOne(large, "frame-0001"));
    const std::string core = std::to_string(std::max(0, sched_getcpu()));
    for (int i = 0; i < kTurns; ++i)
        status.turns.push_back(measure({"taskset", "-c", core, veltrix, "status", "-p", large.string()}, log));
    for (int i = 0; i < kTurns; ++i)
        preflight.turns.push_back(measure({"taskset", "-c", core, veltrix, "preflight", "-p", large.string()}, log));
    for (const std::string& udid : udids) simctl.shutdown(udid);

    std::printf("one cell's run (frame today, en-US, iphone-6.9, light):\n");
    print("in the sample's 24 records", small);
    print("in 24,000 records", big);
    const double ratio = big.median(&Measured::wall) / small.median(&Measured::wall);
    std::printf("  median %.2f s against %.2f s: %.2f x (goal 1.5 x, %s)\n", big.median(&Measured::wall),
                small.median(&Measured::wall), ratio, ratio <= 1.5 ? "met" : "not met");
    const auto judge = [](const char* what, const Figures& figures) {
        std::printf("%s over 24,000 records on one core:\n", what);
        print(what, figures);
        const double wall = figures.median(&Measured::wall), peak = figures.median(&Measured::peakMB);
        std::printf("  median %.2f s, %.0f MB (goal 5 s and 200 MB, %s)\n", wall, peak,
                    wall <= 5 && peak <= 200 ? "met" : "not met");
    };
    std::printf("status over 24,000 records with no preflight.cache, on cores %s:\n", eight.c_str());
    print("cold status", cold);
    const double coldWall = cold.median(&Measured::wall);
    std::printf("  median %.2f s cold (goal 5 s on 8 cores, %s), beside %.2f s warm on one core below (goal 3 s, %s)\n",
                coldWall, coldWall <= 5 ? "met" : "not met", status.median(&Measured::wall),
                status.median(&Measured::wall) <= 3 ? "met" : "not met");
    judge("status", status);
    judge("preflight", preflight);
    printSplit(large, std::stoi(core), status.median(&Measured::wall));
    std::printf("load average %.1f\n", loadAverage());
    if (keep) std::printf("kept: %s\n", large.c_str());
    return 0;
}
