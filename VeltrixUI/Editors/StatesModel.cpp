#include "VeltrixUI/Editors/StatesModel.h"

#include "VeltrixUI/Support/Observed.h"

namespace veltrix::ui {

void StatesModel::setDevice(std::string device) { assign(this, device_, std::move(device), &StatesModel::deviceChanged); }
void StatesModel::setWorking(bool working) { assign(this, working_, working, &StatesModel::workingChanged); }
void StatesModel::setMessage(std::optional<std::string> message) {
    assign(this, message_, std::move(message), &StatesModel::messageChanged);
}
void StatesModel::setSaving(std::optional<std::string> saving) {
    assign(this, saving_, std::move(saving), &StatesModel::savingChanged);
}
void StatesModel::setConfirmed(bool confirmed) { assign(this, confirmed_, confirmed, &StatesModel::confirmedChanged); }

}  // namespace veltrix::ui
