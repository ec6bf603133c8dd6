/*
 * Asks for the simulator and the demo-data statement before a capture state is saved. The choice,
 * the tick and the name to save all live in the shared StatesModel; the controls write to it and
 * refresh reads them back on its signals. The Save button and the Return key both go through save,
 * which checks the conditions again before it starts. Cancel and Escape just clear `saving`, and
 * the inspector that presented the sheet takes it down in answer.
 */
#include "VeltrixUI/Editors/Views/StateSaveSheet.h"

#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixUI/Editors/StateRows.h"
#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/Editors/Views/StateInspector.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/SheetHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrix::ui {
namespace {

// The system's orange.
const QColor orange(0xFF, 0x95, 0x00);

}  // namespace

StateSaveSheet::StateSaveSheet(StatesModel& states, FilesStore& files, RunsStore& runs, QWidget* parent)
    : QWidget(parent),
      states_(states),
      files_(files),
      runs_(runs),
      title_(new QLabel),
      from_(new QComboBox),
      confirmed_(new QCheckBox("The app on this simulator holds only demo data")),
      save_(new QPushButton("Save")) {
    setObjectName("stateSaveSheet");
    // A child widget paints no background by default, so without this the window's content would
    // show through the sheet.
    setAutoFillBackground(true);
    setFixedWidth(width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    auto* symbol = new QLabel;
    // The symbol is as tall as a line of the sheet's font, so it sits level with the title beside
    // it.
    const int size = QFontMetrics(font()).height();
    symbol->setPixmap(
        SymbolIcons::icon("externaldrive.badge.plus", palette().color(QPalette::WindowText), size).pixmap(size, size));
    heading->addWidget(symbol);
    QFont headline = font();
    headline.setBold(true);
    title_->setFont(headline);
    title_->setObjectName("stateSaveTitle");
    heading->addWidget(title_, 1);
    column->addLayout(heading);

    auto* warning = new QLabel(CaptureStateStore::realDataWarning);
    warning->setObjectName("realDataWarning");
    warning->setWordWrap(true);
    warning->setMargin(10);
    QColor wash = orange;
    wash.setAlphaF(0.12);
    // HexArgb keeps the alpha set above; the default form of name() leaves it out and would give
    // solid orange. The selector must match the label's object name.
    warning->setStyleSheet(
        QString("QLabel#realDataWarning { background: %1; border-radius: 8px; }").arg(wash.name(QColor::HexArgb)));
    column->addWidget(warning);

    auto* form = new QFormLayout;
    form->setContentsMargins(0, 0, 0, 0);
    from_->setObjectName("stateSaveFrom");
    from_->setAccessibleName("From");
    connectDeviceChoices(from_, states_);
    form->addRow("From", from_);
    column->addLayout(form);

    confirmed_->setObjectName("stateSaveConfirmed");
    // clicked leaves out the setChecked in refresh, so showing the model's value does not write it
    // back.
    connect(confirmed_, &QCheckBox::clicked, this, [this](bool on) { states_.setConfirmed(on); });
    column->addWidget(confirmed_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("stateSaveCancel");
    save_->setObjectName("stateSaveConfirm");
    save_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { states_.setSaving(std::nullopt); });
    connect(save_, &QPushButton::clicked, this, &StateSaveSheet::save);

    for (auto signal : {&StatesModel::deviceChanged, &StatesModel::confirmedChanged, &StatesModel::savingChanged,
                        &StatesModel::workingChanged})
        connect(&states_, signal, this, &StateSaveSheet::refresh);
    connect(&runs_.claims(), &SimulatorClaims::changed, this, &StateSaveSheet::refresh);
    connect(&files_.events(), &FilesEvents::workingChanged, this, &StateSaveSheet::refresh);
    refresh();
}

// Runs on every signal connected above and once at construction. While the sheet is closing
// `saving` may already be empty, so the title falls back to an empty name.
void StateSaveSheet::refresh() {
    title_->setText(QString::fromStdString("Save capture state \"" + states_.saving().value_or("") + "\""));
    showDeviceChoices(from_, states_, files_);
    confirmed_->setChecked(states_.confirmed());
    const StateActions actions = StateActions::of(states_, files_, runs_);
    save_->setEnabled(actions.canConfirmSave);
    save_->setToolTip(actions.help());
}

// Return gets here without passing the Save button, so a disabled button would not stop it;
// canConfirmSave is worked out afresh for that reason. The name is a copy, so it stays valid even
// if `saving` changes during the save.
void StateSaveSheet::save() {
    const StateActions actions = StateActions::of(states_, files_, runs_);
    if (!actions.canConfirmSave) return;
    if (const auto name = states_.saving()) states_.save(*name, files_, runs_);
}

// Receives the keys that the focused control left unhandled. Turning Return into a click on the
// default button is the work of QDialog, and this is a plain QWidget, so it is done here;
// Key_Enter is the one on the keypad. Return is accepted even when save declines, so it does not
// travel on to the widgets behind the sheet.
void StateSaveSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        save();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        states_.setSaving(std::nullopt);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace veltrix::ui
