/*
 * Shows the setup checks as rows in a scrolling card and follows the setup model. The model's
 * change signals lead to refresh(), which reads the state afresh, sets the title and buttons, and
 * has refreshRows() match rows to checks by id before the box is fitted to them. Each row takes
 * its own error and progress from the model and leaves the fixes to its SetupFixButton controls.
 * Keyboard focus is looked after throughout, because disabling a button or deleting a row would
 * otherwise send it out of the sheet. The build picker opens on a flag in the model and clears
 * that flag when it finishes.
 */
#include "VeltrixUI/Setup/Views/SetupSheet.h"

#include "VeltrixKit/Core/Overloaded.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Setup/Views/CardBox.h"
#include "VeltrixUI/Setup/Views/SetupFixButton.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/Divider.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/SymbolButton.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrix::ui {

namespace {

using Result = SetupCheck::Result;

// The command of the first Copy fix, when the check offers one.
std::optional<std::string> commandOf(const SetupCheck& check) {
    for (const SetupFix& fix : check.fixes)
        if (const auto* copy = std::get_if<SetupFix::CopyCommand>(&fix.value)) return copy->command;
    return std::nullopt;
}

bool offersComponents(const SetupCheck& check) {
    return std::any_of(check.fixes.begin(), check.fixes.end(), [](const SetupFix& fix) {
        return std::holds_alternative<SetupFix::OpenXcodeComponents>(fix.value);
    });
}

// A folder the build picker takes: an .app with its Info.plist.
bool isAppBuild(const QString& folder) {
    // The suffix is compared with its case: Demo.app passes if it is a folder holding an
    // Info.plist file, while Demo.APP does not.
    const QFileInfo info(folder);
    return info.isDir() && info.fileName().endsWith(".app") && QFileInfo(folder + "/Info.plist").isFile();
}

// The picker enters any other folder instead of taking it.
class BuildPicker : public QFileDialog {
public:
    explicit BuildPicker(QWidget* parent) : QFileDialog(parent, "Choose an App Build") {
        setObjectName("buildPicker");
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
        // With Qt's own dialog the Install button comes through accept() below while the dialog is
        // still open, so a folder can be refused without closing it.
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptOpen);
        setLabelText(QFileDialog::Accept, "Install");
        setWindowModality(Qt::WindowModal);
        setAttribute(Qt::WA_DeleteOnClose);
    }
    // Choosing /builds moves the dialog into /builds and leaves it open; choosing
    // /builds/Demo.app, if it is a build, closes it as accepted. A selection of any count but one
    // goes straight to the base class, so the sheet tests the count again when the picker
    // finishes.
    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && !isAppBuild(chosen.front())) {
            if (QFileInfo(chosen.front()).isDir()) setDirectory(chosen.front());
            return;
        }
        QFileDialog::accept();
    }
};

QWidget* divider() {
    auto* line = new Divider;
    // refreshRows() tells lines from rows by this name when it empties the layout. Changing it in
    // one place only would leave old lines behind.
    line->setObjectName("rowDivider");
    return line;
}

}  // namespace

// ---- CheckGlyph

CheckGlyph::CheckGlyph(QWidget* parent) : QLabel(parent) {
    setObjectName("checkGlyph");
    // One point taller than the 16-point symbol, to make room for the top margin of 1 set below.
    setFixedSize(16, 17);
    setContentsMargins(0, 1, 0, 0);
}

// A result that is neither passed nor failed falls to the dashed circle. The accessible name puts
// the state into words, since a pixmap alone tells a screen reader nothing.
void CheckGlyph::setResult(Result result) {
    struct Look {
        const char* symbol;
        PaletteColor ink;
        const char* name;
    };
    const Look look = result == Result::passed   ? Look{"checkmark.circle", PaletteColor::statusCaptured, "Passed"}
                      : result == Result::failed ? Look{"xmark.circle", PaletteColor::statusFailed, "Needs fixing"}
                                                 : Look{"circle.dashed", PaletteColor::secondary, "Not checked yet"};
    setPixmap(SymbolIcons::icon(look.symbol, color(look.ink), 16).pixmap(16, 16));
    setAccessibleName(look.name);
}

// ---- CheckListRow

CheckListRow::CheckListRow(std::shared_ptr<SetupModel> model, const SetupCheck& check, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), check_(check) {
    setObjectName("checkRow");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    glyph_ = new CheckGlyph;
    row->addWidget(glyph_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = TextStyles::label("", TextStyles::body());
    title_->setObjectName("checkTitle");
    command_ = TextStyles::label("", TextStyles::monospaced(TextStyles::callout()));
    command_->setObjectName("checkCommand");
    TextStyles::selectable(command_);
    detail_ = TextStyles::label("", TextStyles::callout(), PaletteColor::secondary);
    detail_->setObjectName("checkDetail");
    // Room for two lines and 2 points to spare: a line spacing of 16 gives 34. Longer text is cut
    // off here, and setCheck() puts the whole of it in the tooltip.
    detail_->setMaximumHeight(QFontMetrics(detail_->font()).lineSpacing() * 2 + 2);
    TextStyles::selectable(detail_);

    failure_ = new QWidget;
    auto* failureRow = new QHBoxLayout(failure_);
    failureRow->setContentsMargins(0, 0, 0, 0);
    failureRow->setSpacing(4);
    auto* failureIcon = new QLabel;
    failureIcon->setPixmap(
        SymbolIcons::icon("exclamationmark.circle", color(PaletteColor::statusFailed), 14).pixmap(14, 14));
    failureText_ = TextStyles::label("", TextStyles::callout(), PaletteColor::statusFailed);
    failureText_->setObjectName("checkFailure");
    failureRow->addWidget(failureIcon, 0, Qt::AlignTop);
    failureRow->addWidget(failureText_, 1);
    detailsToggle_ = new QToolButton;
    detailsToggle_->setObjectName("checkDetailsToggle");
    detailsToggle_->setText("Details");
    detailsToggle_->setFont(TextStyles::callout());
    detailsToggle_->setCheckable(true);
    detailsToggle_->setAutoRaise(true);
    detailsToggle_->setArrowType(Qt::RightArrow);
    detailsToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    details_ = TextStyles::label("", TextStyles::monospaced(TextStyles::caption()));
    details_->setObjectName("checkDetails");
    TextStyles::selectable(details_);
    details_->hide();
    connect(detailsToggle_, &QToolButton::toggled, this, [this](bool open) {
        detailsToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        details_->setVisible(open);
    });
    hint_ = TextStyles::label("In Xcode: Settings › Components", TextStyles::callout(), PaletteColor::secondary);
    hint_->setObjectName("checkHint");
    // The toggle is aligned left to keep its own width; the other lines fill the column so that
    // their text can use all of it.
    for (QWidget* line :
         {static_cast<QWidget*>(title_), static_cast<QWidget*>(command_), static_cast<QWidget*>(detail_), failure_,
          static_cast<QWidget*>(detailsToggle_), static_cast<QWidget*>(details_), static_cast<QWidget*>(hint_)})
        column->addWidget(line, 0, line == detailsToggle_ ? Qt::AlignLeft : Qt::Alignment());
    row->addLayout(column, 1);
    row->addSpacing(8);

    trailing_ = new QStackedWidget;
    fixes_ = new QWidget;
    fixes_->setObjectName("checkFixes");
    auto* fixRow = new QHBoxLayout(fixes_);
    fixRow->setContentsMargins(0, 0, 0, 0);
    fixRow->setSpacing(4);
    auto* spinning = new QWidget;
    auto* spinRow = new QHBoxLayout(spinning);
    spinRow->setContentsMargins(0, 0, 0, 0);
    spinner_ = new SpinnerView(14);
    spinner_->setObjectName("checkSpinner");
    spinRow->addStretch(1);
    spinRow->addWidget(spinner_);
    // The order of these two pages matters: refresh() selects them by index, 0 for the fixes and 1
    // for the spinner.
    trailing_->addWidget(fixes_);
    trailing_->addWidget(spinning);
    // Keeps the stack from growing past its size hint, which leaves the spare width to the text
    // column.
    trailing_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    row->addWidget(trailing_, 0, Qt::AlignTop);

    // Comes last because it writes to the widgets made above.
    setCheck(check);
}

void CheckListRow::setCheck(const SetupCheck& check) {
    // Must be worked out before check_ is overwritten. The constructor has already stored the same
    // check, so the fixes compare equal on the first call, and only the empty button list makes
    // that call build the controls.
    const bool sameFixes = check.fixes == check_.fixes && !buttons_.empty();
    check_ = check;
    glyph_->setResult(check.result);
    title_->setText(TextStyles::of(check.title()));
    const auto command = commandOf(check);
    command_->setText(command ? TextStyles::of(*command) : QString());
    command_->setVisible(command.has_value());
    const QString detail = TextStyles::of(check.detail());
    detail_->setText(detail);
    detail_->setToolTip(detail);
    detail_->setVisible(!detail.isEmpty());
    hint_->setVisible(offersComponents(check));
    // The same fixes keep their controls, and with them a pressed Copy's "Copied".
    if (sameFixes)
        for (SetupFixButton* button : buttons_) button->setCheck(check);
    else
        rebuildFixes();
    refresh();
}

void CheckListRow::rebuildFixes() {
    for (SetupFixButton* button : buttons_) delete button;
    buttons_.clear();
    for (const SetupFix& fix : check_.fixes) {
        auto* button = new SetupFixButton(model_, check_, fix);
        fixes_->layout()->addWidget(button);
        // Shown at once, so that the row's height already counts the control when the sheet fits
        // its box in the same pass.
        button->show();
        buttons_.push_back(button);
    }
}

void CheckListRow::refresh() {
    const auto failure = model_->errors().find(check_.id());
    const bool failed = failure != model_->errors().end();
    failure_->setVisible(failed);
    const bool hasDetails = failed && failure->second.details.has_value();
    detailsToggle_->setVisible(hasDetails);
    if (failed) failureText_->setText(TextStyles::of(failure->second.message));
    details_->setText(hasDetails ? TextStyles::of(*failure->second.details) : QString());
    // The toggle keeps its state when the error changes or goes away, so details the user opened
    // are open again for the next error that has any.
    details_->setVisible(hasDetails && detailsToggle_->isChecked());
    // working() is empty when no fix runs and then equals no id. While one runs, its own row turns
    // to the spinner and the other rows keep their fixes in view but disabled.
    const bool mine = model_->working() == check_.id();
    trailing_->setCurrentIndex(mine ? 1 : 0);
    fixes_->setEnabled(!model_->isChecking() && !model_->working());
    for (SetupFixButton* button : buttons_) button->refresh();
}

// ---- SetupSheet

SetupSheet::SetupSheet(std::shared_ptr<SetupModel> model, QWidget* parent) : QWidget(parent), model_(std::move(model)) {
    setObjectName("setupSheet");
    setAutoFillBackground(true);
    setFixedWidth(width);
    // The sheet itself must be able to take the focus, because refresh() parks it here while the
    // buttons are disabled.
    setFocusPolicy(Qt::StrongFocus);
    build();
    // All five signals share one slot. It reads the whole state again, so it doesn't matter which
    // of them fires or in what order.
    for (auto changed : {&SetupModel::reportChanged, &SetupModel::isCheckingChanged, &SetupModel::workingChanged,
                         &SetupModel::errorsChanged, &SetupModel::projectBuildChanged})
        connect(model_.get(), changed, this, &SetupSheet::refresh);
    connect(model_.get(), &SetupModel::isPickingBuildChanged, this, &SetupSheet::showPicker);
    refresh();

    // The Choose… menus offer the simulators listed as the sheet opens.
    listing_.start(
        [simctl = model_->runs().checker().simctl](
            const Cancellation& cancellation) -> std::optional<std::vector<SimulatorDevice>> {
            // Without developer tools, or when the listing throws, the result is no list, and the
            // model keeps the simulators it had. An empty list is a real answer and does replace
            // them.
            if (!simctl.hasDeveloperTools(cancellation)) return std::nullopt;
            try {
                return simctl.availableDevices(cancellation);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        },
        [this](std::optional<std::vector<SimulatorDevice>> listed) {
            if (listed) model_->setSimulators(std::move(*listed));
        });
}

SetupSheet::~SetupSheet() {
    // The picker is a child of the window, not of the sheet, and can outlive it. Its finished
    // handler uses the sheet's members, so it is cut off before any of them are destroyed.
    if (picker_) picker_->disconnect(this);
}

void SetupSheet::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    title_ = TextStyles::label("", TextStyles::title2());
    title_->setObjectName("setupTitle");
    column->addWidget(title_);

    rows_ = new QWidget;
    rows_->setObjectName("setupRows");
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    box_ = new CardBox(rows_);
    box_->setObjectName("setupList");
    box_->setFixedHeight(0);
    // Lets eventFilter() see the layout requests posted to the rows, which is how the box learns
    // of height changes that happen outside refresh().
    rows_->installEventFilter(this);
    column->addWidget(box_);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(8);
    spinner_ = new SpinnerView(16);
    spinner_->setObjectName("setupSpinner");
    footer->addWidget(spinner_, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    cancel_ = new QPushButton(model_->runsWhenReady() ? "Cancel" : "Close");
    cancel_->setObjectName("setupCancel");
    runAnyway_ = new QPushButton("Run Anyway");
    runAnyway_->setObjectName("setupRunAnyway");
    checkAgain_ = new QPushButton("Check Again");
    checkAgain_->setObjectName("setupCheckAgain");
    SymbolButton::set(*checkAgain_, "arrow.clockwise", palette().color(QPalette::ButtonText));
    checkAgain_->setDefault(true);
    for (QPushButton* button : {cancel_, runAnyway_, checkAgain_}) footer->addWidget(button);
    column->addLayout(footer);

    connect(cancel_, &QPushButton::clicked, this, [this] { model_->finish(); });
    connect(runAnyway_, &QPushButton::clicked, this, &SetupSheet::runAnyway);
    connect(checkAgain_, &QPushButton::clicked, this, [this] { model_->checkAgain(); });
}

void SetupSheet::refresh() {
    const SetupReport& report = model_->report();
    title_->setText(report.isReady()
                        ? QString("Nothing to fix")
                        : TextStyles::of(SetupModel::title(static_cast<int>(report.problems().size()), model_->set())));
    const bool busy = model_->isChecking() || model_->working().has_value();
    // A control that is disabled or hidden with the focus passes it on down
    // the window's chain, out of the sheet: while a check or a fix works the
    // sheet holds the keys itself, and hands them to Check Again after.
    if (busy && holdsKeys() && window()->focusWidget() != cancel_) {
        setFocus(Qt::OtherFocusReason);
        keysWaiting_ = true;
    }
    spinner_->setVisible(model_->isChecking());
    // With 3 runnable cells the tooltip reads "Runs the 3 captures…"; with none the button is
    // hidden, as it is when the model doesn't run once ready.
    const std::size_t runnable = model_->runnableCells().size();
    runAnyway_->setVisible(model_->runsWhenReady() && runnable > 0);
    runAnyway_->setToolTip(QString("Runs the %1 captures nothing is in the way of").arg(runnable));
    runAnyway_->setEnabled(!busy);
    checkAgain_->setEnabled(!busy);
    refreshRows();
    if (!busy && keysWaiting_) {
        keysWaiting_ = false;
        // The focus is handed over only if it still rests on the sheet. If the user has tabbed to
        // Cancel meanwhile, or keepKeysFrom() has already moved it, just the flag is cleared.
        if (window()->focusWidget() == this) checkAgain_->setFocus(Qt::OtherFocusReason);
    }
}

// Asks the window for its focus widget, which it remembers even while inactive, so this also holds
// when another window is in front; hasFocus() would say no there.
bool SetupSheet::holdsKeys() const {
    const QWidget* focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

// Works in three passes: update or create a row for each check, delete rows whose id is gone, and
// lay out again only if the order changed. Going from a, b, c to a, c deletes row b and leaves a,
// one line, c. Rows that stay are the same widgets, so their opened details and pressed buttons
// survive.
void SetupSheet::refreshRows() {
    const std::vector<SetupCheck> checks = model_->rows();
    std::vector<std::string> order;
    for (const SetupCheck& check : checks) {
        const std::string id = check.id();
        order.push_back(id);
        if (auto found = rowsById_.find(id); found != rowsById_.end())
            found->second->setCheck(check);
        else
            rowsById_.emplace(id, new CheckListRow(model_, check, rows_));
    }
    for (auto it = rowsById_.begin(); it != rowsById_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            // Has to come before the delete: once the row is gone, nothing tells that the focus
            // was inside it.
            keepKeysFrom(it->second);
            delete it->second;
            it = rowsById_.erase(it);
        } else {
            ++it;
        }
    }
    if (order != order_) {
        // takeAt() hands over the layout item, and deleting that does not delete its widget. The
        // rows therefore live on to be added again below, while the lines are deleted and made
        // anew.
        while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
            if (item->widget() && item->widget()->objectName() == "rowDivider") delete item->widget();
            delete item;
        }
        // Shown now, not once the event loop comes round, so the box measures them.
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Lines go between rows only, so three rows get two of them.
            if (i > 0) {
                QWidget* line = divider();
                rowsLayout_->addWidget(line);
                line->show();
            }
            rowsLayout_->addWidget(rowsById_.at(order[i]));
            rowsById_.at(order[i])->show();
        }
        order_ = order;
    }
    // Runs even when the order is unchanged, since new text in a row can change its height.
    fitBox();
}

void SetupSheet::keepKeysFrom(QWidget* leaving) {
    // A fixed check's row goes with the focus it holds: the keys go on to the
    // default button (or, while it waits, the sheet), so Escape and Return
    // still reach the sheet.
    const QWidget* focus = window()->focusWidget();
    if (!focus || (focus != leaving && !leaving->isAncestorOf(focus))) return;
    if (checkAgain_->isEnabled())
        checkAgain_->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void SetupSheet::fitBox() {
    // As tall as the rows, and no taller than the box: longer lists scroll.
    const int inner = width - 40;
    // Measured at the width the rows really get: the 40 taken off is the sheet's margin of 20 on
    // either side. A wider guess would count too few lines of wrapped text.
    const int rowsHeight = rowsLayout_->hasHeightForWidth() ? rowsLayout_->totalHeightForWidth(inner)
                                                            : rowsLayout_->totalSizeHint().height();
    box_->setFixedHeight(order_.empty() ? 0 : std::min(rowsHeight, tallestBox));
}

bool SetupSheet::eventFilter(QObject* watched, QEvent* event) {
    // A row's text that wraps anew (a failed fix's message) reaches the rows'
    // layout only through posted layout requests: the box fits once it has.
    if (watched == rows_ && event->type() == QEvent::LayoutRequest)
        QMetaObject::invokeMethod(this, &SetupSheet::fitBox, Qt::QueuedConnection);
    // The request is only watched, not consumed, so the rows still lay themselves out before the
    // queued fitBox() measures them.
    return QWidget::eventFilter(watched, event);
}

std::vector<CheckListRow*> SetupSheet::rows() const {
    std::vector<CheckListRow*> shown;
    // at() finds each id, because refreshRows() keeps a row for every entry of order_.
    for (const std::string& id : order_) shown.push_back(rowsById_.at(id));
    return shown;
}

// Null when no current check has this id.
CheckListRow* SetupSheet::row(const std::string& id) const {
    const auto found = rowsById_.find(id);
    return found == rowsById_.end() ? nullptr : found->second;
}

void SetupSheet::runAnyway() {
    // Only the cells nothing blocks, with the bundle the run was asked with.
    const std::vector<Cell> cells = model_->runnableCells();
    const std::optional<ProjectBundle> bundle = model_->runBundle();
    const std::shared_ptr<SetupModel> model = model_;
    // Cells, bundle and model are in locals by now, as finish() may take the sheet away and its
    // members with it. The local shared pointer keeps the model alive for the run started next.
    model->finish();
    model->runs().startRun(model->set(), cells, bundle);
}

// The sheet is a plain widget, and Qt gives Return to a default button only within a QDialog, so
// the keys are mapped here. While Check Again is disabled, Return is swallowed and not passed to
// the parent.
void SetupSheet::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape: cancel_->click(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (checkAgain_->isEnabled()) checkAgain_->click();
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void SetupSheet::showPicker() {
    // The signal also fires when the flag goes back to false, as the handler below causes; that
    // call ends here. The second test keeps a second picker from opening over the first.
    if (!model_->isPickingBuild() || picker_) return;
    picker_ = new BuildPicker(window());
    connect(picker_, &QFileDialog::finished, this, [this](int result) {
        const QStringList chosen = picker_ ? picker_->selectedFiles() : QStringList();
        // install() comes before the two resets because it needs the target they clear. Cancelling
        // skips the install but still runs the resets, so the picker can be opened again.
        if (result == QDialog::Accepted && chosen.size() == 1 && model_->installTarget())
            model_->install(chosen.front().toStdString(), *model_->installTarget());
        model_->setInstallTarget(std::nullopt);
        model_->setPickingBuild(false);
    });
    picker_->open();
}

}  // namespace veltrix::ui
