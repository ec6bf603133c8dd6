/*
 * Shows one profile as a form and passes each edit to its ProfileEditorModel. The constructor
 * creates the model, builds the controls and then connects the model's changed signal to
 * refresh(), which writes the model's state back into every control. Edits travel through signals
 * that only user input raises, so refresh() can set texts and indexes without starting another
 * edit. Status bar rows are generated from StatusBarRow::all(), and rows_ remembers which control
 * belongs to which row.
 */
#include "VeltrixUI/Editors/Views/ProfileEditor.h"

#include "VeltrixUI/Editors/ProfileEditorModel.h"
#include "VeltrixUI/Editors/Views/StatusBarPreview.h"
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"
#include "VeltrixUI/Inspector/Views/PickerEntries.h"
#include "VeltrixUI/Inspector/Views/ProblemLines.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/GroupedForm.h"
#include "VeltrixUI/Support/Views/Stepper.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace veltrix::ui {
namespace {

constexpr const char* clockFooter =
    "What time the app itself thinks it is, so \"Good morning\" and \"in 3 hours\" come out the same every run. "
    "Works on any app. A time of day never runs ahead of real time, since signed-in apps see a clock ahead as "
    "expired tokens and sign out.";

// Every picker and field is this wide, so they line up; the longest text size fits.
constexpr int controlWidth = 250;

// A title on the left and its control on the right.
QWidget* labelled(QLabel* title, QWidget* control) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(title, 1);
    layout->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

QComboBox* picker(const QString& name, const QStringList& options) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    // The accessible name is the part after the last colon: "profilePicker:Wi-Fi" gives "Wi-Fi",
    // while "appClock" has no colon and is used whole.
    box->setAccessibleName(name.section(':', -1));
    box->setFixedWidth(controlWidth);
    setPickerEntries(box, options);
    return box;
}

QLineEdit* field(const QString& name, const QString& prompt) {
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setAccessibleName(name.section(':', -1));
    edit->setPlaceholderText(prompt);
    edit->setFixedWidth(controlWidth);
    InspectorFonts::raise(edit);
    return edit;
}

// Shows `text` unless it already does: a field being typed in keeps its cursor.
void showText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text) edit->setText(text);
}

}  // namespace

ProfileEditor::ProfileEditor(FilesStore& files, RunsStore& runs, const std::string& profileName, QWidget* parent)
    : QWidget(parent),
      model_(std::make_unique<ProfileEditorModel>(files, runs, profileName)),
      banners_(new BannerStack) {
    setObjectName("profileEditor");
    setFont(TextStyles::callout());
    banners_->setObjectName("profileBanners");
    banners_->setTrailingSpace(8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(banners_);
    auto* scroll = new QScrollArea;
    scroll->setObjectName("profileScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // buildForm() fills in the control pointers and rows_, so it has to run before the first
    // refresh().
    scroll->setWidget(buildForm());
    layout->addWidget(scroll, 1);
    connect(model_.get(), &ProfileEditorModel::changed, this, &ProfileEditor::refresh);
    refresh();
}

// Defined here, where ProfileEditorModel is a complete type, which the unique_ptr needs to delete
// it.
ProfileEditor::~ProfileEditor() = default;

QWidget* ProfileEditor::buildForm() {
    auto* page = new QWidget;
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(0, 0, 0, 0);
    auto* form = new GroupedForm;
    form->setObjectName("profileForm");
    // Equal stretches on both sides keep the form centred at its own width.
    centred->addStretch(1);
    centred->addWidget(form, 0, Qt::AlignTop);
    centred->addStretch(1);

    preview_ = new StatusBarPreview;
    form->addSection()->addWide(preview_);

    FormSection* bar = form->addSection("Status bar");
    for (const StatusBarRow& row : StatusBarRow::all()) bar->addWide(statusBarRow(row));

    FormSection* clock = form->addSection("App's clock", clockFooter);
    clock_ = picker("appClock", ProfileEditorModel::clockOptions());
    // One row of the section, so the hidden field leaves no empty row behind.
    auto* clockRows = new QWidget;
    auto* clockColumn = new QVBoxLayout(clockRows);
    clockColumn->setContentsMargins(0, 0, 0, 0);
    clockColumn->setSpacing(8);
    clockColumn->addWidget(labelled(new QLabel("App's clock"), clock_));
    clock->addWide(clockRows);
    // activated is raised by the user's choice and not by setCurrentIndex(). The index is cast
    // straight to Clock, so clockOptions() must list its entries in the order of the enum's
    // values.
    connect(clock_, &QComboBox::activated, this,
            [this](int index) { model_->chooseClock(static_cast<ProfileEditorModel::Clock>(index)); });
    clockTime_ = field("appClockTime", "9:41 or 2026-01-13T09:41");
    clockTimeRow_ = labelled(new QLabel("Time"), clockTime_);
    clockColumn->addWidget(clockTimeRow_);
    // textEdited, unlike textChanged, is not raised by setText(), so the text that refresh() shows
    // is not sent back as an edit.
    connect(clockTime_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setCustomClock(text); });

    FormSection* text = form->addSection("Text size");
    contentSize_ = picker("dynamicType", ProfileEditorModel::contentSizeOptions());
    text->addWide(labelled(new QLabel("Dynamic Type"), contentSize_));
    connect(contentSize_, &QComboBox::activated, this, [this](int index) { model_->chooseContentSize(index); });

    FormSection* problems = form->addSection();
    problems_ = new ProblemLines;
    problems_->setObjectName("profileProblems");
    problems->addWide(problems_);
    problemSection_ = problems;
    return page;
}

// Builds one row's control by its kind and records it in rows_ for refresh(). The handlers and
// rows_ keep a reference or pointer to the row itself, so it must outlive this editor.
QWidget* ProfileEditor::statusBarRow(const StatusBarRow& row) {
    Row shown{&row};
    auto* title = new QLabel(row.title);
    QWidget* control = nullptr;
    switch (row.kind) {
    case StatusBarRow::Kind::text:
        shown.field = field("profileText:" + row.title, row.prompt);
        connect(shown.field, &QLineEdit::textEdited, this,
                [this, &row](const QString& text) { model_->setText(row, text); });
        control = shown.field;
        break;
    case StatusBarRow::Kind::picker:
        shown.picker = picker("profilePicker:" + row.title, ProfileEditorModel::pickerOptions(row));
        connect(shown.picker, &QComboBox::activated, this, [this, &row](int index) { model_->choose(row, index); });
        control = shown.picker;
        break;
    case StatusBarRow::Kind::stepper:
        // Only steppers keep their title label, since refresh() rewrites it along with the value.
        shown.label = title;
        title->setObjectName("profileStepperLabel:" + row.title);
        shown.stepper = new Stepper(row.lower, row.upper, row.step);
        shown.stepper->allowAbsent();
        shown.stepper->setObjectName("profileStepper:" + row.title);
        shown.stepper->setAccessibleName(row.title);
        connect(shown.stepper, &Stepper::steppedTo, this, [this, &row](std::optional<double> value) {
            // The stepper works in doubles and the model in whole numbers, so 2.6 would be stored
            // as 3. An absent value stays absent rather than becoming 0.
            model_->setNumber(row, value ? std::optional(static_cast<int>(std::lround(*value))) : std::nullopt);
        });
        control = shown.stepper;
        break;
    }
    rows_.push_back(shown);
    return labelled(title, control);
}

void ProfileEditor::refresh() {
    const ProfileEditorModel& model = *model_;
    banners_->setBanners(model.clockBanners(), QString::fromStdString(model.profileName()));
    preview_->setBar(model.bar());
    for (const Row& row : rows_) {
        // Exactly one of field, picker and stepper was set when the row was built, so the null
        // checks select the row's kind.
        if (row.field) showText(row.field, model.text(*row.row));
        if (row.picker) row.picker->setCurrentIndex(model.pickerIndex(*row.row));
        if (row.stepper) {
            // number is a pointer to a member of the bar, so each stepper row reads its own
            // optional value from it.
            const auto value = model.bar().*row.row->number;
            row.stepper->setValue(value ? std::optional<double>(*value) : std::nullopt);
            row.label->setText(model.stepperLabel(*row.row));
        }
    }
    const auto clock = model.clock();
    clock_->setCurrentIndex(static_cast<int>(clock));
    // Hiding the whole labelled row removes the title together with the field.
    clockTimeRow_->setVisible(clock == ProfileEditorModel::Clock::custom);
    // appClock is dereferenced only for a custom clock, which therefore has to come with a stored
    // text. For the other choices the hidden field keeps its last text.
    if (clock == ProfileEditorModel::Clock::custom)
        showText(clockTime_, QString::fromStdString(*model.profile().appClock));
    contentSize_->setCurrentIndex(model.contentSizeIndex());
    const auto problems = model.problems();
    problems_->setLines(problems);
    // Hides the whole section, not just its lines, so no empty group remains when there are no
    // problems.
    problemSection_->setVisible(!problems.empty());
}

}  // namespace veltrix::ui
