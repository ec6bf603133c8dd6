// Times the export folder browser and the exported file viewer over a
// generated export folder of 1,000 pictures in the fastlane layout (25 locales
// x 4 devices x 10): the folder's read; the first paint of the browser; a
// relayout at a new tile height; a grid arrow step; a viewer arrow step, the
// folder's read from the disk included; and thumbnails per second through
// the shared cache, which decodes on its own pool.
// Goals: the read under 20 ms; a viewer step under 8 ms of main thread; a
// relayout under 4 ms; no decode on the main thread.

#include "VeltrixUI/Exports/Views/ExportFileTile.h"
#include "VeltrixUI/Exports/Views/ExportFileViewer.h"
#include "VeltrixUI/Exports/Views/ExportFolderView.h"
#include "VeltrixUI/Shell/DetailFocusOwner.h"
#include "VeltrixUI/Support/ExportFolder.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/ThumbnailCache.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "bench/Files.h"
#include "bench/Median.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace veltrix;
using namespace veltrix::ui;

namespace {

constexpr int kLocales = 25;
constexpr int kFrames = 10;
constexpr double readGoalMs = 20;
constexpr double viewerGoalMs = 8;
constexpr double relayoutGoalMs = 4;

struct DeviceShape {
    const char* name;
    QSize pixels;
};
// Half the App Store sizes, so writing a thousand files stays quick.
const DeviceShape kDevices[4] = {
    {"iphone-6.9", {660, 1434}}, {"iphone-6.5", {642, 1389}}, {"ipad-13", {1032, 1376}}, {"ipad-11", {834, 1194}}};

QByteArray png(QSize size, int shade) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(240, 244, 240));
    QPainter painter(&image);
    for (int y = 0; y < size.height(); y += 60) painter.fillRect(0, y, size.width(), 24, QColor(40, 120 + shade, 60));
    painter.end();
    return bench::pngBytes(image);
}

// "en-US", "de-DE" … 25 locale names.
std::string localeName(int l) {
    const char* const languages[5] = {"en", "de", "fr", "ja", "pt"};
    const char* const regions[5] = {"US", "DE", "CA", "JP", "BR"};
    return std::string(languages[l % 5]) + "-" + regions[l / 5];
}

void write(const fs::path& folder) {
    for (int d = 0; d < 4; ++d) {
        const QByteArray bytes = png(kDevices[d].pixels, d * 20);
        for (int l = 0; l < kLocales; ++l)
            for (int f = 1; f <= kFrames; ++f) {
                char number[8];
                std::snprintf(number, sizeof number, "%02d", f);
                bench::put(folder / localeName(l) / (std::string(kDevices[d].name) + "-" + number + "-screen.png"),
                           bytes);
            }
    }
}

// What is posted for this turn and what that posts in turn: layout, the paint.
void finishTurn() {
    for (int pass = 0; pass < 3; ++pass) QCoreApplication::processEvents();
}

// Sleeps in the event loop between turns, so the main thread's CPU time
// meanwhile is what the events cost.
void waitUntil(const std::function<bool()>& condition, int ms = 60000) {
    QElapsedTimer wait;
    wait.start();
    QTimer wake;
    wake.start(20);
    while (!condition() && wait.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void showAndExpose(QWidget& widget) {
    widget.show();
    waitUntil([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); });
}

void key(QWidget* target, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Main-thread CPU milliseconds of one call of `op` and the turns it posts.
double cpuMs(const std::function<void()>& op) {
    const double start = bench::threadCpuMs();
    op();
    finishTurn();
    return bench::threadCpuMs() - start;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path project = fs::path(dir.path().toStdString()) / "Garden";
    Project p;
    p.app.bundleID = "org.example.garden";
    // The export the folder stands for: a set over the same devices and locales.
    p.flows["home"] = {FlowStep::launch()};
    CaptureSet set;
    for (int l = 0; l < kLocales; ++l) set.locales.push_back(localeName(l));
    for (const DeviceShape& device : kDevices) {
        p.devices[device.name].simulator = std::string("Simulator ") + device.name;
        set.devices.push_back(device.name);
    }
    set.appearances = {Appearance::light};
    for (int f = 1; f <= kFrames; ++f)
        set.frames.push_back(Frame{"screen-" + std::to_string(f), "home", std::nullopt, std::nullopt});
    p.sets["store"] = set;
    bench::put(project / "project.json", p.encoded());
    const fs::path folder = project / "exports" / "store";
    write(folder);
    UserDefaults::setStandard(std::make_unique<UserDefaults>(DefaultsStore("export.bench", dir.path().toStdString())));

    const auto reads = bench::timesMs(20, [&] { (void)ExportFolder::read(folder); });
    const std::size_t files = ExportFolder::read(folder).files().size();
    std::printf("folder read of %zu pictures: %.1f ms median, %.1f ms p99 of 20 (goal < %.0f ms)\n", files,
                bench::median(reads), bench::percentile(reads, 0.99), readGoalMs);

    SimulatorClaims claims{SimulatorClaims::Listing{}};
    ProjectStore store(project, claims, nullptr);
    store.usage = nullptr;
    if (store.loadError()) {
        std::printf("the generated project did not load: %s\n", store.loadError()->c_str());
        return 1;
    }
    const std::unique_ptr<WindowServices> owned = veltrix::ui::testing::windowModel(store);
    WindowServices& model = *owned;
    model.setRoute(ContentRoute::exportNamed("store"));

    // The first paint: made, shown, read through its task and laid out.
    QElapsedTimer first;
    first.start();
    const double decodesBefore = ThumbnailCache::shared().decodes();
    auto shown = std::make_unique<ExportFolderView>(model, model, model, "store");
    ExportFolderView& browser = *shown;
    browser.resize(1200, 900);
    showAndExpose(browser);
    waitUntil([&] { return browser.tiles().size() == files; });
    finishTurn();
    const double firstPaintMs = double(first.nsecsElapsed()) / 1e6;
    std::printf("first paint (read off the main thread, %zu tiles made and laid out): %.0f ms\n",
                browser.tiles().size(), firstPaintMs);

    // Thumbnails through the shared cache: those the first screen asked for.
    QElapsedTimer thumbs;
    thumbs.start();
    const double thumbsCpu0 = bench::threadCpuMs();
    waitUntil([] { return ThumbnailCache::shared().loadsInFlight() == 0; });
    const double thumbsMs = double(thumbs.nsecsElapsed()) / 1e6 + firstPaintMs;
    const double thumbsCpu = bench::threadCpuMs() - thumbsCpu0;
    const int decoded = ThumbnailCache::shared().decodes() - int(decodesBefore);
    std::printf(
        "thumbnails: %d decoded on the cache's pool in %.0f ms from the first paint, %.0f a second; "
        "main thread meanwhile %.0f ms of CPU\n",
        decoded, thumbsMs, thumbsMs > 0 ? decoded * 1000.0 / thumbsMs : 0.0, thumbsCpu);

    // A relayout at a new tile height, as the size bar or a pinch asks.
    std::vector<double> relayouts, paints;
    for (int r = 0; r < 20; ++r) {
        const double height = r % 2 ? 260 : 200;
        const double t0 = bench::threadCpuMs();
        model.setTileHeight({{"export:store", height}});
        // The layout requests the change posted, then the paint of what shows.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const double t1 = bench::threadCpuMs();
        finishTurn();
        relayouts.push_back(t1 - t0);
        paints.push_back(bench::threadCpuMs() - t1);
    }
    std::printf(
        "relayout at a new tile height (%zu tiles): %.2f ms median, %.2f ms p99 of 20, main thread "
        "(goal < %.0f ms)\n",
        files, bench::median(relayouts), bench::percentile(relayouts, 0.99), relayoutGoalMs);
    std::printf("  then the paint of the tiles in view: %.2f ms median, main thread\n", bench::median(paints));

    // Grid arrow steps along the first row and back.
    QWidget* grid = browser.scrollArea();
    grid->setFocus();
    key(grid, Qt::Key_Right);
    finishTurn();
    std::vector<double> gridSteps;
    for (int s = 0; s < 40; ++s) gridSteps.push_back(cpuMs([&] { key(grid, s < 20 ? Qt::Key_Right : Qt::Key_Left); }));
    std::printf("grid arrow step: %.2f ms median, %.2f ms p99 of 40, main thread\n", bench::median(gridSteps),
                bench::percentile(gridSteps, 0.99));

    // The viewer over the first picture, stepped right and back: each step
    // reads the folder from the disk again, the decode goes to a pool.
    // The window drops the browser while a page is pushed over it.
    shown.reset();
    DetailFocusOwner focus(model);
    const auto all = ExportFolder::read(folder).files();
    model.openExportFile(ExportFolder::url(all.front()));
    ExportFileViewer viewer(model, model, model, ExportFolder::url(all.front()), focus);
    viewer.resize(1200, 900);
    showAndExpose(viewer);
    waitUntil([&] { return !viewer.isLoading(); });
    std::vector<double> viewerSteps;
    int stillLoading = 0;
    for (int s = 0; s < 40; ++s) {
        viewerSteps.push_back(
            cpuMs([&] { model.stepExportFile(s < 20 ? MoveDirection::right : MoveDirection::left); }));
        if (viewer.isLoading()) ++stillLoading;
        waitUntil([&] { return !viewer.isLoading(); });
    }
    const double viewerP99 = bench::percentile(viewerSteps, 0.99);
    std::printf(
        "viewer arrow step (folder read included): %.2f ms median, %.2f ms p99 of 40, main thread "
        "(goal < %.0f ms); %d of 40 returned with the picture still decoding off the main thread\n",
        bench::median(viewerSteps), viewerP99, viewerGoalMs, stillLoading);

    const bool met = bench::median(reads) < readGoalMs && bench::median(viewerSteps) < viewerGoalMs &&
                     bench::median(relayouts) < relayoutGoalMs;
    return met ? 0 : 1;
}
