// Reloads a 1,920-cell set's results (10 frames x 24 locales x 4 devices x 2
// appearances, each record with a picture, a saved tree and a failure
// screenshot) into a run controller with one listener per cell box. Times
// the first reload (every cell changes), a reload of the unchanged manifest,
// and one after a single picture went. The reload runs on the main thread,
// so each should stay well under a frame's worth of a second.

#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "bench/Median.h"

#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace veltrix;
using veltrix::ui::RunController;

namespace {

constexpr int kRuns = 9;

void touch(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "png";
}

std::vector<CellRecord> generate(const std::filesystem::path& outputRoot) {
    std::vector<CellRecord> records;
    for (int f = 1; f <= 10; ++f)
        for (int l = 0; l < 24; ++l)
            for (int d = 0; d < 4; ++d)
                for (const char* appearance : {"light", "dark"}) {
                    CellRecord record;
                    record.frame = "frame-" + std::to_string(f);
                    record.locale = "locale-" + std::to_string(l);
                    record.device = "device-" + std::to_string(d);
                    record.appearance = std::string(appearance) == "dark" ? Appearance::dark : Appearance::light;
                    record.id = "bench/" + record.locale + "/" + record.device + "/" + appearance + "/" + record.frame;
                    record.status = CellRecord::Status::captured;
                    record.capturedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + static_cast<int>(records.size()));
                    const std::string picture = record.id + ".png";
                    record.outputs.push_back({"screenshot", picture, 1290, 2796, std::nullopt});
                    record.accessibilityTree = CellRecord::treePath(picture);
                    record.failureScreenshot = record.id + ".failure.png";
                    for (const std::string& path : {picture, *record.accessibilityTree, *record.failureScreenshot})
                        touch(outputRoot / path);
                    records.push_back(std::move(record));
                }
    return records;
}

}  // namespace

// Prints the figures; false when an unchanged reload told a cell.
bool timeReload() {
    QTemporaryDir folder;
    ProjectBundle bundle;
    bundle.root = folder.path().toStdString();
    const std::filesystem::path outputRoot = bundle.outputRoot();
    const std::vector<CellRecord> records = generate(outputRoot);
    const std::filesystem::path manifest = RunManifest::file(outputRoot, "bench");
    RunManifest::make("bench", QDateTime::currentDateTime(), records).write(manifest);

    ui::SimulatorClaims claims{ui::SimulatorClaims::Listing{}};
    long long told = 0;
    const auto listening = [&](RunController& controller) {
        for (const CellRecord& record : records)
            QObject::connect(&controller.box(record.id), &ui::CellBox::stateChanged, [&told] { ++told; });
    };

    const double first = bench::medianMs(kRuns, [&] {
        RunController controller(claims);
        listening(controller);
        controller.load("bench", bundle, PendingRenames{});
    });
    RunController controller(claims);
    listening(controller);
    controller.load("bench", bundle, PendingRenames{});
    const long long before = told;
    const double unchanged = bench::medianMs(kRuns, [&] { controller.load("bench", bundle, PendingRenames{}); });
    const bool quiet = told == before;
    std::filesystem::remove(outputRoot / records.front().outputs.front().path);
    const double onePicture = bench::medianMs(kRuns, [&] { controller.load("bench", bundle, PendingRenames{}); });

    const double reading = bench::medianMs(kRuns, [&] { (void)RunManifest::load(manifest, "bench"); });
    const double files = bench::medianMs(kRuns, [&] {
        for (const CellRecord& record : records) (void)record.outputsExist(outputRoot);
    });

    std::printf("reload of %zu cells, median of %d: first %.1f ms, unchanged %.1f ms%s, one picture gone %.1f ms\n",
                records.size(), kRuns, first, unchanged, quiet ? " (no cell told)" : " (CELLS TOLD)", onePicture);
    std::printf("  of which reading the manifest %.1f ms, checking the pictures %.1f ms\n", reading, files);
    return quiet;
}
