#pragma once
// A real run's updates for one cell, as the engine makes them: a start, 8
// flow steps, 3 settle progresses with quarter-size previews, 6 log lines
// and the record.

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixUI/RunControl/RunUpdate.h"

#include <QDateTime>

#include <functional>
#include <string>

namespace bench {

inline constexpr int updatesPerCell = 19;

// A quarter of a phone's screen, as the settle progress carries it.
inline veltrix::PixelBuffer runPreview() {
    return {330, 717, std::vector<std::uint8_t>(std::size_t(330) * 717 * 4, 0x80)};
}

// The cell's record as a capture leaves it: captured, its picture at its own path.
inline veltrix::CellRecord capturedRecord(const std::string& bundleID, const veltrix::Cell& cell, int width = 1320,
                                          int height = 2868) {
    using namespace veltrix;
    CellRecord record = CaptureRunner::identifyingRecord(bundleID, cell, std::nullopt, {}, std::nullopt);
    record.status = CellRecord::Status::captured;
    record.outputs.push_back(
        {std::string(CellRecord::Output::screenshotKind), cell.relativePath(), width, height, std::string(64, 'a')});
    return record;
}

inline void replayCell(const veltrix::Cell& cell, veltrix::CellRecord record, const veltrix::PixelBuffer& preview,
                       const std::function<void(veltrix::ui::RunUpdate)>& append) {
    using namespace veltrix;
    using veltrix::ui::RunUpdate;
    const auto event = [&](RunEvent e) { append(RunUpdate::event(std::move(e), QDateTime::currentDateTimeUtc())); };
    const auto log = [&](std::string line) {
        append(RunUpdate::log(std::move(line), QDateTime::currentDateTimeUtc()));
    };
    event(RunEvent::cellStarted(cell));
    log("\u25B8 Capturing " + cell.id());
    for (int step = 0; step < 8; ++step) {
        event(RunEvent::flowStep(cell, step, 8, "Tap \u201cGarden\u201d"));
        if (step % 2 == 1) log("\u2713 Tapped \u201cGarden\u201d");
    }
    for (int stable = 1; stable <= 3; ++stable) {
        PixelBuffer shot = preview;  // the engine makes a new one per screenshot
        event(RunEvent::settling(cell, {stable, 3, std::move(shot)}));
    }
    log("Saved " + cell.relativePath());
    event(RunEvent::cellFinished(std::move(record)));
}

}  // namespace bench
