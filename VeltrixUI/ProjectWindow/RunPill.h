#pragma once
// What the toolbar's run pill says in one line: a spinner or the standing's
// status symbol, the message by the routed set's run phase (with its
// progress while capturing), the set's standing between runs, and the
// recording capsule that takes the pill's place over the flow being recorded.

#include "VeltrixUI/RunControl/RunEnding.h"
#include "VeltrixUI/Support/Palette.h"

#include <QString>

#include <optional>

namespace veltrix::ui {

class CaptureShowing;
class FilesStore;
class RecorderModel;
class RunController;
class RunRequests;

namespace RunPill {

struct Indicator {
    enum class Kind { none, spinner, symbol };
    Kind kind = Kind::none;
    QString symbol{};
    PaletteColor ink = PaletteColor::secondary;
    bool operator==(const Indicator&) const = default;
};

struct Message {
    // While capturing a cell: "Capturing " `frame` (bold) " on <device> ·".
    std::optional<QString> frame{};
    std::optional<QString> device{};
    // "<finished> of <target> done" while capturing, in figures of one width.
    std::optional<QString> counts{};
    // Every other phase's line.
    QString text{};
    bool secondary = false;
    // The bar's value and total, only while capturing.
    std::optional<std::pair<int, int>> progress{};
    bool operator==(const Message&) const = default;
};

struct Line {
    Indicator indicator;
    Message message;
    bool operator==(const Line&) const = default;
};

// The routed set's standing; none without a routed set.
std::optional<RunPillSummary> summary(RunRequests& runs, CaptureShowing& captures, const FilesStore& files);
Indicator leading(const RunController& run, const std::optional<RunPillSummary>& summary);
Message message(const RunController& run, const std::optional<RunPillSummary>& summary);
// The whole line for the routed set; none when no set is routed (the pill is empty).
std::optional<Line> of(RunRequests& runs, CaptureShowing& captures, const FilesStore& files);

// The recording capsule's indicator and its status line.
Line recording(const RecorderModel& recorder);

}  // namespace RunPill
}  // namespace veltrix::ui
