/*
 * Keeps the model's value beside the typed text, so edits are compared with the former and focus
 * loss restores it.
 */
#include "VeltrixUI/Editors/Views/LiveField.h"

namespace veltrix::ui {

LiveField::LiveField(const QString& prompt, Commit commit, Canonical canonicalForm, QWidget* parent)
    : QLineEdit(parent), commit_(std::move(commit)), canonical_(std::move(canonicalForm)) {
    setPlaceholderText(prompt);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (canonical(typed) != value_ && commit_) commit_(typed);
    });
}

void LiveField::setValue(const QString& value) {
    const bool first = value_.isNull();
    // Null becomes empty but non-null, because a null value_ marks that no value has been set yet.
    value_ = value.isNull() ? QString("") : value;
    if (!first && hasFocus() && canonical(text()) == value_) return;
    if (text() != value_) setText(value_);
}

void LiveField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (text() != value_) setText(value_);
}

}  // namespace veltrix::ui
