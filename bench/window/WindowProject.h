#pragma once
// The window benchmarks' project and window: 40 capture sets with run
// manifests, one of them 1,920 cells (8 frames x 10 locales x 12 devices x 2
// appearances), and 200 other items (flows, profiles, capture states,
// templates), opened in a project window as the application makes it, with
// every tool call failing at once.

#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectToolBar.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "bench/Files.h"
#include "bench/NoTools.h"
#include "tests/support/Store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bench {

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

inline constexpr int kSets = 40;

// "set-07", "set-23": the generated sets' names.
inline std::string setName(int s) { return (s < 10 ? "set-0" : "set-") + std::to_string(s); }

inline const char* const kLocales[10] = {"en-US", "de-DE", "fr-FR", "es-ES", "it-IT",
                                         "ja-JP", "ko-KR", "nl-NL", "pt-BR", "sv-SE"};

// The big set: 8 frames x 10 locales x 12 devices x 2 appearances.
inline CaptureSet bigSet() {
    CaptureSet set;
    for (const char* locale : kLocales) set.locales.push_back(locale);
    for (int d = 0; d < 12; ++d) set.devices.push_back(numbered("phone-", d));
    set.appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
    for (int f = 0; f < 8; ++f)
        set.frames.push_back(Frame{numbered("frame-", f), "flow-0", std::nullopt, std::nullopt});
    return set;
}

inline CaptureSet smallSet(int s) {
    CaptureSet set;
    set.profile = numbered("profile-", s % 40);
    set.locales = {kLocales[0], kLocales[1]};
    set.devices = {"phone-0", "phone-1"};
    for (int f = 0; f < 3; ++f)
        set.frames.push_back(Frame{numbered("frame-", f), numbered("flow-", (s + f) % 80),
                                   f == 0 ? std::optional<std::string>(numbered("state-", s % 40)) : std::nullopt,
                                   std::nullopt});
    return set;
}

// project.json, the templates and one captured manifest per set.
inline void generate(const fs::path& folder) {
    Project p;
    p.app.bundleID = "org.example.garden";
    for (int d = 0; d < 12; ++d) p.devices[numbered("phone-", d)].simulator = numbered("iPhone ", d);
    for (int f = 0; f < 80; ++f) p.flows[numbered("flow-", f)] = {FlowStep::launch()};
    for (int i = 0; i < 40; ++i) p.profiles[numbered("profile-", i)] = Profile{};
    for (int i = 0; i < 40; ++i) p.states[numbered("state-", i)] = StateReference{numbered("states/state-", i)};
    p.sets["set-00"] = bigSet();
    for (int s = 1; s < kSets; ++s) p.sets[setName(s)] = smallSet(s);
    bench::put(folder / "project.json", p.encoded());
    for (int t = 0; t < 40; ++t) {
        Template content;
        content.sourceSet = "set-01";
        bench::put(folder / "templates" / (numbered("template-", t) + ".json"), content.encoded());
    }
    const fs::path output = folder / "captures";
    for (const auto& [name, set] : p.sets) {
        std::vector<CellRecord> records;
        for (const Cell& cell : p.cells(name, MatrixFilter{})) {
            CellRecord r;
            r.id = cell.id();
            r.frame = cell.frame.name;
            r.position = cell.position;
            r.locale = cell.locale;
            r.device = cell.deviceKey;
            r.appearance = cell.appearance;
            r.app.bundleId = p.app.bundleID;
            r.capturedAt = QDateTime::currentDateTimeUtc();
            r.status = CellRecord::Status::captured;
            r.outputs = {{"screenshot", cell.relativePath(), 1320, 2868, std::nullopt}};
            records.push_back(std::move(r));
        }
        bench::put(RunManifest::file(output, name),
                   RunManifest::encoded(RunManifest::make(name, QDateTime::currentDateTimeUtc(), records)));
    }
}

// Counts the paints of what it watches.
class Painted : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// What a window of the application gets, kept apart from the user's own.
struct Application {
    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("window.bench", config.path().toStdString())};
    OpenProjects projects{[](const fs::path&) {}};
    RecentProjects recent{std::make_shared<StoredRecentDocuments>("window.bench.recent", config.path().toStdString()),
                          defaults};
    SimulatorClaims claims{SimulatorClaims::Listing{}};
};

inline std::unique_ptr<ProjectWindow> openWindow(const fs::path& folder, Application& application, Painted& painted) {
    ProjectWindow::Setup setup;
    setup.projects = &application.projects;
    setup.defaults = &application.defaults;
    setup.claims = &application.claims;
    setup.recent = &application.recent;
    auto window = std::make_unique<ProjectWindow>(folder, setup);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->store().usage = nullptr;
    window->store().setupChecker =
        SetupChecker(Simctl(std::make_shared<bench::NoTools>()), SimulatorApps{folder / "Devices"},
                     [] { return std::optional<std::string>(); });
    window->resize(1480, 940);
    window->toolbar()->installEventFilter(&painted);
    window->show();
    return window;
}

// Runs the event loop until the window has painted.
inline void untilPainted(Painted& painted) {
    const int before = painted.paints;
    while (painted.paints == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// What a change leaves for the next turn (the chrome's refresh, layout), then
// the whole window painted at once: more than the changed parts would paint.
inline void refreshed(QWidget& window) {
    QCoreApplication::processEvents();
    window.repaint();
}

}  // namespace bench
