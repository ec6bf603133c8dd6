#pragma once
// The rows of the run pill's popover for the routed set's run: a note while
// nothing ran here, the device, frame and activity of the run under way, and
// its buttons.

#include <QString>

#include <optional>

namespace veltrix::ui {

class WindowState;
class RunController;

struct RunPopover {
    bool noRunYet = false;  // "No run yet in this window"
    std::optional<QString> device{};
    std::optional<QString> frame{};
    std::optional<QString> activity{};
    QString logTitle;  // "Show Log" or "Hide Log"
    bool logEnabled = false;
    bool showsStop = false;
    bool stopEnabled = false;

    static RunPopover of(const WindowState& model, const RunController& run);
    bool operator==(const RunPopover&) const = default;
};

}  // namespace veltrix::ui
