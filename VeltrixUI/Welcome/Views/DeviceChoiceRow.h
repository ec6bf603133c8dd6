#pragma once
// One simulator in the new-project sheet's Devices section: its tick, its
// name (cut in the middle, whole in its help) and runtime, the slot key of a
// ticked simulator, and whether its screen is an App Store size. Ticks and
// keys live in the model under the simulator's UDID, so an unticked key
// comes back as it was.

#include "VeltrixKit/Simulator/NewProjectPlanner.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace veltrix::ui {

class ElidedCheckBox;
class NewProjectModel;

class DeviceChoiceRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int keyWidth = 96;
    static constexpr const char* keyHelp = "The device's name in project.json and in each capture's path";

    DeviceChoiceRow(NewProjectModel& model, SimulatorChoice choice, QWidget* parent = nullptr);

    const SimulatorChoice& choice() const { return choice_; }
    ElidedCheckBox* box() const { return box_; }
    QLineEdit* keyField() const { return key_; }
    QLabel* sizeText() const { return size_; }
    QLabel* sizeCheck() const { return check_; }

    // Shows the model's tick and key.
    void refresh();

private:
    NewProjectModel& model_;
    SimulatorChoice choice_;
    ElidedCheckBox* box_;
    QLineEdit* key_;
    QLabel* size_;
    QLabel* check_;
};

}  // namespace veltrix::ui
