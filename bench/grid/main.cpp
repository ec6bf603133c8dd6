// The capture grid's models over a 1,920-cell set (6 frames x 40 locales x
// 4 devices x 2 appearances, two phone and two tablet slots with expected
// sizes): the layout's elements of a 1400 x 900 viewport and of all tiles at
// 120, 260 and 480 points, and the coordinator's update of the same value,
// of a new selection and of a new tile height. Goals: a viewport's layout
// under 0.5 ms, all tiles under 2 ms.
//
// `grid_bench --write <folder>` writes the same set as a captured project
// and stops: one PNG per device size, hard-linked to every cell's record
// path, and a manifest naming them all (the grid's large picture).

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/CaptureGrid/CaptureGridCoordinator.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/Setup/SimulatorClaims.h"
#include "bench/Median.h"

#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace veltrix;
using namespace veltrix::ui;

namespace {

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
    const PixelSize sizes[] = {{1320, 2868}, {2064, 2752}};
    for (int d = 0; d < 4; ++d) {
        const std::string key = "device-" + std::to_string(d);
        set.devices.push_back(key);
        project.devices[key].simulator = "Simulator " + std::to_string(d);
        project.devices[key].expectedSize = sizes[d % 2];
    }
    set.appearances = {Appearance::light, Appearance::dark};
    project.sets["store"] = set;
    return project;
}

// A screen-like picture of the size: a bar and rows over a soft gradient.
QImage screen(PixelSize size, QColor tint) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, size.height);
    fill.setColorAt(0, tint.lighter(170));
    fill.setColorAt(1, tint);
    painter.fillRect(image.rect(), fill);
    const int unit = size.width / 12;
    painter.fillRect(0, 0, size.width, unit * 2, tint.darker(130));
    for (int row = 0; row < 8; ++row)
        painter.fillRect(unit, unit * (4 + 3 * row), size.width - 2 * unit, unit * 2, QColor(255, 255, 255, 200));
    return image;
}

// The set as a captured project under `root`; false with a sentence on failure.
bool writeCaptured(const std::filesystem::path& root) {
    const Project project = generate();
    std::filesystem::create_directories(root);
    std::ofstream(root / "project.json", std::ios::binary) << project.encoded().toStdString();
    SimulatorClaims claims{SimulatorClaims::Listing{}};
    ProjectStore store(root, claims, nullptr);
    const auto output = store.outputRoot();
    if (!output || !store.project()) {
        std::fprintf(stderr, "the generated project did not load: %s\n", store.loadError().value_or("").c_str());
        return false;
    }
    const std::filesystem::path originals = root / ".pictures";
    std::filesystem::create_directories(originals);
    std::map<std::string, std::filesystem::path> pictures;
    for (const auto& [key, device] : project.devices) {
        const PixelSize size = *device.expectedSize;
        const std::filesystem::path file =
            originals / (std::to_string(size.width) + "x" + std::to_string(size.height) + ".png");
        if (!std::filesystem::exists(file) &&
            !screen(size, size.width > 1500 ? QColor(70, 120, 170) : QColor(80, 150, 90))
                 .save(QString::fromStdString(file.string()))) {
            std::fprintf(stderr, "could not write %s\n", file.c_str());
            return false;
        }
        pictures[key] = file;
    }
    std::vector<CellRecord> records;
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (const Cell& cell : project.cells("store", MatrixFilter{})) {
        CellRecord record = CaptureRunner::identifyingRecord(project.app.bundleID, cell, std::nullopt, {}, std::nullopt);
        record.status = CellRecord::Status::captured;
        record.capturedAt = at;
        const PixelSize size = *project.devices.at(cell.deviceKey).expectedSize;
        const std::string relative = cell.relativePath();
        const std::filesystem::path file = *output / relative;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        std::filesystem::remove(file, error);
        std::filesystem::create_hard_link(pictures.at(cell.deviceKey), file, error);
        if (error) {
            std::fprintf(stderr, "could not link %s: %s\n", file.c_str(), error.message().c_str());
            return false;
        }
        record.outputs.push_back({std::string(CellRecord::Output::screenshotKind), relative, size.width, size.height,
                                  std::nullopt});
        records.push_back(record);
    }
    RunManifest::make("store", at, records).write(RunManifest::url(*output, "store"));
    std::printf("%zu cells captured in %s\n", records.size(), root.c_str());
    return true;
}

bool report(const char* what, double ms, double goal) {
    const bool met = goal <= 0 || ms < goal;
    if (goal > 0)
        std::printf("%-52s %8.4f ms  (goal < %.1f ms)%s\n", what, ms, goal, met ? "" : "  MISSED");
    else
        std::printf("%-52s %8.4f ms\n", what, ms);
    return met;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--write") return writeCaptured(argv[2]) ? 0 : 1;
    QTemporaryDir folder;
    const std::filesystem::path root = folder.path().toStdString();
    std::ofstream(root / "project.json", std::ios::binary) << generate().encoded().toStdString();

    SimulatorClaims claims{SimulatorClaims::Listing{}};
    ProjectStore store(root, claims, nullptr);
    ProjectWindowModel model(store);
    model.setRoute(ContentRoute::set("store"));
    QObject view;
    CaptureGridCoordinator coordinator([](const std::string& name) { return 8.0 * double(name.size()); });
    coordinator.attach(&view);
    CaptureGrid grid = *CaptureGrid::of(model);
    std::printf("%zu cells, %zu frames\n", grid.cells.size(), grid.frames.size());
    if (grid.cells.size() != 1920) {
        std::printf("the set did not load: %s\n", store.loadError().value_or("no cells").c_str());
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
        met &= report(("layout of a viewport" + at + ", " + std::to_string(tiles) + " elements").c_str(), viewport, 0.5);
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
    report("update, another selection", bench::medianMs(30, [&] {
               grid.selection = {grid.cells[size_t(turn++ % 1920)].id()};
               coordinator.update(grid);
           }),
           0);
    report("update, another tile height", bench::medianMs(30, [&] {
               grid.tileHeight = 120 + (turn++ % 300);
               coordinator.update(grid);
           }),
           0);
    return met ? 0 : 1;
}
