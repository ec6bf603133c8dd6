// Times the setup checklist and the sample's installation.
//
// 1. A generated set of 1,920 cells (40 locales x 4 devices x 2 appearances
//    x 6 frames) and a 12-check report: the main-thread time of a finished
//    check landing on the SetupModel and the checklist it shows (narrowing
//    to the cells, the rows updated in place, the runnable cells), two
//    reports taking turns so every landing changes a row's texts. Goal: median of 50
//    under 8 ms.
// 2. SampleProject::prepare of the carried sample into a new folder beside
//    cp -a of it, taking turns. Goal: at most 1.5 x cp -a.
// 3. A second prepare, with nothing to do. Goal: under 1 ms.

#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Setup/Views/SetupSheet.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "bench/Files.h"
#include "bench/Median.h"
#include "bench/NoTools.h"
#include "tests/support/Store.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace veltrix;

namespace {

constexpr int kLocales = 40;
constexpr int kDevices = 4;
constexpr int kFrames = 6;
constexpr int kLandings = 50;
constexpr int kCopies = 7;
constexpr double kLandingGoalMs = 8;
constexpr double kCopyGoalRatio = 1.5;
constexpr double kAgainGoalMs = 1;

using bench::numbered;

Project generated() {
    Project p;
    p.app.bundleID = "org.example.garden";
    for (int d = 0; d < kDevices; ++d) p.devices[numbered("phone-", d)].simulator = numbered("iPhone ", d);
    CaptureSet set;
    const char* const languages[10] = {"en", "de", "fr", "es", "it", "ja", "ko", "nl", "pt", "sv"};
    const char* const regions[4] = {"US", "DE", "CA", "BR"};
    for (int l = 0; l < kLocales; ++l) set.locales.push_back(std::string(languages[l % 10]) + "-" + regions[l / 10]);
    for (int d = 0; d < kDevices; ++d) set.devices.push_back(numbered("phone-", d));
    set.appearances = {Appearance::light, Appearance::dark};
    for (int f = 0; f < kFrames; ++f) {
        p.flows[numbered("flow-", f)] = {FlowStep::launch(), FlowStep::waitFor(ElementQuery{.identifier = "screen"})};
        set.frames.push_back(Frame{numbered("frame-", f), numbered("flow-", f), std::nullopt, std::nullopt});
    }
    p.sets["store"] = set;
    return p;
}

// Xcode, its licence, a runtime, the screen reader, and a simulator and an
// app per device: the last simulator missing or named twice in turn (its row
// stays and is updated), the second app missing, the last one not checked.
SetupReport report(bool namedTwice) {
    using R = SetupCheck::Result;
    std::vector<std::string> all;
    for (int d = 0; d < kDevices; ++d) all.push_back(numbered("phone-", d));
    std::vector<SetupCheck> checks{
        {SetupCheck::Xcode{"/Applications/Xcode.app", "Xcode 16.2"}, R::passed, {}, {}},
        {SetupCheck::Licence{}, R::passed, {}, {}},
        {SetupCheck::Runtime{"iOS 18.2"}, R::passed, all, {}},
        {SetupCheck::AccessibilityReader{{"flow-0"}}, R::passed, {}, {}},
    };
    for (int d = 0; d < kDevices; ++d) {
        const std::string key = all[d];
        const bool missing = d == kDevices - 1;
        checks.push_back(
            {SetupCheck::Simulator{key, numbered("iPhone ", d), missing ? (namedTwice ? 2 : 0) : 1},
             missing ? R::failed : R::passed,
             {key},
             missing ? std::vector<SetupFix>{SetupFix{SetupFix::ChooseSimulator{key}}} : std::vector<SetupFix>{}});
    }
    for (int d = 0; d < kDevices; ++d) {
        const std::string key = all[d];
        const R result = d == kDevices - 1 ? R::notChecked : d == 1 ? R::failed : R::passed;
        checks.push_back({SetupCheck::App{key, numbered("iPhone ", d), "Garden"},
                          result,
                          {key},
                          result == R::failed
                              ? std::vector<SetupFix>{SetupFix{SetupFix::InstallBuild{key, "U"}},
                                                      SetupFix{SetupFix::CopyCommand{"xcrun simctl install"}}}
                              : std::vector<SetupFix>{}});
    }
    return {checks};
}

double landings(const fs::path& folder) {
    const Project project = generated();
    bench::put(folder / "project.json", project.encoded());
    ui::SimulatorClaims claims{ui::SimulatorClaims::Listing{}};
    ui::ProjectStore store(folder, claims, nullptr);
    store.usage = nullptr;
    store.setupChecker = SetupChecker(Simctl(std::make_shared<bench::NoTools>()), SimulatorApps{folder / "Devices"});
    const std::vector<Cell> cells = project.cells("store", {});
    std::printf("set: %zu cells, report: %zu checks\n", cells.size(), report(true).checks.size());
    auto model = std::make_shared<ui::SetupModel>(store, store,
                                                  ui::SetupRequest{"store", cells, {}, false, std::nullopt, false});
    ui::SetupSheet sheet(model);
    sheet.show();
    QApplication::processEvents();
    model->landCheck(report(false), project);
    int turn = 0;
    const auto times = bench::timesMs(kLandings, [&] { model->landCheck(report(++turn % 2 == 0), project); });
    std::printf("rows shown: %zu, runnable cells: %zu\n", sheet.rows().size(), model->runnableCells().size());
    return bench::median(times);
}

double copyTree(const fs::path& from, const fs::path& to) {
    QElapsedTimer timer;
    timer.start();
    QProcess cp;
    cp.start("cp", {"-a", QString::fromStdString(from.string()), QString::fromStdString(to.string())});
    cp.waitForFinished(-1);
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    ui::UserDefaults::setStandard(
        std::make_unique<ui::UserDefaults>(DefaultsStore("setup.bench", (root / "config").string())));

    const double landing = landings(root / "project");
    std::printf("a check landing on the checklist: median %.2f ms of %d (goal under %.0f ms): %s\n", landing, kLandings,
                kLandingGoalMs, landing < kLandingGoalMs ? "met" : "NOT met");

    const auto sample = SampleProject::bundled();
    if (!sample) {
        std::printf("no carried sample: cmake --build <build> --target carried_sample\n");
        return 1;
    }
    std::vector<double> prepares, copies;
    for (int i = 0; i <= kCopies; ++i) {
        const fs::path installed = root / numbered("installed-", i) / "Sample Project";
        QElapsedTimer timer;
        timer.start();
        SampleProject::prepare(sample, installed);
        const double prepared = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        const double copied = copyTree(*sample, root / numbered("copied-", i));
        // The first of each warms the caches.
        if (i == 0) continue;
        prepares.push_back(prepared);
        copies.push_back(copied);
    }
    const double prepare = bench::median(prepares);
    const double copy = bench::median(copies);
    const double ratio = prepare / copy;
    std::printf("prepare into a new folder: median %.1f ms, cp -a %.1f ms, ratio %.2f (goal at most %.1f): %s\n",
                prepare, copy, ratio, kCopyGoalRatio, ratio <= kCopyGoalRatio ? "met" : "NOT met");

    const fs::path installed = root / "installed-0" / "Sample Project";
    const double again = bench::medianMs(kLandings, [&] { SampleProject::prepare(sample, installed); });
    std::printf("prepare again, nothing to do: median %.3f ms (goal under %.0f ms): %s\n", again, kAgainGoalMs,
                again < kAgainGoalMs ? "met" : "NOT met");
    return 0;
}
