/*
 * Holds the last simulator listing and works out the rows and the status line from it whenever
 * asked. load() fills the listing through a task slot and then emits simulatorsChanged(). The
 * selection has no copy here: selection() reads the window's route and choose() writes it.
 */
#include "VeltrixUI/Exports/DevicesModel.h"

#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/PlainProblem.h"

namespace veltrix::ui {

DevicesModel::DevicesModel(WindowState& model, FilesStore& files, RunsStore& runs, QObject* parent)
    : QObject(parent), model_(&model), files_(files), runs_(runs) {}

void DevicesModel::load() {
    if (!model_) return;
    struct Listed {
        std::optional<std::vector<SimulatorDevice>> simulators;
        std::optional<std::string> error;
    };
    // Copied here, so the background task uses its own Simctl and no member of the model.
    Simctl simctl = runs_.checker().simctl;
    loading_.start(
        [simctl](const Cancellation& cancellation) {
            // Without a full Xcode nothing is listed, and that is no error here.
            if (!simctl.hasDeveloperTools(cancellation)) return Listed{};
            try {
                return Listed{simctl.availableDevices(cancellation), std::nullopt};
            } catch (const std::exception& error) {
                return Listed{std::nullopt, plainText(error)};
            }
        },
        [this](Listed listed) {
            // Without a new listing the old simulators stay, while the error is always replaced,
            // so a good load clears an earlier failure.
            if (listed.simulators) simulators_ = std::move(*listed.simulators);
            loadError_ = std::move(listed.error);
            emit simulatorsChanged();
        });
}

std::vector<DeviceRow> DevicesModel::rows() const {
    // Tested before files_ is touched, because the stores go with the window.
    if (!model_) return {};
    const auto& project = files_.project();
    return DeviceRows::rows(project ? &*project : nullptr, simulators_);
}

std::string DevicesModel::summary() const { return DeviceRows::summary(rows(), simulators_.size(), loadError_); }

std::optional<std::string> DevicesModel::selection() const {
    if (!model_ || !isKind(model_->route(), ContentRoute::Kind::devices)) return std::nullopt;
    return model_->route()->name;
}

void DevicesModel::choose(const std::string& name) {
    if (model_) model_->setRoute(ContentRoute::devices(name));
}

}  // namespace veltrix::ui
