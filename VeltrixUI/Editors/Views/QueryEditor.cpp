/*
 * Edits a query it holds no copy of: the handlers for typing, the time-out and the switch call
 * read_, change one part and hand the whole result to write_. rebuild makes the condition rows and
 * the menu, while refresh updates the controls in place. refresh turns to rebuild when the
 * conditions to show differ from shown_, the list the present rows were made from. added_
 * remembers what the user picked from the menu, so that a condition can have a field before it has
 * text.
 */
#include "VeltrixUI/Editors/Views/QueryEditor.h"

#include "VeltrixUI/Editors/QueryConditions.h"
#include "VeltrixUI/Support/Views/Stepper.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {

QueryEditor::QueryEditor(Read read, Write write, bool allowsAbsent, bool showsTimeout, QWidget* parent)
    : QWidget(parent), read_(std::move(read)), write_(std::move(write)) {
    setObjectName("queryEditor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fields_ = new QFormLayout;
    layout->addLayout(fields_);
    add_ = new QToolButton;
    add_->setObjectName("addCondition");
    add_->setText("Add Condition");
    add_->setPopupMode(QToolButton::InstantPopup);
    add_->setMenu(new QMenu(add_));
    layout->addWidget(add_, 0, Qt::AlignLeft);
    if (showsTimeout) {
        auto* row = new QHBoxLayout;
        timeoutLabel_ = new QLabel;
        timeoutLabel_->setObjectName("timeoutLabel");
        timeout_ = new Stepper(1, 120, 5);
        timeout_->setObjectName("timeoutStepper");
        connect(timeout_, &Stepper::stepped, this, [this](double seconds) {
            ElementQuery query = read_();
            query.timeout = seconds;
            write_(query);
        });
        row->addWidget(timeoutLabel_);
        row->addWidget(timeout_);
        row->addStretch();
        layout->addLayout(row);
    }
    if (allowsAbsent) {
        absent_ = new QCheckBox("Wait for it to disappear");
        absent_->setObjectName("absentSwitch");
        // clicked comes from the user, not from setChecked, so refresh can set the box without
        // writing the query back.
        connect(absent_, &QCheckBox::clicked, this, [this](bool checked) {
            ElementQuery query = read_();
            query.absent = checked;
            write_(query);
        });
        layout->addWidget(absent_);
    }
    rebuild();
}

// Deletes the rows with their fields and makes them anew. shown_ is set first and is what refresh
// later compares with. The closing refresh fills in the time-out and the switch, which have no row
// here.
void QueryEditor::rebuild() {
    const ElementQuery query = read_();
    shown_ = QueryConditions::shown(query, added_);
    while (fields_->rowCount() > 0) fields_->removeRow(0);
    for (const QString& title : shown_) {
        auto* field = new QLineEdit(QueryConditions::text(query, title));
        field->setObjectName("condition " + title);
        field->setAccessibleName(title);
        // textEdited is not emitted by setText, so the texts that refresh sets do not come back as
        // edits.
        connect(field, &QLineEdit::textEdited, this, [this, title](const QString& typed) {
            // A condition read from the file goes once emptied (the refresh
            // that follows sees it gone); an added one stays.
            write_(QueryConditions::typed(read_(), title, typed));
            refresh();
        });
        fields_->addRow(title, field);
    }
    QMenu* menu = add_->menu();
    menu->clear();
    const auto hidden = QueryConditions::hidden(query, added_);
    for (const QString& title : hidden)
        connect(menu->addAction(title), &QAction::triggered, this, [this, title] {
            // The title must be in added_ before rebuild, which passes the set to shown and
            // hidden. The new field is then found by its object name and takes the focus.
            added_.insert(title);
            rebuild();
            if (auto* field = findChild<QLineEdit*>("condition " + title)) field->setFocus();
        });
    add_->setVisible(!hidden.empty());
    refresh();
}

// When the conditions have changed it updates nothing itself, since the queued rebuild ends with a
// refresh of its own.
void QueryEditor::refresh() {
    const ElementQuery query = read_();
    if (QueryConditions::shown(query, added_) != shown_) {
        // Later: the field that typed may be the one that goes.
        QMetaObject::invokeMethod(this, &QueryEditor::rebuild, Qt::QueuedConnection);
        return;
    }
    for (const QString& title : shown_)
        if (auto* field = findChild<QLineEdit*>("condition " + title)) {
            const QString text = QueryConditions::text(query, title);
            // setText moves the cursor to the end and drops the undo history, so a field that
            // already has the right text is left alone. Otherwise typing in the middle of a word
            // would throw the cursor to its end.
            if (field->text() != text) field->setText(text);
        }
    if (timeout_) {
        timeoutLabel_->setText(QueryConditions::timeoutLabel(query.timeout));
        timeout_->setValue(query.timeout);
    }
    if (absent_) absent_->setChecked(query.absent);
}

}  // namespace veltrix::ui
