// Times one edit of a large project as the window makes it: 120,000 flows in a
// project.json of about 15.5 MB, just under the engine's file limit, and one
// set whose Dark the inspector turns off and on again. An edit is the
// editor's copy handed to the store (identities, the change test, what is
// unsaved, the pending renames, an undo step kept), then what the window's
// title, unsaved banner, toolbar and menus read of it. No set has a run
// controller here (nothing is routed), so the sets' out-of-date refresh is
// not in it. Also the
// memory each undo step keeps. Goals: under 300 ms an edit, under 5 MB a step.

#include "LargeEditBench.h"

#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/ProjectWindow/ToolbarItems.h"
#include "VeltrixUI/ProjectWindow/UnsavedBanner.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "bench/Files.h"
#include "bench/Median.h"
#include "tests/support/Store.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

namespace {

constexpr int kFlows = 120000;
constexpr int kEdits = 21;
constexpr double kGoalMs = 300;
constexpr double kGoalStepMB = 5;

// The sample's kinds of flow, as project.json spells them.
const char* const kSteps[3] = {
    R"([{"launch":{"arguments":["-link","mossgate://garden"]}},{"waitFor":{"identifier":"garden-grid"}}])",
    R"([{"launch":{"arguments":["-link","mossgate://journal"]}},{"tap":{"identifier":"journal-monty-leaf"}},)"
    R"({"waitFor":{"identifier":"journal-entry"}}])",
    R"([{"launch":{"arguments":["-link","mossgate://shop"]}},{"waitFor":{"identifier":"shop-list"}}])",
};

// A set of six frames on two devices, and the flows written into the
// project's text (encoding them one by one would take the writer minutes).
QByteArray largeProject() {
    Project p;
    p.app.bundleID = "org.example.garden";
    p.devices["phone"].simulator = "iPhone 16 Pro Max";
    p.devices["tablet"].simulator = "iPad Pro 13-inch (M4)";
    p.flows["garden"] = {FlowStep::launch()};
    CaptureSet set;
    set.locales = {"en-US", "de-DE"};
    set.devices = {"phone", "tablet"};
    set.appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
    for (int f = 0; f < 6; ++f)
        set.frames.push_back(Frame{"frame-" + std::to_string(f), "garden", std::nullopt, std::nullopt});
    p.sets["app-store"] = set;
    std::string text = p.encoded().toStdString();
    std::string flows;
    for (int i = 0; i < kFlows; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "flow-%06d", i);
        flows += "\n    \"" + std::string(name) + "\": " + kSteps[i % 3] + ",";
    }
    const std::string opening = "\"flows\": {";
    text.insert(text.find(opening) + opening.size(), flows);
    return QByteArray::fromStdString(text);
}

}  // namespace

int largeEditBench() {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "Large";
    const QByteArray bytes = largeProject();
    bench::put(folder / "project.json", bytes);

    SimulatorClaims claims{SimulatorClaims::Listing{}};
    ProjectStore store(folder, claims, nullptr);
    if (store.loadError()) {
        std::printf("the large project did not load: %s\n", store.loadError()->c_str());
        return 1;
    }
    // Edits a second apart, so each is an undo step of its own.
    auto now = std::chrono::steady_clock::now();
    store.setUndoClock([&now] { return now; }, [] { return false; });
    UndoManager undo;
    ProjectWindowModel model(store);
    model.setUndoManager(&undo);
    // No route: the set's run controller stays unmade.

    std::vector<double> storeMs;
    std::vector<double> readMs;
    std::size_t read = 0;
    const std::size_t heldBefore = mallinfo2().uordblks;
    for (int i = 0; i < kEdits; ++i) {
        now += std::chrono::seconds(1);
        QElapsedTimer timer;
        timer.start();
        Project edited = *store.project();  // what the inspector hands the store
        CaptureSet& set = edited.sets.at("app-store");
        if (set.appearances.size() == 2)
            set.appearances.pop_back();
        else
            set.appearances.push_back(veltrix::Appearance::dark);
        store.setProject(std::move(edited));
        storeMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        read += model.navigationSubtitle().size();
        read += UnsavedBanner::facts(model, model, model, store, model).saveProblems.size();
        read += ToolbarItems::facts(model, store, model, model).subtitle.size();
        read += model.facts().isDirty ? 1 : 0;
        readMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    const double stepMB = static_cast<double>(mallinfo2().uordblks - heldBefore) / kEdits / (1 << 20);

    std::vector<double> editMs;
    for (std::size_t i = 0; i < storeMs.size(); ++i) editMs.push_back(storeMs[i] + readMs[i]);
    const double median = bench::median(editMs);
    std::printf("large project: %d flows, project.json %.1f MB; %d edits of one set, each an undo step\n", kFlows,
                static_cast<double>(bytes.size()) / 1e6, kEdits);
    std::printf(
        "one edit and the window's reading of it: median %.1f ms (the store's change %.1f ms, the title, banner, "
        "toolbar and menus %.1f ms; goal < %.0f ms); undo keeps %.2f MB a step (goal < %.0f MB)\n",
        median, bench::median(storeMs), bench::median(readMs), kGoalMs, stepMB, kGoalStepMB);
    return read > 0 && undo.canUndo() && median < kGoalMs && stepMB < kGoalStepMB ? 0 : 1;
}
