#include "VeltrixApp/UpdateSettingsView.h"

#include "VeltrixApp/AppUpdater.h"
#include "VeltrixUI/Support/Views/GroupedForm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrix {

UpdateSettingsView::UpdateSettingsView(AppUpdater& updates, QWidget* parent) : QWidget(parent) {
    auto* form = new ui::GroupedForm(this);
    auto* section =
        form->addSection({}, updates.isConfigured() ? QString() : QString("Updates aren’t configured for this build."));
    auto* automatic = new QCheckBox;
    automatic->setObjectName("automaticUpdates");
    automatic->setAccessibleName("Check for updates automatically");
    section->addRow("Check for updates automatically", {}, automatic);
    auto* checkNow = new QPushButton("Check Now");
    checkNow->setObjectName("checkNow");
    auto* outcome = static_cast<QLabel*>(ui::secondaryLabel({}));
    outcome->setObjectName("updateOutcome");
    auto* updatesRow = new QWidget;
    auto* rowLayout = new QVBoxLayout(updatesRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(checkNow, 0, Qt::AlignRight);
    rowLayout->addWidget(outcome, 0, Qt::AlignRight);
    section->addRow("Updates", {}, updatesRow);
    section->addRow("Channel", {}, ui::secondaryLabel("Stable · Direct Download"));

    auto follow = [&updates, automatic, checkNow, outcome] {
        automatic->setEnabled(updates.isConfigured());
        automatic->setChecked(updates.automaticallyChecks());
        checkNow->setEnabled(updates.canCheck());
        outcome->setText(updates.outcome() ? QString::fromStdString(updates.outcome()->message()) : QString());
        outcome->setVisible(updates.outcome().has_value());
    };
    connect(automatic, &QCheckBox::clicked, &updates, [&updates](bool on) { updates.setAutomaticallyChecks(on); });
    connect(checkNow, &QPushButton::clicked, &updates, &AppUpdater::checkForUpdates);
    for (auto signal :
         {&AppUpdater::canCheckChanged, &AppUpdater::automaticallyChecksChanged, &AppUpdater::outcomeChanged})
        connect(&updates, signal, this, follow);
    follow();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form);
}

}  // namespace veltrix
