/*
 * Shows one frame as a name field and two pickers, and passes what the user does to the
 * FrameRowModel it owns. Typed text goes to the model as a draft and comes back through
 * draftChanged to showDraft, while a picked index is looked up in the flows and states last given
 * to update. The constructor fills the row without those lists, so the pickers offer real choices
 * only after a later update. Retiring the row cuts the name field off from the model.
 */
#include "VeltrixUI/Inspector/Views/FrameEditorRow.h"

#include "VeltrixUI/Inspector/FrameRowModel.h"
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"
#include "VeltrixUI/Inspector/Views/PickerEntries.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/Views/ElidedComboBox.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace framerow {
QStringList texts(const std::vector<std::string>& names) {
    QStringList out;
    for (const std::string& name : names) out << QString::fromStdString(name);
    return out;
}

// Focus that leaves for a menu or another window comes back: the field is still the one being typed in.
bool leavesForGood(const QFocusEvent* event) {
    // Tab or a click elsewhere counts as leaving; opening the field's own context menu does not.
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}
}  // namespace framerow

// The child widgets are made without a parent and get this row as theirs when the layouts take
// them in.
FrameEditorRow::FrameEditorRow(EditorModels& editors, FilesStore& files, const std::string& setName, int index,
                               int count, const Frame& frame, QWidget* parent)
    : QWidget(parent),
      row_(std::make_unique<FrameRowModel>(editors, files, setName, index, count, frame)),
      position_(new QLabel),
      name_(new QLineEdit),
      flow_(new ElidedComboBox),
      state_(new ElidedComboBox) {
    setObjectName("frameRow");
    setFont(TextStyles::callout());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);

    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    position_->setObjectName("framePosition");
    position_->setFont(InspectorFonts::monospaced());
    QPalette secondary = position_->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    position_->setPalette(secondary);
    line->addWidget(position_);
    name_->setObjectName("frameName");
    InspectorFonts::raise(name_);
    line->addWidget(name_, 1);
    layout->addLayout(line);

    auto* pickers = new QFormLayout;
    pickers->setContentsMargins(0, 0, 0, 0);
    pickers->setHorizontalSpacing(8);
    pickers->setVerticalSpacing(4);
    pickers->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    flow_->setObjectName("frameFlow");
    flow_->setAccessibleName("Flow");
    state_->setObjectName("frameState");
    state_->setAccessibleName("Capture state");
    pickers->addRow("Flow", flow_);
    pickers->addRow("Capture state", state_);
    layout->addLayout(pickers);

    name_->installEventFilter(this);
    // textEdited reports typing only, not setText, so a draft shown by showDraft is not sent back
    // to the model.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { row_->setDraft(text.toStdString()); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { row_->commit(); });
    connect(row_.get(), &FrameRowModel::draftChanged, this, &FrameEditorRow::showDraft);
    // activated comes from a user's choice only, so the setCurrentIndex calls in update choose
    // nothing in the model. The index is looked up in flows_, which has to stay in step with the
    // picker's entries.
    connect(flow_, &QComboBox::activated, this, [this](int chosen) {
        if (chosen >= 0 && chosen < static_cast<int>(flows_.size()))
            row_->chooseFlow(flows_[static_cast<std::size_t>(chosen)]);
    });
    connect(state_, &QComboBox::activated, this, [this](int chosen) {
        // Entry 0 is "None", which puts each state one entry below its place in states_: entry 3
        // is states_[2].
        if (chosen == 0)
            row_->chooseState(std::nullopt);
        else if (chosen > 0 && chosen <= static_cast<int>(states_.size()))
            row_->chooseState(states_[static_cast<std::size_t>(chosen - 1)]);
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // popup returns at once, so the menu is made on the heap and deletes itself when it
        // closes.
        QMenu* menu = makeMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal(at));
    });
    name_->setText(QString::fromStdString(row_->draft()));
    name_->setCursorPosition(0);
    // With both lists empty the flow picker has no entries and the state picker has just "None".
    update(index, count, frame, {}, {});
}

// row_ is destroyed before the base class deletes the name field, so the field has to be cut off
// while the model still exists.
FrameEditorRow::~FrameEditorRow() { retire(); }

void FrameEditorRow::showSet(EditorModels& editors, FilesStore& files, const std::string& setName) {
    // The new model takes over place and frame from the old one, which is read in full before the
    // assignment destroys it. The old connection goes with the old model, so draftChanged is
    // connected again, and showDraft is called by hand to show the new model's draft.
    row_ = std::make_unique<FrameRowModel>(editors, files, setName, row_->index(), row_->count(), row_->frame());
    connect(row_.get(), &FrameRowModel::draftChanged, this, &FrameEditorRow::showDraft);
    showDraft();
}

void FrameEditorRow::retire() {
    // The field's last focus-out, while the row goes, commits nothing.
    name_->removeEventFilter(this);
    // Drops the typing and Return connections; the filter removed above was the path for focus
    // changes.
    disconnect(name_, nullptr, this, nullptr);
}

void FrameEditorRow::update(int index, int count, const Frame& frame, const std::vector<std::string>& flows,
                            const std::vector<std::string>& states) {
    // The model goes first, because the position text and the accessible name below are read from
    // it.
    row_->update(index, count, frame);
    position_->setText(row_->position());
    name_->setAccessibleName(row_->nameLabel());
    // A project's flows can be a hundred thousand: the picker is filled again only when they changed.
    if (flows != flows_ || flow_->count() != static_cast<int>(flows.size())) {
        flows_ = flows;
        setPickerEntries(flow_, framerow::texts(flows));
    }
    // A flow that is not in the list gives -1, which leaves the picker without a chosen entry
    // rather than on a wrong one.
    const auto flow = std::ranges::find(flows, frame.flow);
    flow_->setCurrentIndex(flow == flows.end() ? -1 : static_cast<int>(flow - flows.begin()));
    // The extra one is "None": three states make four entries. On the first call both lists are
    // empty and equal, and it is the count, 0 against 1, that gets "None" filled in.
    if (states != states_ || state_->count() != static_cast<int>(states.size()) + 1) {
        states_ = states;
        setPickerEntries(state_, QStringList{"None"} + framerow::texts(states));
    }
    // No state is entry 0, the state at place 2 is entry 3, and a state missing from the list is
    // -1, so it does not read as "None".
    int state = 0;
    if (frame.state) {
        const auto found = std::ranges::find(states, *frame.state);
        state = found == states.end() ? -1 : static_cast<int>(found - states.begin()) + 1;
    }
    state_->setCurrentIndex(state);
}

// The items are enabled from the model's place at this moment and do not follow it later, so a
// menu is made for each opening.
QMenu* FrameEditorRow::makeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("frameRowMenu");
    QAction* up = menu->addAction("Move Up", this, [this] { row_->move(-1); });
    up->setEnabled(row_->canMoveUp());
    QAction* down = menu->addAction("Move Down", this, [this] { row_->move(+1); });
    down->setEnabled(row_->canMoveDown());
    menu->addSeparator();
    QAction* remove = menu->addAction("Delete Frame", this, [this] { row_->remove(); });
    remove->setEnabled(row_->canDelete());
    return menu;
}

void FrameEditorRow::showDraft() {
    const QString draft = QString::fromStdString(row_->draft());
    // While the user types, the draft equals the field's text and the call ends here, which keeps
    // the cursor where it is.
    if (name_->text() == draft) return;
    name_->setText(draft);
    // A long name shows its beginning until it is typed in.
    if (!name_->hasFocus()) name_->setCursorPosition(0);
}

// The filter only watches: focus events still go on to the field. Gaining focus starts naming in
// the model, and losing it ends naming unless the focus is expected back.
bool FrameEditorRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == name_) {
        if (event->type() == QEvent::FocusIn) {
            row_->setNaming(true);
        } else if (event->type() == QEvent::FocusOut && framerow::leavesForGood(static_cast<QFocusEvent*>(event))) {
            row_->setNaming(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace veltrix::ui
