// Times the set inspector's rebuild after an edit of a generated set: 40
// locales x 4 devices x 2 appearances x 30 frames (9,600 captures). A rebuild
// is one check of the project, the problem lines of each part, and every row
// handed its facts. Goal: median of 50 under 8 ms of main thread.

#include "VeltrixUI/Inspector/SetDetailsModel.h"
#include "VeltrixUI/Inspector/Views/SetDetails.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "bench/Files.h"
#include "bench/Median.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The exit check multiplies these counts: 40 locales x 4 devices x 2 appearances x 30 frames is
// 9,600 captures. The 2 is written out there, so a change to the appearances in generated() must
// be made in main too.
constexpr int kLocales = 40;
constexpr int kDevices = 4;
constexpr int kFrames = 30;
constexpr int kRebuilds = 50;
constexpr double kGoalMs = 8;

using bench::numbered;

// The set and its frames refer to devices, flows, states and the profile by key, so a prefix
// changed where a map is filled must change where the key is used.
veltrix::Project generated() {
    veltrix::Project p;
    p.app.bundleID = "org.example.garden";
    for (int d = 0; d < kDevices; ++d) p.devices[numbered("phone-", d)].simulator = numbered("iPhone ", d);
    for (int f = 0; f < 12; ++f) p.flows[numbered("flow-", f)] = {veltrix::FlowStep::launch()};
    for (int s = 0; s < 8; ++s) p.states[numbered("state-", s)] = veltrix::StateReference{numbered("states/state-", s)};
    p.profiles["clean"] = veltrix::Profile{};
    veltrix::CaptureSet set;
    set.profile = "clean";
    const char* const languages[10] = {"en", "de", "fr", "es", "it", "ja", "ko", "nl", "pt", "sv"};
    const char* const regions[4] = {"US", "DE", "CA", "BR"};
    // The remainder picks the language and the quotient the region, so no pair repeats: 23 gives
    // es-CA and 39 gives sv-BR. More than 40 locales would index past the four regions.
    for (int l = 0; l < kLocales; ++l) set.locales.push_back(std::string(languages[l % 10]) + "-" + regions[l / 10]);
    for (int d = 0; d < kDevices; ++d) set.devices.push_back(numbered("phone-", d));
    set.appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
    // Frames share flows: 0, 12 and 24 all use flow 0. Every fifth frame also names a state, and
    // frames 0, 5, 10, 15, 20 and 25 take states 0, 5, 2, 7, 4 and 1.
    for (int f = 0; f < kFrames; ++f)
        set.frames.push_back(veltrix::Frame{
            numbered("frame-", f), numbered("flow-", f % 12),
            f % 5 == 0 ? std::optional<std::string>(numbered("state-", f % 8)) : std::nullopt, std::nullopt});
    p.sets["store"] = set;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when QApplication is constructed, so this has to come first. A
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared ahead of the store and the view, so the folder is removed only after both are
    // destroyed.
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "Garden";
    bench::put(folder / "project.json", generated().encoded());
    veltrix::ui::UserDefaults::setStandard(std::make_unique<veltrix::ui::UserDefaults>(
        veltrix::DefaultsStore("inspector.bench", dir.path().toStdString())));

    veltrix::ui::SimulatorClaims claims{veltrix::ui::SimulatorClaims::Listing{}};
    veltrix::ui::ProjectStore store(folder, claims, nullptr);
    store.usage = nullptr;
    if (store.loadError()) {
        std::printf("the generated project did not load: %s\n", store.loadError()->c_str());
        return 1;
    }
    // Must outlive the window services, which are given its address.
    veltrix::ui::UndoManager undo;
    const std::unique_ptr<veltrix::ui::WindowServices> owned = veltrix::ui::testing::windowModel(store, &undo);
    veltrix::ui::WindowServices& model = *owned;
    model.setRoute(veltrix::ui::ContentRoute::set("store"));
    veltrix::ui::SetDetails details(model, model, model, store, store, store, "store", "");
    details.resize(320, 900);
    details.show();
    // Delivers the events of the first show here, so that they don't land in a timed pass.
    QCoreApplication::processEvents();

    // Edits as the inspector's own controls make them, in turn.
    const veltrix::ui::SetDetailsModel& edit = details.details();
    // Each pair undoes itself, so the order matters. Fifty passes are eight full rounds plus one
    // locale added and removed, which leaves the set as generated. Stopping at 49 would leave 41
    // locales, 9,840 captures, and fail the exit check.
    const std::vector<std::function<void()>> edits{
        [&] { edit.addLocale("zz-ZZ"); },
        [&] { edit.removeLocale("zz-ZZ"); },
        [&] { edit.switchDevice("phone-3", false); },
        [&] { edit.switchDevice("phone-3", true); },
        [&] { edit.chooseProfile(std::nullopt); },
        [&] { edit.chooseProfile(std::string("clean")); },
    };
    std::vector<double> editMs;
    std::vector<double> ms;
    for (int i = 0; i < kRebuilds; ++i) {
        QElapsedTimer t;
        t.start();
        edits[static_cast<std::size_t>(i) % edits.size()]();
        editMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        // Restarted so that the edit's own time stays out of the rebuild's figure, the only one
        // held to the goal.
        t.restart();
        details.rebuild();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        // The turn's own rebuild, layout and paint, untimed.
        QCoreApplication::processEvents();
    }
    const double median = bench::median(ms);
    const int captures = static_cast<int>(model.cells().size());
    // One row per frame shows that the rebuild did its work; a quick but empty one can't pass.
    const bool rows = details.frameRows().size() == static_cast<std::size_t>(kFrames);
    std::printf(
        "inspector: the set's own inspector, %d locales x %d devices x 2 appearances x %d frames (%d captures)\n",
        kLocales, kDevices, kFrames, captures);
    std::printf("an edit through the inspector's model: median %.2f ms\n", bench::median(editMs));
    std::printf(
        "the rebuild after an edit (check, problem lines, rows): median %.2f ms, 90th percentile %.2f ms "
        "over %d (goal < %.0f ms)\n",
        median, bench::percentile(ms, 0.9), kRebuilds, kGoalMs);
    veltrix::ui::UserDefaults::setStandard(nullptr);
    // A median of exactly 8 ms misses the goal. The 90th percentile and the edit times are printed
    // but don't affect the exit code.
    return captures == kLocales * kDevices * 2 * kFrames && rows && median < kGoalMs ? 0 : 1;
}
