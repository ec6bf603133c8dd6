// Times the profile editor and the states list over a generated project of
// 200 sets, 50 profiles and 200 saved states, offscreen. An editor change is
// the store's edit with its undo snapshot, the problems and the preview's
// repaint: 100 stepper presses and picker choices, each timed to its last
// repaint; goal p99 under 8 ms of main thread. The list reads every
// state.json again when a save ends: goal under 16 ms, repaint included.

#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixUI/Editors/ProfileEditorModel.h"
#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/Editors/StatesTableModel.h"
#include "VeltrixUI/Editors/Views/ProfileEditor.h"
#include "VeltrixUI/Editors/Views/StatesView.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/Stepper.h"
#include "bench/Files.h"
#include "bench/Median.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSets = 200;
constexpr int kProfiles = 50;
constexpr int kStates = 200;
constexpr int kChanges = 100;
constexpr int kRebuilds = 20;
// The change goal is held against the 99th percentile, the list goal against the median.
constexpr double kChangeGoalMs = 8;
constexpr double kListGoalMs = 16;

using bench::numbered;

// The names have to agree across the project: sets refer to profiles, devices, states and the flow
// by the keys given here, and main writes each state's file under the path given here.
veltrix::Project generated() {
    veltrix::Project p;
    p.app.bundleID = "org.example.garden";
    p.devices["phone"].simulator = "iPhone 16 Pro Max";
    p.devices["tablet"].simulator = "iPad Pro 13-inch (M4)";
    p.flows["home"] = {veltrix::FlowStep::launch()};
    for (int i = 0; i < kProfiles; ++i) {
        veltrix::StatusBar bar;
        bar.time = "9:41";
        bar.batteryLevel = 100;
        bar.wifiBars = 3;
        p.profiles[numbered("profile-", i)] = veltrix::Profile{bar, std::nullopt, std::nullopt};
    }
    for (int i = 0; i < kStates; ++i)
        p.states[numbered("state-", i)] = veltrix::StateReference{numbered("states/state-", i)};
    for (int s = 0; s < kSets; ++s) {
        veltrix::CaptureSet set;
        // 200 sets over 50 profiles, so each profile serves four: profile 7, the one edited below,
        // belongs to sets 7, 57, 107 and 157.
        set.profile = numbered("profile-", s % kProfiles);
        set.locales = {"en-US", "de-DE"};
        set.devices = {"phone", "tablet"};
        // Counts on through the states from set to set and wraps at 200: set 33 takes states 198,
        // 199, 0, 1, 2 and 3. The 1200 frames use each state six times.
        for (int f = 0; f < 6; ++f)
            set.frames.push_back(veltrix::Frame{
                numbered("frame-", f), "home", std::optional(numbered("state-", (s * 6 + f) % kStates)), std::nullopt});
        p.sets[numbered("set-", s)] = set;
    }
    return p;
}

// The minutes set the states' dates apart: 0 is 09:00 UTC on 13 January, 199 is 12:19. The
// rebuilds pass 1000 and up, from 01:40 the next day, so a rewritten file differs from the first
// one and is later than all of those.
void writeState(const fs::path& folder, int minutes) {
    const veltrix::CaptureStateMetadata metadata{
        "org.example.garden",
        QDateTime(QDate(2026, 1, 13), QTime(9, 0), QTimeZone::utc()).addSecs(minutes * 60),
        "iPhone 16 Pro Max",
        "iOS 18.2",
        "2.1",
        "77",
        {}};
    bench::put(folder / "state.json", veltrix::encodedStateFile(metadata));
}

// Prints the same figures for both measurements; the flag only chooses which one is held against
// the goal. A value equal to the goal counts as missed.
void report(const char* what, const std::vector<double>& ms, double goal, bool p99) {
    const double judged = p99 ? bench::percentile(ms, 0.99) : bench::median(ms);
    std::printf("%s: median %.2f ms, p99 %.2f ms, longest %.2f ms over %zu (goal %s < %.0f ms: %s)\n", what,
                bench::median(ms), bench::percentile(ms, 0.99), bench::percentile(ms, 1.0), ms.size(),
                p99 ? "p99" : "median", goal, judged < goal ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
    // Set only where the environment names no platform, so the bench can also run on a real
    // display. It must come before QApplication, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "Garden";
    bench::put(folder / "project.json", generated().encoded());
    // The state files must be in place before the store opens the folder.
    for (int i = 0; i < kStates; ++i) writeState(folder / numbered("states/state-", i), i);
    // Defaults kept in the temporary folder, put in place before the store and the widgets are
    // made and taken away again at the end of main.
    veltrix::ui::UserDefaults::setStandard(std::make_unique<veltrix::ui::UserDefaults>(
        veltrix::DefaultsStore("profile-states.bench", dir.path().toStdString())));

    veltrix::ui::SimulatorClaims claims{veltrix::ui::SimulatorClaims::Listing{}};
    veltrix::ui::ProjectStore store(folder, claims, nullptr);
    store.usage = nullptr;
    if (store.loadError()) {
        std::printf("the generated project did not load: %s\n", store.loadError()->c_str());
        return 1;
    }
    veltrix::ui::UndoManager undo;
    // Every change a step of its own, each with its snapshot.
    auto now = std::chrono::steady_clock::now();
    // Each reading moves the clock on by a second, so two edits never look close in time, however
    // fast the loop makes them.
    store.setUndoClock([&now] { return now += std::chrono::seconds(1); }, [] { return false; });
    const std::unique_ptr<veltrix::ui::WindowServices> owned = veltrix::ui::testing::windowModel(store, &undo);
    veltrix::ui::WindowServices& model = *owned;

    // The editor as the detail column shows it, with the user's clicks and choices.
    veltrix::ui::ProfileEditor editor(store, store, "profile-7");
    editor.resize(900, 1100);
    editor.show();
    // Gets the first layout and paint done now; otherwise the first timed change would pay for
    // them.
    QCoreApplication::processEvents();
    // Controls are found by object name, and a name that doesn't match gives null. The check below
    // turns that into a message and a failed run.
    auto* battery = editor.findChild<veltrix::ui::Stepper*>("profileStepper:Battery %");
    auto* wifi = editor.findChild<veltrix::ui::Stepper*>("profileStepper:Wi-Fi bars");
    auto* network = editor.findChild<QComboBox*>("profilePicker:Network");
    auto* size = editor.findChild<QComboBox*>("dynamicType");
    if (!battery || !wifi || !network || !size) {
        std::printf("the editor lacks a control\n");
        return 1;
    }
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal is sent
    // by hand; a handler connected to it would not run otherwise.
    const auto choose = [](QComboBox* box, int index) {
        box->setCurrentIndex(index);
        emit box->activated(index);
    };
    // Taken in turn, so each control gets 25 of the 100 changes. The network picker sees i = 2, 6,
    // 10, 14 and takes entries 3, 7, 11, 4, never entry 0; the size picker sees 3, 7, 11, 15 and
    // takes 3, 7, 11, 2. Successive picks in a box therefore differ.
    const std::vector<std::function<void(int)>> changes{
        [&](int) { battery->stepDown(); },
        [&](int) { wifi->stepDown(); },
        [&](int i) { choose(network, 1 + i % 11); },
        [&](int i) { choose(size, i % 13); },
    };
    std::vector<double> changeMs;
    std::vector<double> editMs;  // the part before the repaint: the edit, its snapshot, the form's refresh
    for (int i = 0; i < kChanges; ++i) {
        QElapsedTimer t;
        t.start();
        changes[static_cast<std::size_t>(i) % changes.size()](i);
        // The timer runs on from here, so the change time below includes this part.
        editMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        changeMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    // Counts the steps by undoing them all, which also takes the edits back before the list is
    // measured. It has to wait until the last change is timed.
    const int steps = [&] {
        int n = 0;
        while (undo.canUndo()) {
            undo.undo();
            ++n;
        }
        return n;
    }();

    // The list of every state, rebuilt when a save ends.
    model.setRoute(veltrix::ui::ContentRoute::state("state-0"));
    veltrix::ui::StatesView list(model, store, model);
    list.resize(900, 700);
    list.show();
    QCoreApplication::processEvents();
    veltrix::ui::StatesModel& states = model.states();
    std::vector<double> listMs;
    for (int i = 0; i < kRebuilds; ++i) {
        // Rewrites one of the first 20 states before the clock starts. No state is added, so the
        // row count stays at 200.
        writeState(folder / numbered("states/state-", i), 1000 + i);
        // Stands in for a running save; the switch back to false below is its end, and the timing
        // starts there.
        states.setWorking(true);
        bool read = false;
        // Connected before the save ends, so the signal can't be missed. The handler writes to a
        // local of this pass, hence the disconnect before the pass is over.
        const auto landed =
            QObject::connect(&list.rows(), &veltrix::ui::StatesTableModel::rowsRead, [&] { read = true; });
        QElapsedTimer t;
        t.start();
        states.setWorking(false);
        // The files are read off the main thread; the rows land, then the table repaints.
        while (!read) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        listMs.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        QObject::disconnect(landed);
    }
    // Fast times mean nothing if the list came up short, so the row count decides the exit code
    // too.
    const bool rows = list.rows().rowCount() == kStates;

    // Stays 0 where /proc/loadavg can't be read. The first number in it is the one-minute average.
    double load = 0;
    if (FILE* loadavg = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(loadavg, "%lf", &load) != 1) load = 0;
        std::fclose(loadavg);
    }
    // Other work on the machine shows in the longest times first.
    std::printf("profile_states: %d sets, %d profiles, %d saved states (load average %.1f)\n", kSets, kProfiles,
                kStates, load);
    report("an editor change (edit, undo snapshot, problems, repaint)", changeMs, kChangeGoalMs, true);
    std::printf(
        "  of which the edit, its undo snapshot, the problems and the form's refresh: median %.2f ms, p99 %.2f ms\n",
        bench::median(editMs), bench::percentile(editMs, 0.99));
    std::printf(
        "  %d undo steps recorded for %d changes (a press at \"as is\" or a choice already made changes nothing)\n",
        steps, kChanges);
    report("the states list rebuilt after a save (200 state.json files, repaint)", listMs, kListGoalMs, false);
    veltrix::ui::UserDefaults::setStandard(nullptr);
    // The same measures and strict limits as the two reports above, so the exit code agrees with
    // the printed verdicts.
    const bool met = bench::percentile(changeMs, 0.99) < kChangeGoalMs && bench::median(listMs) < kListGoalMs;
    return rows && met ? 0 : 1;
}
