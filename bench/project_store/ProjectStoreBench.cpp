// Times one edit of the working copy of a 200-set x 10-frame project, as the
// project store makes it on every change: the identity derived anew, the
// change test, an undo snapshot registered (never merged, the costly case)
// and the pending renames computed afresh. The goal is under 2 ms.

#include "LargeEditBench.h"
#include "SaveBench.h"
#include "VeltrixUI/ProjectStore/DiskNames.h"
#include "VeltrixUI/ProjectStore/UndoSnapshots.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;

namespace {

// Builds one generated project, keeps it untouched as the saved side and applies a chain of edits
// to a working copy, each starting from the result of the one before. Every round changes the
// project outside the clock, then times identity, comparison, snapshot and rename lookup as one
// figure. The save and large-edit benches run afterwards, and the exit code is 0 only if all three
// succeed.
constexpr int kSets = 200;
constexpr int kFrames = 10;
// One more than kSets, so the last edit wraps to set-0 (200 % 200 = 0). The odd count also gives
// the sorted times a true middle element, ms[100].
constexpr int kEdits = 201;
constexpr double kGoalMs = 2.0;

Project generate() {
    Project p;
    p.app.bundleID = "org.example.garden";
    p.devices["phone"].simulator = "iPhone";
    p.profiles["clean"] = Profile{};
    p.states["cart"] = StateReference{"states/cart"};
    for (int f = 0; f < kFrames; ++f) p.flows["flow-" + std::to_string(f)] = {FlowStep::launch()};
    for (int s = 0; s < kSets; ++s) {
        CaptureSet set;
        set.profile = "clean";
        set.locales = {"en-US", "de-DE"};
        set.devices = {"phone"};
        for (int f = 0; f < kFrames; ++f) {
            const std::string n = std::to_string(f);
            set.frames.push_back(Frame{"frame-" + n, "flow-" + n,
                                       f == 0 ? std::optional<std::string>("cart") : std::nullopt, std::nullopt});
        }
        p.sets["set-" + std::to_string(s)] = std::move(set);
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Project saved = generate();
    DiskNames disk;
    Working working{saved, disk.normalize({}, saved, saved)};
    UndoManager undo;
    UndoSnapshots<Working> snapshots({}, [] { return false; });
    snapshots.setManager(&undo);

    std::vector<double> ms;
    std::size_t pendingSets = 0;
    for (int i = 0; i < kEdits; ++i) {
        // The full copy is made before the timer starts, so it stays out of the figure. Edits pile
        // up: the 400 locales at the start are 601 after the last round.
        Project edited = *working.project;  // what an editor hands the store
        edited.sets["set-" + std::to_string(i % kSets)].locales.push_back("fr-FR");
        snapshots.breakMerge();

        QElapsedTimer timer;
        timer.start();
        Identity identity = disk.normalize(working.identity, edited, saved);
        Working next{std::move(edited), std::move(identity)};
        if (!(next == working)) {
            // The old state is moved out, not copied, and handed to the snapshot. The callback
            // holds working by reference, which works because working is declared before undo and
            // snapshots and so outlives both.
            Working previous = std::exchange(working, std::move(next));
            snapshots.record(std::move(previous), "Edit", [&working](const Working& w) { working = w; });
        }
        const PendingRenames pending = disk.pending(working);
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        pendingSets += pending.sets.size();
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double worst = ms.back();
    std::printf("project: %d sets x %d frames; %d edits, each registering an undo snapshot\n", kSets, kFrames, kEdits);
    std::printf(
        "one edit (derive identity, compare, snapshot, pending renames): median %.3f ms, max %.3f ms (goal < %.1f "
        "ms)\n",
        median, worst, kGoalMs);
    // The edits add locales and rename nothing, so a single pending set rename fails the bench
    // however fast it ran.
    const bool editMet = pendingSets == 0 && median < kGoalMs;
    // Both results are stored before they are combined, so a missed goal does not make && skip a
    // later bench.
    const bool saveMet = saveBench() == 0;
    const bool largeMet = largeEditBench() == 0;
    return editMet && saveMet && largeMet ? 0 : 1;
}
