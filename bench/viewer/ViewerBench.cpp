// Times one arrow step of the capture viewer on the window benchmarks'
// 1,920-cell set (8 frames x 240 columns), every capture a small picture on
// disk: the key through to the window painted again, on the main thread, for
// steps along a row and between rows. Goal: a step under 16 ms.
//   viewer_bench

#include "VeltrixUI/CaptureInspection/Views/CaptureViewer.h"
#include "VeltrixUI/CaptureInspection/Views/Filmstrip.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "bench/Median.h"
#include "bench/window/WindowProject.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

using namespace veltrix;
using namespace veltrix::ui;
namespace fs = std::filesystem;

namespace {

constexpr int kSteps = 41;
// Held against the median wall times of steps along a row and between rows. The CPU times and the
// steps into new rows are only printed.
constexpr double kGoalMs = 16;

// Every cell of the big set gets the same small picture.
void pictures(const fs::path& folder, const Project& project) {
    QImage image(44, 96, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // The buffer writes into this array. The picture is encoded once and the same bytes go to each
    // file, which keeps the setup short.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (const Cell& cell : project.cells("set-00", MatrixFilter{})) {
        const fs::path file = folder / "captures" / cell.relativePath();
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(png.constData(), png.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Only a default: a platform already set in the environment wins, so the benchmark can also
    // run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "Garden";
    bench::generate(folder);
    // Moves Qt's standard writable locations to test folders, before the application and window
    // are created.
    QStandardPaths::setTestModeEnabled(true);
    bench::Application application;
    bench::Painted painted;
    std::unique_ptr<ProjectWindow> window = bench::openWindow(folder, application, painted);
    bench::untilPainted(painted);
    ProjectStore& store = window->store();
    ProjectWindowModel& model = window->model();
    if (store.loadError()) {
        std::printf("the generated project did not load: %s\n", store.loadError()->c_str());
        return 1;
    }
    while (store.isRefreshing()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Needs the loaded project for the cells' paths, and must be done before the viewer opens on
    // one of them.
    pictures(folder, *store.project());
    model.setRoute(ContentRoute::set("set-00"));
    QCoreApplication::processEvents();
    const std::vector<Cell> cells = store.project()->cells("set-00", MatrixFilter{});
    model.openViewer(cells.front());
    QCoreApplication::processEvents();
    auto* viewer = window->findChild<CaptureViewer*>();
    auto* strip = window->findChild<Filmstrip*>();
    if (!viewer || !strip) {
        std::printf("the viewer did not open\n");
        return 1;
    }
    viewer->setFocus();
    // Sends the key straight to the viewer, runs what that queued, then repaints at once instead
    // of scheduling it, so a timed step ends with the window painted.
    const auto step = [&](Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(viewer, &press);
        QCoreApplication::sendEvent(viewer, &release);
        QCoreApplication::processEvents();
        window->repaint();
    };
    // Not timed, so the costs of a first step stay out of the median. The strip's size is read
    // after it.
    step(Qt::Key_Right);
    const std::size_t shownStrip = strip->thumbnails().size();
    // Filled inside the timed runs, beside the wall time medianMs takes, and cleared before each
    // new group so that the medians do not mix.
    std::vector<double> cpu;
    const double alongMs = bench::medianMs(kSteps, [&] {
        const double before = bench::threadCpuMs();
        step(Qt::Key_Right);
        cpu.push_back(bench::threadCpuMs() - before);
    });
    const double alongCpu = bench::median(cpu);
    cpu.clear();
    int down = 0;
    const double betweenMs = bench::medianMs(6, [&] {
        const double before = bench::threadCpuMs();
        // Even turns go down and odd ones up, so the six steps end on the row they began on.
        step(down++ % 2 ? Qt::Key_Up : Qt::Key_Down);
        cpu.push_back(bench::threadCpuMs() - before);
    });
    const double betweenCpu = bench::median(cpu);
    // The steps above go back and forth over rows already shown; held down,
    // the arrow brings rows the strip has not shown yet.
    cpu.clear();
    // Goes to the row the steps above have already shown, so it is not timed; the five after it
    // move on to new ones.
    step(Qt::Key_Down);
    const double freshMs = bench::medianMs(5, [&] {
        const double before = bench::threadCpuMs();
        step(Qt::Key_Down);
        cpu.push_back(bench::threadCpuMs() - before);
    });
    const double freshCpu = bench::median(cpu);
    // Where a step's time goes: the strip's listing and sources, and the paint.
    const Cell shownCell = *model.cell(*model.path().back().cell());
    const double listingMs = bench::medianMs(11, [&] { (void)model.filmstrip(shownCell); });
    // Lists the strip again in each run, so this figure includes the listing: 5 ms here against 2
    // ms above leaves 3 ms for the sources.
    const double sourcesMs = bench::medianMs(11, [&] {
        for (const Cell& cell : model.filmstrip(shownCell)) (void)viewerSource(model, model, cell);
    });
    const double paintMs = bench::medianMs(11, [&] { window->repaint(); });
    int turn = 0;
    // Calls the model directly, with no key event and no paint. Anything it queues is run by
    // processEvents below, outside the timing.
    const double modelMs =
        bench::medianMs(11, [&] { model.stepViewer(turn++ % 2 ? MoveDirection::left : MoveDirection::right); });
    QCoreApplication::processEvents();
    // Guards against a fast result from keys that did nothing: the viewer must show a cell other
    // than the one it opened on. The earlier conditions protect the dereferences after them.
    const bool moved =
        model.path().size() == 1 && model.path().back().cell() && *model.path().back().cell() != cells.front().id();

    std::printf("viewer: the capture viewer of a %zu-cell set, its strip %zu thumbnails\n", cells.size(), shownStrip);
    std::printf("an arrow step along a row, key to paint: median %.2f ms (main thread's CPU %.2f ms; goal < %.0f ms)\n",
                alongMs, alongCpu, kGoalMs);
    std::printf(
        "an arrow step between rows, key to paint: median %.2f ms (main thread's CPU %.2f ms; goal < %.0f ms)\n",
        betweenMs, betweenCpu, kGoalMs);
    std::printf("an arrow step down into a row not shown before: median %.2f ms (main thread's CPU %.2f ms)\n", freshMs,
                freshCpu);
    std::printf(
        "of a step: the window model's step with what it tells at once %.2f ms; the strip's listing %.2f ms, "
        "with its thumbnails' sources %.2f ms; the window's paint %.2f ms\n",
        modelMs, listingMs, sourcesMs, paintMs);
    // The store, model, viewer and strip belong to the window, so none of them may be used from
    // here on; the result has already been worked out.
    window.reset();
    return moved && shownStrip >= 480 && alongMs < kGoalMs && betweenMs < kGoalMs ? 0 : 1;
}
