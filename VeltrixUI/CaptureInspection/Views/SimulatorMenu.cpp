/*
 * Ties a button's menu to a model: showing the button loads the simulators, hiding it cancels the
 * load, and each simulatorsChanged fills the menu again.
 */
#include "VeltrixUI/CaptureInspection/Views/SimulatorMenu.h"

#include <QMenu>

namespace veltrix::ui {

SimulatorMenu::SimulatorMenu(RunsStore& store, const std::string& device, const QString& title, QWidget* parent)
    : QToolButton(parent), model_(store, device) {
    setObjectName("simulatorMenu");
    setText(title);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setMenu(new QMenu(this));
    connect(&model_, &SimulatorMenuModel::simulatorsChanged, this, &SimulatorMenu::fill);
}

void SimulatorMenu::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    model_.load();
}

void SimulatorMenu::hideEvent(QHideEvent* event) {
    QToolButton::hideEvent(event);
    model_.cancel();
}

void SimulatorMenu::fill() {
    // clear() deletes the old actions, which the menu owns, and their connections go with them.
    menu()->clear();
    for (const SimulatorDevice& device : model_.simulators()) {
        QAction* item = menu()->addAction(QString::fromStdString(SimulatorMenuModel::label(device)));
        // Copied for the action, since the model's list may be replaced before it is chosen.
        const std::string udid = device.udid;
        connect(item, &QAction::triggered, this, [this, udid] { model_.choose(udid); });
    }
}

}  // namespace veltrix::ui
