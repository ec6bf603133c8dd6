// Times what `veltrix status` and its preflight read over a generated output
// folder of 2,000 captures (10 frames x 50 locales x 2 devices x 2
// appearances): the manifest, every capture file and tree, the capture
// states, then the out-of-date reasons of every record. Prints the time and
// the share of each part; reading should outweigh the engine's own work.

#include "VeltrixKit/Capture/AccessibilityTree.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Core/ManifestDates.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/EnvironmentFacts.h"
#include "VeltrixKit/Records/FreshnessChecker.h"
#include "VeltrixKit/Records/OutOfDateReason.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Simulator/CaptureState.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace veltrix;

namespace {

// With the two appearances, ten frames on two devices make 40 cells per locale, so 50 locales give
// 2,000.
constexpr int kFrames = 10;
constexpr int kDevices = 2;
constexpr int kStates = 5;
constexpr int kRuns = 5;
const std::string kSet = "app-store";

Project generate() {
    Project p;
    p.app.bundleID = "org.example.garden";
    for (int d = 0; d < kDevices; ++d)
        p.devices["device-" + std::to_string(d)].simulator = "iPhone " + std::to_string(d);
    p.profiles["clean"].statusBar = StatusBar{};
    for (int s = 0; s < kStates; ++s) p.states["state-" + std::to_string(s)].path = "states/" + std::to_string(s);
    CaptureSet set;
    set.profile = "clean";
    set.locales.assign(AppStoreLocales::all.begin(), AppStoreLocales::all.end());
    for (const auto& entry : p.devices) set.devices.push_back(entry.first);
    set.appearances = {Appearance::light, Appearance::dark};
    for (int f = 0; f < kFrames; ++f) {
        ElementQuery ready;
        ready.identifier = "screen-" + std::to_string(f);
        const std::string flow = "flow-" + std::to_string(f);
        p.flows[flow] = {FlowStep::launch(), FlowStep::tap(ready), FlowStep::waitFor(ready)};
        Frame frame{"frame-" + std::to_string(f), flow};
        // Even frames start from a state and odd ones have none. The division comes first: frame 8
        // gives 8 / 2 = 4, and 4 % 5 = 4, so frames 0, 2, 4, 6 and 8 use the five states once
        // each.
        if (f % 2 == 0) frame.state = "state-" + std::to_string(f / 2 % kStates);
        set.frames.push_back(frame);
    }
    p.sets[kSet] = set;
    return p;
}

// A tree of a plausible screen: a window holding 40 labelled elements.
QByteArray treeText(const std::string& id) {
    std::string children;
    for (int i = 0; i < 40; ++i) {
        if (i) children += ",";
        children += R"({"type":"StaticText","label":"Item )" + std::to_string(i) + R"(","identifier":"item-)" +
                    std::to_string(i) + R"(","children":[]})";
    }
    // The outer array holds a single window, with the 40 elements nested under it. pass relies on
    // that when it expects one top-level node per record.
    return QByteArray::fromStdString(R"([{"type":"Window","label":")" + id + R"(","children":[)" + children + "]}]");
}

// Writes the project's states and a captured output folder; a tenth of the
// records were made from an older flow, so they come out of date.
void writeOutput(const std::filesystem::path& root, const Project& project) {
    // The state files have to be on disk before the facts are read from them below, where the
    // result is dereferenced without a test.
    for (const auto& [name, state] : project.states) {
        CaptureStateMetadata metadata{
            project.app.bundleID, QDateTime::currentDateTimeUtc().addDays(-3), "iPhone 0", "iOS 18.2", "1.0", "1", {}};
        writeAtomically(root / state.path / "state.json", encodedStateFile(metadata));
    }
    // These facts are read from the same files that pass reads later, so the inputs stored in the
    // records can be compared with what pass finds.
    EnvironmentFacts facts;
    for (const auto& [name, state] : project.states)
        facts.states[name] = *EnvironmentFacts::StateFacts::at(root / state.path);
    FreshnessChecker checker(project, facts, QDateTime::currentDateTimeUtc());
    const std::filesystem::path output = root / project.output;
    std::vector<CellRecord> records;
    int n = 0;
    for (const Cell& cell : project.cells(kSet, MatrixFilter{})) {
        CellRecord record =
            CaptureRunner::identifyingRecord(project.app.bundleID, cell, std::nullopt, {"1.0", "1", "Garden"}, "clean");
        record.status = CellRecord::Status::captured;
        record.outputs = {{"screenshot", cell.relativePath(), 1320, 2868, std::nullopt}};
        record.accessibilityTree = CellRecord::treePath(cell.relativePath());
        record.inputs = checker.inputs(kSet, cell.frame);
        record.inputs->clock = false;
        // The counter picks cells 0, 10, 20 and so on, 200 of 2,000, and replaces the flow input
        // that the checker has just worked out.
        if (n++ % 10 == 0) record.inputs->flow = "00000000000000000000000000000000";
        record.capturedAt = QDateTime::currentDateTimeUtc();
        // The file holds three bytes of text and no image, so the capture files' share of the time
        // includes no picture data.
        writeAtomically(output / cell.relativePath(), "png");
        writeAtomically(output / *record.accessibilityTree, treeText(record.id));
        // The record is moved away last, since the lines above still need its id and its tree
        // path.
        records.push_back(std::move(record));
    }
    RunManifest::make(kSet, QDateTime::currentDateTimeUtc(), records).write(RunManifest::file(output, kSet));
}

// Nanoseconds spent in each part of one pass. Only the timed parts count towards the total, not
// the setup between them.
struct Split {
    qint64 manifest = 0, states = 0, files = 0, trees = 0, engine = 0;
    qint64 total() const { return manifest + states + files + trees + engine; }
};

// Adds the time f takes to what is already there, so a part could be timed in several pieces. f
// runs on the calling thread and hands its results back through what it captures.
template <class F>
void timed(qint64& into, F&& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    into += timer.nsecsElapsed();
}

// One pass as the status command makes it, with the preflight's tree reads.
Split pass(const std::filesystem::path& root, const Project& project, std::size_t& outOfDate) {
    Split split;
    const std::filesystem::path output = root / project.output;
    RunManifest manifest;
    timed(split.manifest, [&] { manifest = RunManifest::load(RunManifest::file(output, kSet), kSet); });
    EnvironmentFacts facts;
    facts.clockIsOff = false;
    // The states are read from disk again in each pass, and before the checker below is built from
    // the facts. A state that cannot be read is left out of the facts rather than ending the pass.
    timed(split.states, [&] {
        for (const auto& [name, state] : project.states) {
            if (auto read = EnvironmentFacts::StateFacts::at(root / state.path)) facts.states[name] = *read;
        }
    });
    // Both counts should end up equal to the number of records: one for each record whose outputs
    // exist, and one top-level node for each tree.
    std::size_t present = 0, nodes = 0;
    timed(split.files, [&] {
        for (const CellRecord& record : manifest.cells) present += record.outputsExist(output);
    });
    timed(split.trees, [&] {
        for (const CellRecord& record : manifest.cells) {
            // A tree without a usable path is skipped, which leaves the node count short for the
            // check below to report.
            if (auto file = pathBelow(output, *record.accessibilityTree)) {
                nodes += AccessibilityTree::parse(readWholeFile(*file)).size();
            }
        }
    });
    // Starts from zero in each pass, so the caller ends up with the last pass's count and not a
    // sum over all of them.
    outOfDate = 0;
    timed(split.engine, [&] {
        // Building the checker is timed along with its use, as it is part of the engine's work.
        FreshnessChecker checker(project, facts, QDateTime::currentDateTimeUtc());
        // A record adds one however many reasons it has.
        for (const CellRecord& record : manifest.cells) outOfDate += !outOfDateReasons(checker, record, kSet).empty();
    });
    // A mismatch is only reported on standard error; the pass still returns its times and the exit
    // code does not change.
    if (present != manifest.cells.size() || nodes != manifest.cells.size())
        std::fprintf(stderr, "generated files missing\n");
    return split;
}

// An empty whole gives 0 instead of a division by zero.
double percentOf(qint64 part, qint64 whole) {
    return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::filesystem::path root(dir.path().toStdString());
    const Project project = generate();
    writeOutput(root, project);

    std::vector<Split> runs;
    std::size_t outOfDate = 0;
    for (int i = 0; i < kRuns; ++i) runs.push_back(pass(root, project, outOfDate));
    // Whole runs are sorted by their total and the middle one is taken, index 5 / 2 = 2. All
    // shares then come from the same run and add up to its total, which separate medians of each
    // part need not do.
    std::sort(runs.begin(), runs.end(), [](const Split& a, const Split& b) { return a.total() < b.total(); });
    const Split& median = runs[runs.size() / 2];
    const qint64 total = median.total();
    // Everything except the engine's part, so this share and the out-of-date share printed last
    // make up 100% before rounding.
    const qint64 reading = median.manifest + median.states + median.trees + median.files;
    std::printf("status over %zu captures (%zu out of date): %.1f ms, median of %d\n",
                project.cells(kSet, MatrixFilter{}).size(), outOfDate, static_cast<double>(total) / 1e6, kRuns);
    std::printf(
        "  reading manifests, trees and state files: %.0f%% (manifest %.0f%%, trees %.0f%%, states %.0f%%, "
        "capture files %.0f%%)\n",
        percentOf(reading, total), percentOf(median.manifest, total), percentOf(median.trees, total),
        percentOf(median.states, total), percentOf(median.files, total));
    std::printf("  out-of-date reasons: %.0f%%\n", percentOf(median.engine, total));
    return 0;
}
