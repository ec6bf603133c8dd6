// The capture grid over a 1,920-cell set (6 frames x 40 locales x 4 devices
// x 2 appearances, two phone and two tablet slots with expected sizes), every
// cell's record naming its own path, hard-linked to one of two PNGs at the
// sample's device sizes generated once:
// - the layout's elements of a 1400 x 900 viewport and of all tiles at 120,
//   260 and 480 points, and the coordinator's update of the same value, of a
//   new selection and of a new tile height (goals: a viewport under 0.5 ms,
//   all tiles under 2 ms);
// - thumbnails per second as the cache decodes them, on one thread and on
//   all cores, beside a full decode and QImage::scaled;
// - a scroll through the whole matrix at 120 points in 100-point steps while
//   thumbnails load (the main thread's work of a step, paint aside), the
//   main thread's decode time (goal: none), then every tile loaded and the
//   cache's cost;
// - the view's paint of a viewport with thumbnails cached and while cells
//   change, and scroll steps while thumbnails load (goals: paint median under
//   8 ms, p95 under 12 ms; a scroll step under 8 ms).
//   grid_bench   (run it pinned, taskset -c 0, for figures that compare)

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/CaptureGrid/CaptureGridCoordinator.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/RunControl/TileImage.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/ThumbnailCache.h"
#include "bench/Median.h"
#include "bench/grid/GridPaint.h"
#include "tests/support/Store.h"
#include "tests/support/WindowRoles.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;

namespace {

// The sample's phone and tablet screens.
const PixelSize deviceSizes[] = {{1320, 2868}, {2064, 2752}};
constexpr int throughputPixels = 800;  // the largest thumbnail a 260-point tile asks for
constexpr double scrollHeight = 120;

Project generate() {
    Project project;
    project.app.bundleID = "org.example.garden";
    project.flows["flow"] = {FlowStep::launch()};
    CaptureSet set;
    for (int f = 1; f <= 6; ++f) {
        Frame frame;
        frame.name = "frame-" + std::to_string(f);
        frame.flow = "flow";
        set.frames.push_back(frame);
    }
    for (size_t l = 0; l < 40; ++l) set.locales.emplace_back(AppStoreLocales::all[l]);
    for (int d = 0; d < 4; ++d) {
        const std::string key = "device-" + std::to_string(d);
        set.devices.push_back(key);
        project.devices[key].simulator = "Simulator " + std::to_string(d);
        project.devices[key].expectedSize = deviceSizes[d % 2];
    }
    set.appearances = {Appearance::light, Appearance::dark};
    project.sets["store"] = set;
    return project;
}

using bench::report;

// A screen-like picture: a gradient under cards, and a band of fine noise as
// a photo would have, so that the PNG is not squeezed to nothing.
QImage screen(PixelSize size, quint32 seed) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, size.height);
    gradient.setColorAt(0, QColor(0x2a, 0x6f, 0xdb));
    gradient.setColorAt(1, QColor(0xf2, 0xa6, 0x5a));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(seed);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromRgb(random.generate()));
        painter.drawRoundedRect(QRectF(random.bounded(size.width), random.bounded(size.height),
                                       40 + random.bounded(400), 20 + random.bounded(160)),
                                18, 18);
    }
    painter.end();
    for (int y = size.height / 2; y < size.height * 3 / 4; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < size.width; ++x) line[x] ^= random.generate() & 0x0f0f0f;
    }
    return image;
}

// Each cell's record names its own path under the output folder, a hard link
// (a copy where the file system has none) to the PNG of its slot's size; the
// records are the set's run manifest, as a run leaves them. Answers the files
// in cell order.
std::vector<QString> placePictures(const std::filesystem::path& root, const Project& project) {
    const std::filesystem::path output = ProjectBundle{root, project}.outputRoot();
    std::map<std::pair<int, int>, std::filesystem::path> originals;
    for (const PixelSize size : deviceSizes) {
        const auto file =
            output / ("_bench/" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png");
        std::filesystem::create_directories(file.parent_path());
        if (!screen(size, quint32(size.width)).save(QString::fromStdString(file.string()), "PNG")) std::abort();
        originals[{size.width, size.height}] = file;
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    std::vector<CellRecord> records;
    std::vector<QString> files;
    for (const Cell& cell : project.cells("store", {})) {
        const PixelSize size = *project.devices.at(cell.deviceKey).expectedSize;
        const std::filesystem::path& original = originals.at({size.width, size.height});
        const std::string relative = cell.relativePath();
        const auto file = output / relative;
        std::filesystem::create_directories(file.parent_path());
        std::error_code linked;
        std::filesystem::create_hard_link(original, file, linked);
        if (linked) std::filesystem::copy_file(original, file);
        CellRecord record =
            CaptureRunner::identifyingRecord(project.app.bundleID, cell, std::nullopt, {}, std::nullopt);
        record.status = CellRecord::Status::captured;
        record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), relative, size.width, size.height});
        records.push_back(std::move(record));
        files.push_back(QString::fromStdString(file.string()));
    }
    RunManifest::make("store", now, std::move(records)).write(RunManifest::file(output, "store"));
    return files;
}

// Milliseconds per file of `decode` over the files on `threads` threads: the median of three passes.
double perFileMs(const std::vector<QString>& files, int threads, const std::function<QImage(const QString&)>& decode) {
    std::vector<double> passes;
    for (int pass = 0; pass < 3; ++pass) {
        std::atomic<size_t> next{0};
        std::atomic<int> empty{0};
        QElapsedTimer t;
        t.start();
        std::vector<std::thread> workers;
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([&] {
                for (size_t n = next++; n < files.size(); n = next++)
                    if (decode(files[n]).isNull()) ++empty;
            });
        for (auto& worker : workers) worker.join();
        if (empty) std::printf("  %d files gave no picture\n", empty.load());
        passes.push_back(double(t.nsecsElapsed()) / 1e6 / double(files.size()));
    }
    return bench::median(passes);
}

void thumbnailRates(const std::vector<QString>& all) {
    // Every 40th record path: each of the two sizes, through links of their own.
    std::vector<QString> files;
    for (size_t i = 0; i < all.size(); i += 40) files.push_back(all[i]);
    const int cores = std::max(1, QThread::idealThreadCount());
    const auto ours = [](const QString& file) { return ThumbnailCache::decode(file, throughputPixels); };
    const auto full = [](const QString& file) {
        return QImage(file).scaled(throughputPixels, throughputPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    };
    const double one = perFileMs(files, 1, ours);
    const double many = perFileMs(files, cores, ours);
    const double fullOne = perFileMs(files, 1, full);
    std::printf("thumbnails at %d px over %zu files, median of 3 passes:\n", throughputPixels, files.size());
    std::printf("  the cache's decode, one thread          %8.1f /s  (%.2f ms each)\n", 1000 / one, one);
    std::printf("  the cache's decode, %2d threads          %8.1f /s  (%.2f ms each)\n", cores, 1000 / many, many);
    std::printf("  full decode + QImage::scaled, one thread %7.1f /s  (%.2f ms each)\n", 1000 / fullOne, fullOne);
    std::printf("  ratio, ours to full decode + scaled      %7.2fx\n", fullOne / one);
}

// Every tile the viewport meets asks for its thumbnail; the others let go.
class Scroller {
public:
    Scroller(CaptureGridCoordinator& coordinator, RunController& run, std::filesystem::path output,
             ThumbnailCache& cache)
        : coordinator_(coordinator), run_(run), output_(std::move(output)), images_(cache) {}

    size_t show(const QRectF& visible, int pixels) {
        coordinator_.setVisible(visible);
        const MatrixLayout& layout = coordinator_.layout();
        elements_.clear();
        layout.elements(layout.visible(), elements_);
        std::set<std::string> onScreen;
        for (const auto& element : elements_) {
            if (element.kind) continue;
            const Cell* cell = coordinator_.cellAt({element.row, element.item});
            if (!cell) continue;
            CellBox& box = run_.box(cell->id());
            images_.show(cell->id(), box, TileImage::source(box.state(), output_), pixels);
            onScreen.insert(cell->id());
        }
        images_.keepOnly(onScreen);
        return onScreen.size();
    }

private:
    CaptureGridCoordinator& coordinator_;
    RunController& run_;
    std::filesystem::path output_;
    TileImages images_;
    std::vector<MatrixLayout::Element> elements_;
};

// The whole matrix at 120 points, 100 points a step, a step every 16 ms
// while the thumbnails load; then a viewport at a time, each waiting for
// its thumbnails, until every tile has loaded.
bool scrollAndLoad(CaptureGridCoordinator& coordinator, CaptureGrid grid, ProjectStore& store) {
    QThread* main = QThread::currentThread();
    std::atomic<qint64> mainDecodeNs{0};
    std::atomic<int> mainDecodes{0};
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    ThumbnailCache cache(
        [&](const QString& path, int pixels) {
            QElapsedTimer t;
            t.start();
            QImage image = ThumbnailCache::decode(path, pixels);
            if (QThread::currentThread() == main) {
                mainDecodeNs += t.nsecsElapsed();
                ++mainDecodes;
            }
            return image;
        },
        &pool);
    grid.tileHeight = scrollHeight;
    coordinator.update(grid);
    Scroller scroller(coordinator, store.runController(grid.setName), store.bundle()->outputRoot(), cache);
    // What a 120-point tile asks for on this screen, as the view asks it.
    const int scrollPixels = TileImage::pixels(scrollHeight, qApp->devicePixelRatio());
    std::printf("thumbnails while scrolling at %d px\n", scrollPixels);
    const double width = coordinator.layout().contentSize().width();

    std::vector<double> steps;
    size_t tiles = 0;
    for (double x = 0; x + 1400 <= width + 100; x += 100) {
        QElapsedTimer t;
        t.start();
        tiles = std::max(tiles, scroller.show({x, 0, 1400, 900}, scrollPixels));
        // The thumbnails that landed meanwhile are the step's too.
        QCoreApplication::processEvents();
        steps.push_back(double(t.nsecsElapsed()) / 1e6);
        QThread::msleep(16);
    }
    // Paint aside: the layout, the tiles' loads asked and withdrawn, the thumbnails landed.
    std::printf("100-pt scroll steps at 120 pt while thumbnails load: %zu steps, up to %zu tiles\n", steps.size(),
                tiles);
    bool met = report("  main thread per step, median", bench::median(steps), 0);
    met &= report("  main thread per step, 95th percentile", bench::percentile(steps, 0.95), 8);
    report("  main thread per step, slowest", bench::percentile(steps, 1), 0);
    std::printf("%-52s %8d of %d\n", "decodes during the scroll", cache.decodes(), int(grid.cells.size()));

    QElapsedTimer all;
    all.start();
    for (double x = 0; x < width; x += 1400) {
        scroller.show({x, 0, 1400, 900}, scrollPixels);
        while (cache.loadsInFlight() > 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    std::printf("%-52s %8.1f s, %d decodes in all\n", "every tile loaded", double(all.elapsed()) / 1000,
                cache.decodes());
    std::printf("%-52s %8.1f MB in %d thumbnails (limit %.0f MB)\n", "cache cost", double(cache.cost()) / 1048576,
                cache.count(), double(ThumbnailCache::costLimit) / 1048576);
    const bool noMainDecode = mainDecodes == 0;
    std::printf("%-52s %8.4f ms, %d decodes (goal: none)%s\n", "decode time on the main thread",
                double(mainDecodeNs) / 1e6, mainDecodes.load(), noMainDecode ? "" : "  MISSED");
    return met && noMainDecode;
}

}  // namespace

int main(int argc, char** argv) {
    // The view paints into an offscreen window unless a display is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // `grid_bench --write <folder>`: the same set as a captured project, and
    // nothing timed (scripts/ui-shots' large grid).
    if (argc == 3 && std::string(argv[1]) == "--write") {
        const std::filesystem::path target = argv[2];
        std::filesystem::create_directories(target);
        const Project written = generate();
        std::ofstream(target / "project.json", std::ios::binary) << written.encoded().toStdString();
        std::printf("%zu cells captured in %s\n", placePictures(target, written).size(), target.c_str());
        return 0;
    }
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    const Project project = generate();
    std::ofstream(root / "project.json", std::ios::binary) << project.encoded().toStdString();
    QElapsedTimer made;
    made.start();
    const std::vector<QString> files = placePictures(root, project);
    const double makingSeconds = double(made.elapsed()) / 1000;

    SimulatorClaims claims{SimulatorClaims::Listing{}};
    ProjectStore store(root, claims, nullptr);
    const std::unique_ptr<WindowServices> owned = veltrix::ui::testing::windowModel(store);
    WindowServices& model = *owned;
    model.setRoute(ContentRoute::set("store"));
    QObject view;
    CaptureGridCoordinator coordinator([](const std::string& name) { return 8.0 * double(name.size()); });
    coordinator.attach(&view);
    CaptureGrid grid = *CaptureGrid::of(model, store, store, model, model, model, model);
    std::printf("%zu cells, %zu frames\n", grid.cells.size(), grid.frames.size());
    if (grid.cells.size() != 1920) {
        std::printf("the set did not load: %s\n", store.loadError().value_or("no cells").c_str());
        return 1;
    }
    RunController& run = store.runController("store");
    const auto recorded = std::count_if(grid.cells.begin(), grid.cells.end(), [&](const Cell& cell) {
        return run.box(cell.id()).state().record.has_value();
    });
    if (recorded != 1920) {
        std::printf("the manifest gave %td records of 1920\n", recorded);
        return 1;
    }
    coordinator.update(grid);
    coordinator.setVisible({0, 0, 1400, 900});

    bool met = true;
    std::vector<MatrixLayout::Element> elements;
    for (double height : {120.0, 260.0, 480.0}) {
        grid.tileHeight = height;
        coordinator.update(grid);
        const MatrixLayout& layout = coordinator.layout();
        // From the middle of the matrix, a 100-point step further on every call.
        const double middle = layout.contentSize().width() / 2 - 2500;
        int step = 0;
        size_t tiles = 0;
        const double viewport = bench::medianMs(200, [&] {
            coordinator.setVisible({middle + 100 * (step++ % 50), 300, 1400, 900});
            elements.clear();
            layout.elements(layout.visible(), elements);
            tiles = elements.size();
        });
        const std::string at = " at " + std::to_string(int(height)) + " pt";
        met &=
            report(("layout of a viewport" + at + ", " + std::to_string(tiles) + " elements").c_str(), viewport, 0.5);
        const QRectF all(QPointF(0, 0), layout.contentSize());
        const double whole = bench::medianMs(50, [&] {
            elements.clear();
            layout.elements(all, elements);
        });
        if (elements.size() < grid.cells.size()) std::printf("only %zu elements for all tiles\n", elements.size());
        met &= report(("layout of all tiles" + at).c_str(), whole, 2);
    }

    report("update, unchanged", bench::medianMs(30, [&] { coordinator.update(grid); }), 0);
    int turn = 0;
    report("update, another selection",
           bench::medianMs(30,
                           [&] {
                               grid.selection = {grid.cells[size_t(turn++ % 1920)].id()};
                               coordinator.update(grid);
                           }),
           0);
    report("update, another tile height",
           bench::medianMs(30,
                           [&] {
                               grid.tileHeight = 120 + (turn++ % 300);
                               coordinator.update(grid);
                           }),
           0);

    std::printf("%-52s %8.1f s\n", "two PNGs made and linked to 1,920 record paths", makingSeconds);
    thumbnailRates(files);
    met &= scrollAndLoad(coordinator, grid, store);
    met &= bench::gridPaint(model, store);
    return met ? 0 : 1;
}
