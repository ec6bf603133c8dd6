// Times a project window over a generated project: 40 capture sets with run
// manifests, one of them 1,920 cells, and 200 other items (flows, profiles,
// capture states, templates). Open is the store's load to the window's first
// paint, without the environment refresh; a route switch and an edit are each
// the change through to the whole window painted again. Goals: open under 500 ms,
// a switch and an edit's refresh under 16 ms.

#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/ProjectWindow/ToolbarItems.h"
#include "VeltrixUI/ProjectWindow/UnsavedBanner.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectToolBar.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "bench/Files.h"
#include "bench/Median.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

namespace {

constexpr int kSets = 40;
constexpr int kOpens = 5;
constexpr int kSwitches = 41;
constexpr int kEdits = 41;
constexpr double kOpenGoalMs = 500;
constexpr double kFrameGoalMs = 16;

std::string numbered(const char* stem, int n) { return stem + std::to_string(n); }

const char* const kLocales[10] = {"en-US", "de-DE", "fr-FR", "es-ES", "it-IT", "ja-JP", "ko-KR", "nl-NL", "pt-BR", "sv-SE"};

// The big set: 8 frames x 10 locales x 12 devices x 2 appearances.
CaptureSet bigSet() {
    CaptureSet set;
    for (const char* locale : kLocales) set.locales.push_back(locale);
    for (int d = 0; d < 12; ++d) set.devices.push_back(numbered("phone-", d));
    set.appearances = {veltrix::Appearance::light, veltrix::Appearance::dark};
    for (int f = 0; f < 8; ++f) set.frames.push_back(Frame{numbered("frame-", f), "flow-0", std::nullopt, std::nullopt});
    return set;
}

CaptureSet smallSet(int s) {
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
void generate(const fs::path& folder) {
    Project p;
    p.app.bundleID = "org.example.garden";
    for (int d = 0; d < 12; ++d) p.devices[numbered("phone-", d)].simulator = numbered("iPhone ", d);
    for (int f = 0; f < 80; ++f) p.flows[numbered("flow-", f)] = {FlowStep::launch()};
    for (int i = 0; i < 40; ++i) p.profiles[numbered("profile-", i)] = Profile{};
    for (int i = 0; i < 40; ++i) p.states[numbered("state-", i)] = StateReference{numbered("states/state-", i)};
    p.sets["set-00"] = bigSet();
    for (int s = 1; s < kSets; ++s) p.sets[(s < 10 ? "set-0" : "set-") + std::to_string(s)] = smallSet(s);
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
        bench::put(RunManifest::url(output, name), RunManifest::encoded(RunManifest::make(name, QDateTime::currentDateTimeUtc(), records)));
    }
}

// Counts the paints of the window's content.
class Painted : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Every tool call fails at once: the environment refresh finds nothing and
// takes no time from what is measured.
class NoTools final : public ProcessRunner {
public:
    using ProcessRunner::run;
    ProcessResult run(const std::string&, const std::vector<std::string>&, const Environment&,
                      const Cancellation&) override {
        return {127, "", "not here"};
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

std::unique_ptr<ProjectWindow> open(const fs::path& folder, Application& application, Painted& painted) {
    ProjectWindow::Setup setup;
    setup.projects = &application.projects;
    setup.defaults = &application.defaults;
    setup.claims = &application.claims;
    setup.recent = &application.recent;
    auto window = std::make_unique<ProjectWindow>(folder, setup);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->store().usage = nullptr;
    window->store().setupChecker = SetupChecker(Simctl(std::make_shared<NoTools>()), SimulatorApps{folder / "Devices"},
                                                [] { return std::optional<std::string>(); });
    window->resize(1480, 940);
    window->toolbar()->installEventFilter(&painted);
    window->show();
    return window;
}

// Runs the event loop until the window has painted.
void untilPainted(Painted& painted) {
    const int before = painted.paints;
    while (painted.paints == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// What a change leaves for the next turn (the chrome's refresh, layout), then
// the whole window painted at once: more than the changed parts would paint.
void refreshed(QWidget& window) {
    QCoreApplication::processEvents();
    window.repaint();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "Garden";
    generate(folder);
    QStandardPaths::setTestModeEnabled(true);  // the splitters' settings stay out of the user's
    Application application;

    Painted painted;
    std::unique_ptr<ProjectWindow> shown;
    const double openMs = bench::medianMs(kOpens, [&] {
        shown.reset();
        shown = open(folder, application, painted);
        untilPainted(painted);
    });
    ProjectStore& store = shown->store();
    ProjectWindowModel& model = shown->model();
    if (store.loadError()) {
        std::printf("the generated project did not load: %s\n", store.loadError()->c_str());
        return 1;
    }
    while (store.isRefreshing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::size_t bigCells = store.project()->cells("set-00", MatrixFilter{}).size();

    const double paintMs = bench::medianMs(kSwitches, [&] { refreshed(*shown); });
    int next = 0;
    std::vector<double> routeMs, turnMs, switchPaintMs;
    const double switchMs = bench::medianMs(kSwitches, [&] {
        const int s = next++ % kSets;
        QElapsedTimer part;
        part.start();
        model.setRoute(ContentRoute::set((s < 10 ? "set-0" : "set-") + std::to_string(s)));
        routeMs.push_back(static_cast<double>(part.nsecsElapsed()) / 1e6);
        part.restart();
        QCoreApplication::processEvents();
        turnMs.push_back(static_cast<double>(part.nsecsElapsed()) / 1e6);
        part.restart();
        shown->repaint();
        switchPaintMs.push_back(static_cast<double>(part.nsecsElapsed()) / 1e6);
    });
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };

    int edits = 0;
    std::vector<double> storeMs;
    std::vector<double> refreshMs;
    const double editMs = bench::medianMs(kEdits, [&] {
        Project edited = *store.project();
        edited.flows["flow-1"].push_back(FlowStep::launch());
        QElapsedTimer change;
        change.start();
        store.setProject(std::move(edited));
        storeMs.push_back(static_cast<double>(change.nsecsElapsed()) / 1e6);
        QElapsedTimer refresh;
        refresh.start();
        refreshed(*shown);
        refreshMs.push_back(static_cast<double>(refresh.nsecsElapsed()) / 1e6);
        ++edits;
    });
    std::sort(storeMs.begin(), storeMs.end());
    std::sort(refreshMs.begin(), refreshMs.end());
    const double refreshMedian = refreshMs[refreshMs.size() / 2];
    const bool edited = model.hasUnsavedChanges();
    // What the toolbar and the unsaved banner read on each refresh, unsaved.
    std::size_t items = 0;
    const double chromeMs = bench::medianMs(kEdits, [&] {
        items += ToolbarItems::items(ToolbarItems::facts(model)).size();
        items += UnsavedBanner::facts(model).hasUnsavedChanges ? 1 : 0;
    });

    std::printf("window: the project window (sidebar, detail column with its empty pages, toolbar, unsaved banner)\n");
    std::printf("project: %d sets with manifests (one of %zu cells), 200 other items\n", kSets, bigCells);
    std::printf("open to first paint (no environment refresh): median %.1f ms (goal < %.0f ms)\n", openMs, kOpenGoalMs);
    std::printf("the whole window painted, nothing changed: median %.2f ms\n", paintMs);
    std::printf("route switch to paint: median %.2f ms (goal < %.0f ms): the route %.2f ms, the next turn %.2f ms, "
                "the paint %.2f ms\n",
                switchMs, kFrameGoalMs, median(routeMs), median(turnMs), median(switchPaintMs));
    std::printf("an edit: median %.2f ms over %d edits: the store's own change %.2f ms, then the window's refresh to paint "
                "%.2f ms (goal < %.0f ms)\n",
                editMs, edits, storeMs[storeMs.size() / 2], refreshMedian, kFrameGoalMs);
    std::printf("of a refresh, the toolbar's and the unsaved banner's reading: median %.2f ms\n", chromeMs);
    shown.reset();
    QSettings settings;
    for (const QString& key : settings.allKeys())
        if (key.startsWith("ProjectInspector ") && key.contains("Garden")) settings.remove(key);
    const bool met = bigCells == 1920 && edited && items > 0 && openMs < kOpenGoalMs && switchMs < kFrameGoalMs && refreshMedian < kFrameGoalMs;
    return met ? 0 : 1;
}
