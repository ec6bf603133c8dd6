/*
 * Turns a project's device slots and a list of simulators into text ready to show, keeping no
 * state of its own. rows() looks up each slot's simulator with matching(), and summary() counts
 * the states that rows() wrote. The inspector's rows come from the project alone and share
 * sizeText() with the table.
 */
#include "VeltrixUI/Exports/DeviceRows.h"

#include "VeltrixKit/Core/Text.h"

#include <algorithm>

namespace veltrix::ui {

std::optional<SimulatorDevice> DeviceRows::matching(const DeviceSlot& slot,
                                                    const std::vector<SimulatorDevice>& simulators) {
    // Both tests on each simulator before the next: an earlier name match wins.
    for (const auto& simulator : simulators)
        if ((slot.udid && *slot.udid == simulator.udid) || (slot.simulator && *slot.simulator == simulator.name))
            return simulator;
    // rows() shows this as "Not on this Mac". A slot with neither an identifier nor a simulator
    // name always ends here.
    return std::nullopt;
}

std::string DeviceRows::sizeText(const std::optional<PixelSize>& size) {
    return size ? std::to_string(size->width) + " × " + std::to_string(size->height) : "Any";
}

std::vector<DeviceRow> DeviceRows::rows(const Project* project, const std::vector<SimulatorDevice>& simulators) {
    std::vector<DeviceRow> rows;
    if (!project) return rows;
    // A map: already in code-point order of the names.
    for (const auto& [name, slot] : project->devices) {
        // The name wins over the identifier for display, though either can make the match in
        // matching().
        DeviceRow row{name, slot.simulator.value_or(slot.udid.value_or("Not set")), sizeText(slot.expectedSize), ""};
        if (!simulators.empty()) {
            const auto found = matching(slot, simulators);
            // Any state other than "Booted" reads as "Shut down".
            row.state = !found ? "Not on this Mac" : found->state == "Booted" ? "Booted" : "Shut down";
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string DeviceRows::summary(const std::vector<DeviceRow>& rows, size_t simulators,
                                const std::optional<std::string>& loadError) {
    if (loadError) return "Couldn't list simulators: " + *loadError;
    // Compares with the word rows() writes, so the two must change together.
    const auto booted =
        std::count_if(rows.begin(), rows.end(), [](const DeviceRow& row) { return row.state == "Booted"; });
    return text::counted(rows.size(), "device") + " · " + std::to_string(simulators) + " simulators on this Mac · " +
           std::to_string(booted) + " booted";
}

DeviceInspectorRows DeviceInspectorRows::of(const Project* project, const std::string& name) {
    DeviceInspectorRows rows{name, "Not set", std::nullopt, std::nullopt, "Any", {}};
    if (!project) return rows;
    const auto slot = project->devices.find(name);
    if (slot != project->devices.end()) {
        // No fallback to the identifier as in the table, since the inspector has a row for it.
        rows.simulator = slot->second.simulator.value_or("Not set");
        rows.udid = slot->second.udid;
        rows.runtime = slot->second.runtime;
        rows.size = DeviceRows::sizeText(slot->second.expectedSize);
    }
    // Runs even when the project has no slot of this name, so sets that still mention it are
    // listed.
    for (const auto& [set, content] : project->sets)
        if (std::find(content.devices.begin(), content.devices.end(), name) != content.devices.end())
            rows.usedBy.push_back(set);
    return rows;  // the sets' map keeps their names in order
}

}  // namespace veltrix::ui
