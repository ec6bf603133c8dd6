/*
 * Builds one simulator's row of widgets and keeps it in step with the model. The constructor lays
 * everything out once from the given choice, and the name, runtime and size are not touched again
 * here; refresh() brings only the tick and the key up to date. Edits go the other way: a click or
 * a keystroke calls the model, and NewProjectSheet answers the model's signals by calling
 * refresh().
 */
#include "VeltrixUI/Welcome/Views/DeviceChoiceRow.h"

#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedCheckBox.h"
#include "VeltrixUI/Support/Views/TextStyles.h"
#include "VeltrixUI/Welcome/NewProjectModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace veltrix::ui {

DeviceChoiceRow::DeviceChoiceRow(NewProjectModel& model, SimulatorChoice choice, QWidget* parent)
    : QWidget(parent), model_(model), choice_(std::move(choice)) {
    setObjectName(QString::fromStdString("deviceRow:" + choice_.id()));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);

    box_ = new ElidedCheckBox(QString::fromStdString(choice_.device.name));
    box_->setObjectName("deviceChosen");
    box_->setToolTip(QString::fromStdString(choice_.device.name));
    // The runtime beside the name; the free space after it.
    row->addWidget(box_);
    auto* runtime = TextStyles::label(QString::fromStdString(choice_.device.runtime), TextStyles::callout(),
                                      PaletteColor::secondary, false);
    runtime->setObjectName("deviceRuntime");
    runtime->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(runtime);
    row->addSpacing(8);
    row->addStretch(1);

    key_ = new QLineEdit;
    key_->setObjectName("deviceKey");
    key_->setAccessibleName("Slot");
    key_->setToolTip(keyHelp);
    key_->setFont(TextStyles::monospaced(TextStyles::callout()));
    key_->setAlignment(Qt::AlignRight);
    key_->setFixedWidth(keyWidth);
    row->addWidget(key_);

    const NewProjectText::SizeMark mark = NewProjectText::sizeMark(choice_);
    auto* size = new QWidget;
    auto* sizeRow = new QHBoxLayout(size);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    sizeRow->setSpacing(2);
    size_ = TextStyles::label(
        mark.text, TextStyles::callout(),
        mark.kind == NewProjectText::SizeMark::Kind::other ? PaletteColor::statusUnsettled : PaletteColor::secondary,
        false);
    size_->setObjectName("deviceSize");
    sizeRow->addWidget(size_);
    check_ = new QLabel;
    check_->setObjectName("deviceSizeCheck");
    check_->setAccessibleName("App Store size");
    check_->setPixmap(SymbolIcons::icon("checkmark", color(PaletteColor::statusCaptured), 12).pixmap(12, 12));
    sizeRow->addWidget(check_);
    // Set once the label has a parent: showing a parentless widget would open it as a window of
    // its own.
    check_->setVisible(mark.kind == NewProjectText::SizeMark::Kind::appStore);
    size->setToolTip(mark.help);
    size->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(size);

    // clicked and textEdited come only from the user, so the setChecked() and setText() in
    // refresh() do not write back to the model.
    connect(box_, &QCheckBox::clicked, this, [this](bool on) { model_.setChosen(choice_.id(), on); });
    connect(key_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_.setKey(choice_.id(), text.toStdString()); });
    refresh();
}

void DeviceChoiceRow::refresh() {
    const bool chosen = model_.chosen().contains(choice_.id());
    box_->setChecked(chosen);
    const auto found = model_.keys().find(choice_.id());
    // A simulator with no stored key shows an empty field.
    const QString key = found == model_.keys().end() ? QString() : QString::fromStdString(found->second);
    // setText() moves the cursor to the end, so a key that already matches is left alone while the
    // user types in the middle of it.
    if (key_->text() != key) key_->setText(key);
    key_->setVisible(chosen);
}

}  // namespace veltrix::ui
