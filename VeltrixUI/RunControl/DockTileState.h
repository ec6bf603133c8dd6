#pragma once
// What the application's tile shows over all live runs: a progress bar while
// any run goes, and a badge with the captures that still want a look.

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

struct DockTileState {
    struct Run {
        bool isRunning = false;
        int finished = 0;
        int target = 0;
        int unreviewed = 0;
    };

    std::optional<double> progress;
    std::optional<std::string> badge;

    DockTileState() = default;
    explicit DockTileState(const std::vector<Run>& runs);

    bool operator==(const DockTileState&) const = default;
};

}  // namespace veltrix::ui
