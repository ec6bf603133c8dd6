/*
 * Builds the import sheet's widgets once and then keeps them in step with the model, which holds
 * all the state that matters. A click or key press only calls the model; the model's signals come
 * back to the show methods, which read it afresh and set the widgets. Row views are made in
 * batches over several turns of the event loop, so the map from id to view can lag behind the
 * model's rows, and lookups have to allow for a row without a view. The footer is worked out whole
 * from the model after nearly every change, and the Import button's enabled state set there also
 * decides whether Return may import.
 */
#include "VeltrixUI/PoseImport/Views/PoseImportSheet.h"

#include "VeltrixUI/PoseImport/PoseImportTexts.h"
#include "VeltrixUI/PoseImport/Views/PoseImportRow.h"
#include "VeltrixUI/PoseImport/Views/PoseLabels.h"
#include "VeltrixUI/Support/AlertContent.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Support/Views/ProminentButton.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/WrappedLabel.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltrix::ui {

namespace T = PoseImportTexts;
using Phase = PoseImportModel::Phase;

using PoseLabels::q;
using PoseLabels::secondary;

namespace {

// The sheet's own height decides the form's, so the form never asks all its
// rows for their sizes just to be laid out.
class PoseForm : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The constructor sets the minimum height to 200, so the hint is 640 by 200 however many rows
    // there are.
    QSize sizeHint() const override { return {PoseImportSheet::width, minimumHeight()}; }
};

}  // namespace

// All widgets have to exist before the closing calls to showRows, showSkipped and showPhase, since
// those write to fields from the form and the footer alike. The fields filled in here have no
// initial value in the class, so a show method called earlier would follow a wild pointer.
PoseImportSheet::PoseImportSheet(std::shared_ptr<PoseImportModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    setObjectName("poseImportSheet");
    setFixedWidth(width);
    setMaximumHeight(tallest);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QLabel(T::title, this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    title->setContentsMargins(20, 20, 20, 8);
    layout->addWidget(title);

    body_ = new QStackedWidget(this);
    auto* looking = new QWidget(body_);
    looking->setMinimumHeight(120);
    auto* lookingRow = new QHBoxLayout(looking);
    lookingRow->setSpacing(8);
    lookingRow->addStretch(1);
    lookingRow->addWidget(new SpinnerView(16, looking));
    scanning_ = new QLabel(q(T::scanning(model_->sources())), looking);
    scanning_->setObjectName("scanningText");
    secondary(scanning_);
    lookingRow->addWidget(scanning_);
    lookingRow->addStretch(1);
    // Page 0 is the scanning page and page 1, added below, is the form; showPhase picks them by
    // number, so the order of these two calls matters.
    body_->addWidget(looking);

    form_ = new PoseForm(body_);
    form_->setObjectName("poseForm");
    form_->setWidgetResizable(true);
    form_->setFrameShape(QFrame::NoFrame);
    form_->setMinimumHeight(200);
    form_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(form_);
    content->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(20, 8, 20, 8);
    sections->setSpacing(12);

    auto* destination = new QGroupBox(content);
    auto* destinationLayout = new QVBoxLayout(destination);
    auto* choice = new QHBoxLayout;
    choice->addWidget(new QLabel("Import To", destination));
    project_ = new QRadioButton(q(T::destinationName(PoseDestination::project)), destination);
    project_->setObjectName("destinationProject");
    library_ = new QRadioButton(q(T::destinationName(PoseDestination::library)), destination);
    library_->setObjectName("destinationLibrary");
    auto* group = new QButtonGroup(destination);
    group->addButton(project_);
    group->addButton(library_);
    choice->addWidget(project_);
    choice->addWidget(library_);
    choice->addStretch(1);
    destinationLayout->addLayout(choice);
    destinationFooter_ = new WrappedLabel({}, destination);
    destinationFooter_->setObjectName("destinationFooter");
    secondary(destinationFooter_);
    destinationLayout->addWidget(destinationFooter_);
    // The signal clicked comes from the user's click and not from setChecked, so showDestination
    // can set the buttons without calling back into the model.
    connect(project_, &QRadioButton::clicked, this, [this] { model_->setDestination(PoseDestination::project); });
    connect(library_, &QRadioButton::clicked, this, [this] { model_->setDestination(PoseDestination::library); });
    sections->addWidget(destination);

    posesHeader_ = new QLabel(content);
    posesHeader_->setObjectName("posesHeader");
    QFont header = posesHeader_->font();
    header.setBold(true);
    posesHeader_->setFont(header);
    sections->addWidget(posesHeader_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    sections->addLayout(rows_);

    skippedGroup_ = new QToolButton(content);
    skippedGroup_->setObjectName("skippedGroup");
    skippedGroup_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    skippedGroup_->setAutoRaise(true);
    skippedGroup_->setArrowType(Qt::RightArrow);
    sections->addWidget(skippedGroup_, 0, Qt::AlignLeft);
    skippedList_ = new QWidget(content);
    skippedList_->setObjectName("skippedList");
    // The layout installs itself on the list, which is how showSkipped finds it again through
    // layout().
    new QVBoxLayout(skippedList_);
    skippedList_->hide();
    connect(skippedGroup_, &QToolButton::clicked, this, [this] {
        // Asks whether the list is hidden in its own right. Plain isVisible would also be false
        // whenever the sheet itself isn't on screen.
        const bool open = !skippedList_->isVisibleTo(this);
        skippedGroup_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        skippedList_->setVisible(open);
    });
    sections->addWidget(skippedList_);
    sections->addStretch(1);
    form_->setWidget(content);
    body_->addWidget(form_);
    // The stretch gives the body all spare height, so the title and the footer keep their own.
    layout->addWidget(body_, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 20, 20, 20);
    status_ = new QWidget(this);
    auto* statusRow = new QHBoxLayout(status_);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(4);
    statusIcon_ = new QLabel(status_);
    statusText_ = new WrappedLabel({}, status_);
    statusText_->setObjectName("poseImportStatus");
    statusRow->addWidget(statusIcon_, 0, Qt::AlignTop);
    statusRow->addWidget(statusText_, 1);
    footer->addWidget(status_, 1);
    // Keeps the buttons at their own width while there is no status.
    footer->addStretch(0);
    working_ = new SpinnerView(16, this);
    footer->addWidget(working_);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    // Inside a dialog an auto-default button takes over Return when it gets the focus; with this
    // off, Import stays the default.
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] { model_->cancel(); });
    footer->addWidget(cancel_);
    import_ = new QPushButton(this);
    import_->setObjectName("importButton");
    import_->setDefault(true);
    ProminentButton::apply(*import_);
    // Passes false, unlike the Replace answer in showQuestion, which passes true.
    connect(import_, &QPushButton::clicked, this, [this] { model_->importChosen(false); });
    footer->addWidget(import_);
    layout->addLayout(footer);

    PoseImportModel* m = model_.get();
    connect(m, &PoseImportModel::phaseChanged, this, &PoseImportSheet::showPhase);
    connect(m, &PoseImportModel::rowsChanged, this, &PoseImportSheet::showRows);
    connect(m, &PoseImportModel::rowRemoved, this, &PoseImportSheet::removeRow);
    connect(m, &PoseImportModel::rowChanged, this, &PoseImportSheet::showRow);
    connect(m, &PoseImportModel::skippedChanged, this, &PoseImportSheet::showSkipped);
    // Whether a name is taken is read again in each row's refresh, so every view made so far is
    // refreshed along with the buttons.
    connect(m, &PoseImportModel::destinationChanged, this, [this] {
        showDestination();
        for (const auto& [id, view] : rowViews_) view->refresh();
    });
    // Both signals can change the destination's lock or the footer's status, so they share one
    // handler. The braced list deduces a single type, so a signal added here must have the same
    // signature.
    for (auto changed : {&PoseImportModel::problemChanged, &PoseImportModel::importedChanged})
        connect(m, changed, this, [this] {
            showDestination();
            showFooter();
        });
    connect(m, &PoseImportModel::replacingChanged, this, &PoseImportSheet::showQuestion);
    // Signals only report changes from now on, so whatever the model already holds is shown by
    // hand.
    showRows();
    showSkipped();
    showPhase();
}

// The question is opened on window(), which may be a widget above this sheet, so it is dismissed
// here. The QPointer reads null if the box has already gone, and deleteLater lets a box that is
// still handling an event finish first.
PoseImportSheet::~PoseImportSheet() {
    if (question_) question_->deleteLater();
}

PoseImportRow* PoseImportSheet::row(const std::string& id) const {
    const auto it = rowViews_.find(id);
    return it == rowViews_.end() ? nullptr : it->second;
}

int PoseImportSheet::formHeight() const { return model_->rows().size() <= 2 ? 360 : 520; }

QSize PoseImportSheet::sizeHint() const {
    // Adds the title's margins, one line of text, the footer's margins and the button. With a 16
    // point line and a 24 point button that is 28 + 16 + 40 + 24 = 108, so a form of 520 gives
    // 628; with 140 it would give 660 and is held to 640, where the form scrolls.
    const int chrome = 20 + 8 + fontMetrics().height() + 2 * 20 + import_->sizeHint().height();
    const int bodyHeight = model_->phase() == Phase::scanning ? 120 : formHeight();
    return {width, std::min(tallest, chrome + bodyHeight)};
}

// The focused child sees a key first, so only keys it left unused arrive here. Accepting the event
// keeps it from going on to the window, even when Return started nothing.
void PoseImportSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        model_->cancel();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return in a corner field commits that number only.
        const QWidget* focus = focusWidget();
        // Corner fields are known by their object name alone, so the names must go on starting
        // with "corner" or Return in them would import.
        const bool corner = focus && focus->objectName().startsWith("corner");
        // The button's enabled state stands for all of showFooter's conditions, so Return can't
        // start an import that a click couldn't.
        if (!corner && import_->isEnabled()) model_->importChosen(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PoseImportSheet::showPhase() {
    // The flag limits the font loading to once per sheet, however often the phase is announced.
    if (model_->phase() == Phase::scanning && !fontsLoaded_) {
        // After the sheet's first paint, while the main thread waits on the scan.
        fontsLoaded_ = true;
        QTimer::singleShot(0, this, &PoseImportRow::loadFonts);
    }
    body_->setCurrentIndex(model_->phase() == Phase::scanning ? 0 : 1);
    working_->setVisible(model_->phase() == Phase::importing);
    showDestination();
    showFooter();
    // The size hint depends on the phase, 120 for the body while scanning and the form's height
    // afterwards, so the parent layout has to ask again.
    updateGeometry();
}

// Throws away every view and starts over. The raised counter makes a batch still waiting from an
// earlier call stop at its first line; without it, two chains of batches would run side by side.
void PoseImportSheet::showRows() {
    for (const auto& [id, view] : rowViews_) delete view;
    rowViews_.clear();
    ++rowsMade_;
    makeRows(rowsMade_);
    showFooter();
    updateGeometry();
}

void PoseImportSheet::makeRows(int generation) {
    if (generation != rowsMade_) return;
    // A few rows a turn, so a scan of many poses never holds the window still.
    int made = 0;
    for (const PoseImportModel::Row& row : model_->rows()) {
        // Each turn walks the model from the start and skips what has a view, so no position has
        // to survive between turns. With 30 rows the turns make 12, 12 and 6; with exactly 12 no
        // timer is started, because the limit is only checked at a further row without a view.
        if (rowViews_.count(row.id())) continue;
        if (made == rowsPerTurn) {
            // Having the sheet as its context, the timer's call is dropped if the sheet is
            // destroyed first.
            QTimer::singleShot(0, this, [this, generation] { makeRows(generation); });
            return;
        }
        auto* view = new PoseImportRow(*model_, row.id(), form_->widget());
        rows_->addWidget(view);
        rowViews_[row.id()] = view;
        ++made;
    }
}

void PoseImportSheet::removeRow(const QString& id) {
    const auto it = rowViews_.find(id.toStdString());
    // A row whose batch hasn't run yet has no view to delete, but the footer's counts still need
    // refreshing.
    if (it != rowViews_.end()) {
        delete it->second;
        rowViews_.erase(it);
    }
    showFooter();
}

void PoseImportSheet::showRow(const QString& id) {
    if (PoseImportRow* view = row(id.toStdString())) view->refresh();
    showFooter();
}

void PoseImportSheet::showSkipped() {
    const auto& skipped = model_->skipped();
    skippedGroup_->setVisible(!skipped.empty());
    skippedGroup_->setText(q(T::notImported(skipped.size())));
    QLayout* list = skippedList_->layout();
    // takeAt hands over the layout item but the item doesn't own its widget, so both are deleted;
    // the entry takes its two labels with it.
    while (QLayoutItem* item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PoseSkip& skip : skipped) {
        auto* entry = new QWidget(skippedList_);
        auto* lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        lines->addWidget(new WrappedLabel(q(skip.item), entry));
        auto* reason = new WrappedLabel(q(skip.reason), entry);
        secondary(reason);
        lines->addWidget(reason);
        list->addWidget(entry);
    }
    if (skipped.empty()) skippedList_->hide();
    showFooter();
}

void PoseImportSheet::showDestination() {
    const PoseDestination destination = model_->destination();
    // An exclusive group ignores unchecking its checked button. Going from project to library,
    // this line does nothing and the next one moves the mark.
    project_->setChecked(destination == PoseDestination::project);
    library_->setChecked(destination == PoseDestination::library);
    // The destination is fixed while an import runs and once anything has been imported, so one
    // import isn't split between two places.
    const bool open = model_->phase() != Phase::importing && model_->imported().empty();
    project_->setEnabled(open);
    library_->setEnabled(open);
    destinationFooter_->setText(q(T::destinationFooter(destination)));
}

void PoseImportSheet::showFooter() {
    const std::size_t rows = model_->rows().size();
    posesHeader_->setVisible(rows > 0);
    posesHeader_->setText(q(T::posesHeader(rows)));
    const std::size_t chosen = model_->chosen().size();
    import_->setText(q(T::importButton(chosen)));
    const std::optional<std::string> nameProblem = model_->nameProblem();
    const bool ready = model_->phase() == Phase::ready;
    import_->setEnabled(ready && chosen > 0 && !nameProblem);

    std::optional<std::string> failure = model_->problem();
    // The model's own problem comes first and shows in any phase; a name problem shows only when
    // the rows are ready to import.
    if (!failure && ready) failure = nameProblem;
    const bool nothing = !failure && ready && rows == 0;
    status_->setVisible(failure || nothing);
    const QColor ink = color(failure ? PaletteColor::statusFailed : PaletteColor::secondary);
    statusIcon_->setVisible(failure.has_value());
    if (failure) statusIcon_->setPixmap(SymbolIcons::icon("exclamationmark.triangle.fill", ink, 14).pixmap(14, 14));
    // With neither a failure nor an empty result the text is still set, but the status around it
    // is hidden.
    statusText_->setText(q(failure ? *failure : std::string(T::nothingFound)));
    PoseLabels::ink(statusText_, ink);
}

void PoseImportSheet::showQuestion() {
    const auto& names = model_->replacing();
    // Clearing the names in the handler below may announce a change too, and there is then nothing
    // to ask. A box still open also stops a second one.
    if (!names || question_) return;
    AlertContent alertContent;
    alertContent.title = T::replaceTitle(*names);
    alertContent.message = T::replaceMessage(*names, model_->destination());
    alertContent.buttons = {{"Replace", AlertContent::Role::destructive}, {"Cancel", AlertContent::Role::cancel}};
    question_ = AlertBox::open(window(), alertContent, "replaceQuestion");
    QMessageBox* box = question_;
    connect(box, &QMessageBox::finished, this, [this, box] {
        // Answer 0 is Replace by its place in the button list above, so reordering the buttons
        // would change what is confirmed. Any other answer only clears the pending names, which
        // happens after the import call in both cases.
        if (AlertBox::answer(box) == std::size_t(0)) model_->importChosen(true);
        model_->setReplacing(std::nullopt);
    });
}

}  // namespace veltrix::ui
