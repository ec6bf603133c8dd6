#pragma once
// Runs the preflight checks over the saved captures of one capture set. Reads
// only what capture runs left in the output folder; never a simulator.

#include "VeltrixKit/Preflight/PreflightReport.h"
#include "VeltrixKit/Preflight/ScreenText.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/StatusBar.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

struct Preflight {
    ProjectBundle bundle{};

    // The status-bar override as compact JSON with sorted keys; "" for none
    // or one that does not encode.
    static std::string key(const std::optional<StatusBar>& statusBar);
};

}  // namespace veltrix
