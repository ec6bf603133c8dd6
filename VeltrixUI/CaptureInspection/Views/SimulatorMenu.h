#pragma once
// "Choose Another Simulator…": a menu of the simulators a device slot can be
// pointed at, listed afresh each time the button comes on screen.

#include "VeltrixUI/CaptureInspection/SimulatorMenuModel.h"

#include <QToolButton>

namespace veltrix::ui {

class SimulatorMenu : public QToolButton {
    Q_OBJECT
public:
    SimulatorMenu(RunsStore& store, const std::string& device, const QString& title, QWidget* parent = nullptr);
    SimulatorMenuModel& model() { return model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void fill();

    SimulatorMenuModel model_;
};

}  // namespace veltrix::ui
