#pragma once
// The devices screen's table and status line, and the device inspector's
// rows: the project's device slots by name, each with the simulator it
// names, the size it expects and whether a simulator of this Mac matches it
// and is booted.

#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Simulator/Simctl.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

struct DeviceRow {
    std::string name;
    std::string simulator;  // the slot's own name or identifier, else "Not set"
    std::string size;       // "1320 × 2868", else "Any"
    std::string state;      // empty while no simulators are listed
    bool operator==(const DeviceRow&) const = default;
};

namespace DeviceRows {

// The first simulator, in the listing's order, whose identifier is the
// slot's or whose name is the slot's; the runtime plays no part.
std::optional<SimulatorDevice> matching(const DeviceSlot& slot, const std::vector<SimulatorDevice>& simulators);
// By slot name in code-point order; none without a project.
std::vector<DeviceRow> rows(const Project* project, const std::vector<SimulatorDevice>& simulators);
// "2 devices · 12 simulators on this Mac · 1 booted", or the load's failure.
std::string summary(const std::vector<DeviceRow>& rows, size_t simulators, const std::optional<std::string>& loadError);
std::string sizeText(const std::optional<PixelSize>& size);

}  // namespace DeviceRows

// The device inspector's form.
struct DeviceInspectorRows {
    std::string title;
    std::string simulator;
    std::optional<std::string> udid;
    std::optional<std::string> runtime;
    std::string size;
    std::vector<std::string> usedBy;  // empty: "No sets"

    static DeviceInspectorRows of(const Project* project, const std::string& name);
    bool operator==(const DeviceInspectorRows&) const = default;
};

}  // namespace veltrix::ui
