/*
 * Lists simulators in a background task and passes the chosen one to the store. `load` fills the
 * list that `choose` later searches, and `simulatorsChanged` tells when it was replaced.
 */
#include "VeltrixUI/CaptureInspection/SimulatorMenuModel.h"

#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"

#include <algorithm>
#include <optional>

namespace veltrix::ui {

SimulatorMenuModel::SimulatorMenuModel(RunsStore& store, std::string device, QObject* parent)
    : QObject(parent), store_(store), device_(std::move(device)) {}

void SimulatorMenuModel::load() {
    // Copied into the task, so that the work doesn't reach into the store from another thread.
    const Simctl simctl = store_.checker().simctl;
    slot_.start(
        [simctl](const Cancellation& cancellation) -> std::optional<std::vector<SimulatorDevice>> {
            // No tools gives `nullopt`, which leaves the present list alone; a failed listing
            // gives an empty list, which replaces it.
            if (!simctl.hasDeveloperTools(cancellation)) return std::nullopt;
            try {
                return simctl.availableDevices(cancellation);
            } catch (const std::exception&) {
                return std::vector<SimulatorDevice>{};
            }
        },
        [this](std::optional<std::vector<SimulatorDevice>> listed) {
            if (!listed || *listed == simulators_) return;
            simulators_ = std::move(*listed);
            emit simulatorsChanged();
        });
}

void SimulatorMenuModel::choose(const std::string& udid) {
    const auto chosen = std::find_if(simulators_.begin(), simulators_.end(),
                                     [&](const SimulatorDevice& device) { return device.udid == udid; });
    // An id that has left the list since is ignored.
    if (chosen != simulators_.end()) store_.point(device_, *chosen, simulators_);
}

std::string SimulatorMenuModel::label(const SimulatorDevice& device) {
    return device.name + " \u00B7 " + device.runtime;
}

}  // namespace veltrix::ui
