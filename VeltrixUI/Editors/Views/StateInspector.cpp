/*
 * Shows one capture state and starts its saving and restoring through the shared StatesModel.
 * Changes in the model, the claims and the files lead to reread, which refreshes with the metadata
 * at hand and again when the file has been read. The save button does not open the sheet itself:
 * it sets `saving`, and followSaving presents or dismisses the sheet to match. When the host drops
 * the sheet, sheetGone clears `saving` again, so the two stay in step from either side. The two
 * device functions are shared with the save sheet, so both pickers show and set the same choice.
 */
#include "VeltrixUI/Editors/Views/StateInspector.h"

#include "VeltrixUI/Editors/StateRows.h"
#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/Editors/Views/StateSaveSheet.h"
#include "VeltrixUI/Inspector/Views/InspectorPlaceholder.h"
#include "VeltrixUI/Inspector/Views/PickerEntries.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/Views/GroupedForm.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace veltrix::ui {
namespace {

constexpr const char* footer =
    "A copy of the app's own files: its database, preferences and caches. Sign-in "
    "sessions in the Keychain aren't included.";

// Makes a label whose text can be selected and copied, and wraps when long. It has no parent until
// the caller puts it in a layout.
QLabel* valueLabel(const QString& name) {
    auto* label = new QLabel;
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// Index 0 stands for no choice, so the slots start at 1. With slots "phone" and "tablet", the
// device "tablet" selects index 2 and an empty device index 0. findText gives -1 for a slot that
// is gone, which leaves the picker without a current entry.
void showDeviceChoices(QComboBox* picker, const StatesModel& states, const FilesStore& files) {
    QStringList entries{"Choose…"};
    if (const auto& project = files.project())
        for (const auto& [key, slot] : project->devices) entries << QString::fromStdString(key);
    setPickerEntries(picker, entries);
    // A slot the project no longer has matches no choice.
    picker->setCurrentIndex(states.device().empty() ? 0 : picker->findText(QString::fromStdString(states.device())));
}

// activated is emitted for the user's choices and not for setCurrentIndex, so showDeviceChoices
// does not write to the model. Index 0 is stored as an empty device. The connection ends with the
// picker, but the model is held by reference and must live as long as the picker does.
void connectDeviceChoices(QComboBox* picker, StatesModel& states) {
    QObject::connect(picker, &QComboBox::activated, picker, [picker, &states](int index) {
        states.setDevice(index <= 0 ? std::string() : picker->itemText(index).toStdString());
    });
}

StateInspector::StateInspector(FilesStore& files, RunsStore& runs, StatesModel& states, std::string name,
                               QWidget* parent)
    : QWidget(parent), files_(files), runs_(runs), states_(states), name_(std::move(name)) {
    setObjectName("stateInspector");
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without a name the constructor stops here: nothing is connected and the form's widget
    // pointers stay null. refresh uses them unchecked, so it must not be called on such an
    // inspector.
    if (name_.empty()) {
        auto* placeholder =
            new InspectorPlaceholder("No State Selected", "Select a capture state to save or restore it.");
        placeholder->setObjectName("noStateSelected");
        layout->addWidget(placeholder);
        return;
    }
    build();
    // Whatever it shows again, it reads the state's file again for.
    for (auto signal : {&StatesModel::deviceChanged, &StatesModel::workingChanged, &StatesModel::messageChanged,
                        &StatesModel::confirmedChanged})
        connect(&states_, signal, this, &StateInspector::reread);
    // `saving` has a slot of its own because it decides whether the sheet is up, not what the form
    // shows.
    connect(&states_, &StatesModel::savingChanged, this, &StateInspector::followSaving);
    connect(&runs_.claims(), &SimulatorClaims::changed, this, &StateInspector::reread);
    connect(&files_.events(), &FilesEvents::workingChanged, this, &StateInspector::reread);
    connect(&files_.events(), &FilesEvents::savedChanged, this, &StateInspector::reread);
    reread();
    // `saving` may already be set when the inspector is made, and no signal would tell of that.
    followSaving();
}

StateInspector::~StateInspector() {
    // The sheet belongs to this form: it goes with it.
    if (sheet_) {
        if (SheetHost* host = qobject_cast<SheetHost*>(sheet_->parentWidget())) {
            // The disconnect comes before dismiss, so that no sheetChanged from this dismissal
            // calls sheetGone on an object being destroyed. `saving` is cleared below in its
            // place.
            host->disconnect(this);
            host->dismiss();
        }
        states_.setSaving(std::nullopt);
    }
}

// Makes the widgets once, for the constructor; refresh then sets their texts, visibility and
// enabled state. It needs the layout that the constructor has set.
void StateInspector::build() {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    layout()->addWidget(scroll);
    auto* content = new QWidget;
    content->setFont(TextStyles::callout());
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto* header = new QLabel(QString::fromStdString(name_));
    header->setObjectName("stateName");
    // Plain text shows a name that contains markup, such as "<b>", as it is written.
    header->setTextFormat(Qt::PlainText);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    column->addWidget(header);
    auto* holds = new FormSection;
    notSaved_ = new QLabel("Not saved yet");
    notSaved_->setObjectName("stateNotSaved");
    QPalette secondary = notSaved_->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    notSaved_->setPalette(secondary);
    auto* held = new QWidget;
    auto* heldColumn = new QVBoxLayout(held);
    heldColumn->setContentsMargins(0, 0, 0, 0);
    heldColumn->addWidget(notSaved_);
    // The three rows share one widget, so refresh hides or shows them together, in the same place
    // as the "Not saved yet" label.
    savedRows_ = new QWidget;
    heldColumn->addWidget(savedRows_);
    auto* rows = new QFormLayout(savedRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    saved_ = valueLabel("stateSaved");
    from_ = valueLabel("stateFrom");
    app_ = valueLabel("stateApp");
    rows->addRow("Saved", saved_);
    rows->addRow("From", from_);
    rows->addRow("App", app_);
    holds->addWide(held);
    column->addWidget(holds);
    column->addSpacing(12);

    auto* actions = new FormSection;
    auto* buttons = new QWidget;
    auto* buttonColumn = new QVBoxLayout(buttons);
    buttonColumn->setContentsMargins(0, 0, 0, 0);
    auto* choiceForm = new QFormLayout;
    choiceForm->setContentsMargins(0, 0, 0, 4);
    simulator_ = new QComboBox;
    simulator_->setObjectName("stateSimulator");
    simulator_->setAccessibleName("Simulator");
    connectDeviceChoices(simulator_, states_);
    choiceForm->addRow("Simulator", simulator_);
    buttonColumn->addLayout(choiceForm);
    save_ = new QPushButton("Save from Simulator…");
    save_->setObjectName("stateSave");
    restore_ = new QPushButton("Restore onto Simulator");
    restore_->setObjectName("stateRestore");
    buttonColumn->addWidget(save_, 0, Qt::AlignLeft);
    buttonColumn->addWidget(restore_, 0, Qt::AlignLeft);
    // A spinner: the style's busy bar is drawn full and reads as done.
    progress_ = new SpinnerView(16);
    progress_->setObjectName("stateProgress");
    buttonColumn->addWidget(progress_, 0, Qt::AlignLeft);
    message_ = valueLabel("stateMessage");
    message_->setTextFormat(Qt::PlainText);
    buttonColumn->addWidget(message_);
    actions->addWide(buttons);
    column->addWidget(actions);
    column->addWidget(secondaryLabel(footer));
    column->addStretch(1);

    connect(save_, &QPushButton::clicked, this, [this] {
        states_.setSaving(name_);
        // The statement about demo data has to be made again each time this button opens the
        // sheet; a tick left from an earlier save does not count.
        states_.setConfirmed(false);
    });
    // refresh enables the button only while canRestore holds, so the handler has no condition of
    // its own.
    connect(restore_, &QPushButton::clicked, this, [this] { states_.restore(name_, files_, runs_); });
}

// The first refresh still uses the metadata of the last read, so the saved rows stay in place
// while the file is read again.
void StateInspector::reread() {
    refresh();
    // The folder is worked out here, before the task starts, and captured by value. The task's
    // function therefore touches neither this widget nor the store. Without a folder the result is
    // empty, the same as for a state that was never saved.
    reading_.start([folder = StateRows::folder(files_.bundle(), name_)](
                       const Cancellation&) { return folder ? StateRows::metadata(*folder) : std::nullopt; },
                   [this](std::optional<CaptureStateMetadata> metadata) {
                       // Even an empty result fills the outer optional. That marks the read as
                       // done and lets "Not saved yet" appear.
                       metadata_ = std::move(metadata);
                       refresh();
                   });
}

// Sets the whole form from the model, the store and metadata_; it reads no file and can be called
// at any time after build.
void StateInspector::refresh() {
    // value_or flattens the two optionals, so an unread file and a state never saved look the same
    // to StateActions. The label below tells them apart by testing metadata_ itself.
    const StateActions actions = StateActions::of(states_, files_, runs_, metadata_.value_or(std::nullopt));
    // Until the file is read the inspector says nothing of it.
    notSaved_->setVisible(metadata_ && !actions.metadata);
    savedRows_->setVisible(actions.metadata.has_value());
    if (actions.metadata) {
        saved_->setText(QString::fromStdString(StateRows::savedText(*actions.metadata)));
        from_->setText(QString::fromStdString(StateRows::fromText(*actions.metadata)));
        app_->setText(QString::fromStdString(StateRows::appText(*actions.metadata)));
    }
    showDeviceChoices(simulator_, states_, files_);
    save_->setEnabled(actions.canSave);
    restore_->setEnabled(actions.canRestore);
    save_->setToolTip(actions.help());
    restore_->setToolTip(actions.help());
    progress_->setVisible(states_.working());
    message_->setVisible(states_.message().has_value());
    message_->setText(QString::fromStdString(states_.message().value_or("")));
}

// Brings the sheet in line with `saving`: it presents one when `saving` is set and none is up, and
// dismisses it in the opposite case.
void StateInspector::followSaving() {
    const bool wanted = states_.saving().has_value();
    // This also ends the round trip: when sheetGone or a failed present clears `saving`, a call
    // that comes back here finds no sheet wanted and none held.
    if (wanted == static_cast<bool>(sheet_)) return;
    if (!wanted) {
        if (SheetHost* host = qobject_cast<SheetHost*>(sheet_->parentWidget())) host->dismiss();
        sheet_ = nullptr;
        return;
    }
    QWidget* top = window();
    SheetHost* host = SheetHost::of(top);
    // The host is made on the window when it has none yet. An inspector that is itself the
    // top-level widget gets no host made for it, and then no sheet is presented.
    if (!host && top != this) host = new SheetHost(top);
    if (!host) return;
    auto* sheet = new StateSaveSheet(states_, files_, runs_);
    if (!host->present(sheet)) {
        // Another sheet is up; this one cannot show.
        delete sheet;
        // Clearing `saving` takes back the request, so the model does not stand at saving with no
        // sheet of this inspector up.
        states_.setSaving(std::nullopt);
        return;
    }
    sheet_ = sheet;
    // Connected after present, so the change made by presenting the sheet does not reach
    // sheetGone.
    connect(host, &SheetHost::sheetChanged, this, &StateInspector::sheetGone);
}

// Handles a sheet that left its host, whoever closed it. It relies on sender(), so it works as a
// slot only; called directly it finds no host and returns.
void StateInspector::sheetGone() {
    auto* host = qobject_cast<SheetHost*>(sender());
    if (!host || (sheet_ && host->sheet() == sheet_)) return;
    // The next sheet connects again, so the old connection must go or sheetGone would run twice
    // for one change. sheet_ is emptied before `saving`, so that followSaving has nothing left to
    // dismiss.
    host->disconnect(this);
    sheet_ = nullptr;
    states_.setSaving(std::nullopt);
}

}  // namespace veltrix::ui
