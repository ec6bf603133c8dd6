/*
 * Shows a form over a shared model and keeps the two in step. What the user enters goes straight
 * to the model, and the model's change signals lead to refresh(), which writes the model's values
 * back into the controls. The controls are connected through signals that only the user's own
 * actions raise, so refresh() does not set off another round of edits. Creating passes the name
 * and the set to the callback and then closes the sheet through its host.
 */
#include "VeltrixUI/ProjectWindow/Views/NewSetSheet.h"

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/NewSetModel.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/SentenceLabel.h"
#include "VeltrixUI/Support/Views/SheetHost.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrix::ui {
namespace {

// Model strings are read as UTF-8.
QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

NewSetSheet::NewSetSheet(std::shared_ptr<NewSetModel> model, Create create, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), create_(std::move(create)) {
    setObjectName("newSetSheet");
    setAutoFillBackground(true);
    setFixedWidth(460);
    // The controls must exist before a signal can reach refresh(), which uses them without testing
    // for null.
    build();
    // One list can hold these signals because they share a signature; a signal with other
    // parameters needs a connect of its own.
    for (auto signal : {&NewSetModel::nameChanged, &NewSetModel::devicesChanged, &NewSetModel::localesChanged,
                        &NewSetModel::lightChanged, &NewSetModel::darkChanged, &NewSetModel::framesFromChanged})
        connect(model_.get(), signal, this, &NewSetSheet::refresh);
    // The form follows the working copy while it is open.
    if (auto* store = dynamic_cast<ProjectStore*>(&model_->store()))
        connect(&filesOf(*store).events(), &FilesEvents::workingChanged, this, &NewSetSheet::refresh);
    // Fills the controls for the first time, as build() leaves them empty.
    refresh();
}

NewSetSheet::~NewSetSheet() = default;

// Creates the controls and their connections to the model but sets no values. The device group and
// the frames menu stay empty here, since their entries come from the model and can change while
// the sheet is open.
void NewSetSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* form = new QVBoxLayout;
    form->setContentsMargins(20, 20, 20, 12);
    column->addLayout(form);

    auto* naming = new QFormLayout;
    name_ = new QLineEdit;
    name_->setObjectName("newSetName");
    name_->setPlaceholderText("Name");
    naming->addRow("Name", name_);
    form->addLayout(naming);
    // textEdited is not emitted for setText(), so the text written by refresh() does not come back
    // as an edit.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { model_->setName(t.toStdString()); });

    auto* devices = new QGroupBox("Devices");
    devices_ = new QVBoxLayout(devices);
    form->addWidget(devices);

    auto* looks = new QGroupBox;
    auto* looksForm = new QFormLayout(looks);
    locales_ = new QLineEdit;
    locales_->setObjectName("newSetLocales");
    locales_->setPlaceholderText("en-US, de-DE");
    looksForm->addRow("Locales", locales_);
    connect(locales_, &QLineEdit::textEdited, this, [this](const QString& t) { model_->setLocales(t.toStdString()); });
    light_ = new QCheckBox("Light");
    light_->setObjectName("newSetLight");
    dark_ = new QCheckBox("Dark");
    dark_->setObjectName("newSetDark");
    looksForm->addRow(light_);
    looksForm->addRow(dark_);
    // clicked rather than toggled, because setChecked() in refresh() raises toggled too.
    connect(light_, &QCheckBox::clicked, this, [this](bool on) { model_->setLight(on); });
    connect(dark_, &QCheckBox::clicked, this, [this](bool on) { model_->setDark(on); });
    form->addWidget(looks);

    auto* framing = new QGroupBox;
    auto* framingColumn = new QVBoxLayout(framing);
    auto* framingForm = new QFormLayout;
    frames_ = new QComboBox;
    frames_->setObjectName("newSetFrames");
    framingForm->addRow("Frames", frames_);
    framingColumn->addLayout(framingForm);
    // activated comes only from a choice by the user, so refilling the menu in refreshFrames()
    // leaves the model's choice alone. The entry without data stands for no set and becomes
    // nullopt; the others carry the set's name.
    connect(frames_, &QComboBox::activated, this, [this](int index) {
        const QVariant choice = frames_->itemData(index);
        model_->setFramesFrom(choice.isNull() ? std::nullopt : std::optional(choice.toString().toStdString()));
    });
    form->addWidget(framing);
    auto* footer = new QLabel("Frames, locales, devices and appearances can be changed later in the set's inspector.");
    footer->setWordWrap(true);
    QPalette secondary = footer->palette();
    secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
    footer->setPalette(secondary);
    form->addWidget(footer);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 20);
    problemIcon_ = new QLabel;
    problemIcon_->setPixmap(
        SymbolIcons::icon("exclamationmark.triangle.fill", color(PaletteColor::statusFailed)).pixmap(14, 14));
    problem_ = new QLabel;
    problem_->setObjectName("newSetProblem");
    problem_->setWordWrap(true);
    const QFont callout = TextStyles::callout();
    problem_->setFont(callout);
    // Room for two lines and 2 pixels to spare: a line spacing of 15 gives 32. A long message
    // cannot push the form taller than that.
    problem_->setMaximumHeight(QFontMetrics(callout).lineSpacing() * 2 + 2);
    QPalette failed = problem_->palette();
    failed.setColor(QPalette::WindowText, color(PaletteColor::statusFailed));
    problem_->setPalette(failed);
    bar->addWidget(problemIcon_, 0, Qt::AlignTop);
    bar->addWidget(problem_, 1);
    // Takes up the free width while the problem label is hidden, which keeps the buttons at the
    // trailing edge.
    bar->addStretch(0);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("newSetCancel");
    createButton_ = new QPushButton("Create Set");
    createButton_->setObjectName("newSetCreate");
    createButton_->setDefault(true);
    bar->addWidget(cancel);
    bar->addWidget(createButton_);
    column->addLayout(bar);
    connect(cancel, &QPushButton::clicked, this, &NewSetSheet::finish);
    connect(createButton_, &QPushButton::clicked, this, &NewSetSheet::createSet);
}

// Writes the whole form from the model, whichever signal called. It may run after each keystroke,
// so it has to leave alone what already agrees.
void NewSetSheet::refresh() {
    // setText() moves the cursor to the end. Comparing first lets someone type in the middle of
    // the name, as their own edit comes back equal and is not written again.
    if (name_->text() != text(model_->name())) name_->setText(text(model_->name()));
    if (locales_->text() != text(model_->locales())) locales_->setText(text(model_->locales()));
    light_->setChecked(model_->light());
    dark_->setChecked(model_->dark());
    refreshDevices();
    refreshFrames();
    // The one value decides the message, its icon and whether the set can be created, so these
    // cannot disagree.
    const auto problem = model_->problem();
    problem_->setText(problem ? text(*problem) : QString());
    SentenceLabel::follow(problem_);
    problem_->setVisible(problem.has_value());
    problemIcon_->setVisible(problem.has_value());
    createButton_->setEnabled(!problem);
}

// Keeps the boxes as long as the device names and their order are the same. A click on a box can
// lead back here through devicesChanged, and rebuilding each time would delete the box that is
// still emitting.
void NewSetSheet::refreshDevices() {
    const auto all = model_->allDevices();
    bool same = all.size() == deviceBoxes_.size();
    for (std::size_t i = 0; same && i < all.size(); ++i) same = deviceBoxes_[i]->text() == text(all[i]);
    if (!same) {
        // Deleting a box also takes it out of the layout.
        for (QCheckBox* box : deviceBoxes_) delete box;
        deviceBoxes_.clear();
        for (const auto& device : all) {
            auto* box = new QCheckBox(text(device));
            box->setObjectName(text("newSetDevice:" + device));
            // The name is captured by value, since the list it comes from is gone when this
            // function returns.
            connect(box, &QCheckBox::clicked, this, [this, device](bool on) { model_->setDevice(device, on); });
            devices_->addWidget(box);
            deviceBoxes_.push_back(box);
        }
    }
    // The boxes now match the list one to one, whether kept or new, so one index serves both.
    // Checks are set each time because they can change while the list does not.
    for (std::size_t i = 0; i < all.size(); ++i) deviceBoxes_[i]->setChecked(model_->devices().contains(all[i]));
}

// The menu holds one entry for each set, in order, and "One Frame" last. Two sets A and B make
// three entries, with the names A and B as data and none on the third.
void NewSetSheet::refreshFrames() {
    const auto sets = model_->sets();
    // Compares the data and not the visible text, as the data is the plain name. A set that was
    // added, removed, renamed or moved leads to a refill.
    if (frames_->count() != static_cast<int>(sets.size()) + 1 || [&] {
            for (std::size_t i = 0; i < sets.size(); ++i)
                if (frames_->itemData(static_cast<int>(i)).toString() != text(sets[i])) return true;
            return false;
        }()) {
        // Refilling makes the menu select an entry of its own accord, so the model's choice has to
        // be set again below.
        frames_->clear();
        for (const auto& set : sets) frames_->addItem("Same as " + text(set), text(set));
        frames_->addItem("One Frame", QVariant());
    }
    // A choice naming no set shows no option, as nothing matches it.
    const auto& chosen = model_->framesFrom();
    // No chosen set selects the last entry, index 2 with two sets. findData() gives -1 for an
    // unknown name, which clears the selection.
    frames_->setCurrentIndex(chosen ? frames_->findData(text(*chosen)) : frames_->count() - 1);
}

// Tests the problem again for itself instead of relying on the button being disabled. The callback
// may be empty, in which case the sheet just closes.
void NewSetSheet::createSet() {
    if (model_->problem()) return;
    if (create_) create_(model_->name(), model_->set());
    finish();
}

// Works only while the sheet is a direct child of a SheetHost; under another parent, or none,
// nothing happens.
void NewSetSheet::finish() {
    if (auto* host = qobject_cast<SheetHost*>(parentWidget())) host->dismiss();
}

// Return and Enter press the create button from here, because Qt's handling of a default button
// belongs to QDialog and this is a plain widget. The key is accepted even when the button is
// disabled, so it does not travel on to the parent. Other keys, Escape among them, go the usual
// way.
void NewSetSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (createButton_->isEnabled()) createButton_->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace veltrix::ui
