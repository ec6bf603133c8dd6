/*
 * Builds one scrolling column of widgets for a capture and keeps it in step with live state.
 * Signals from the run controller, the files, the runs and the cell's box all end in refreshSoon,
 * whose timer leads to refresh. That gathers fresh facts, compares them with the ones last shown
 * and hands the changes to the status lines, the cards and the action buttons. Each button keeps
 * its own copy of the cell and its action, and a click turns into a call on the window state, the
 * run requests or a store. Moving to another cell reuses the column but replaces the two cards
 * made by freshCards and forces a full refresh.
 */
#include "VeltrixUI/CaptureInspection/Views/CaptureInspector.h"

#include "VeltrixUI/CaptureInspection/InspectorRules.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureDetails.h"
#include "VeltrixUI/CaptureInspection/Views/CaptureImageWell.h"
#include "VeltrixUI/CaptureInspection/Views/EvidenceCard.h"
#include "VeltrixUI/CaptureInspection/Views/FailureEvidenceCard.h"
#include "VeltrixUI/CaptureInspection/Views/FlowChangesView.h"
#include "VeltrixUI/CaptureInspection/Views/PreflightCard.h"
#include "VeltrixUI/CaptureInspection/Views/RowOrColumn.h"
#include "VeltrixUI/CaptureInspection/Views/SimulatorMenu.h"
#include "VeltrixUI/Inspector/Views/InspectorFonts.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/Views/ElidedLabel.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/SymbolButton.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace veltrix::ui {

using Action = CaptureReport::Action;

// ---- The action buttons

ReportActionButton::ReportActionButton(WindowState& state, CaptureShowing& captures, RunRequests& runs,
                                       FilesStore& files, RunsStore& runStore, Cell cell, Action action, bool prominent,
                                       QWidget* parent)
    : QPushButton(parent),
      state_(state),
      captures_(captures),
      runs_(runs),
      files_(files),
      runStore_(runStore),
      cell_(std::move(cell)),
      action_(std::move(action)) {
    setObjectName(prominent ? "primaryAction" : "secondaryAction");
    setText(QString::fromStdString(ReportButton::title(action_)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // One ink serves both the symbol and, on a prominent button, the style sheet's text, so the
    // two match. It is read from the palette once, here.
    const QColor ink = prominent ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::ButtonText);
    if (const auto symbol = ReportButton::symbol(action_))
        SymbolButton::set(*this, QString::fromStdString(*symbol), ink);
    if (prominent) {
        const QColor accent = palette().color(QPalette::Highlight);
        // The colours are written into the sheet as fixed values. darker(115) divides the accent's
        // brightness by 1.15, so a value of 230 becomes 200 while the button is pressed. The
        // disabled colour is written as HexArgb because a plain name() would drop its alpha.
        setStyleSheet(
            QString("QPushButton { background: %1; color: %2; border: none; border-radius: 5px; padding: 3px 10px; }"
                    "QPushButton:pressed { background: %3; }"
                    "QPushButton:disabled { background: %4; }")
                .arg(accent.name(), ink.name(), accent.darker(115).name(),
                     color(PaletteColor::tileEmpty).name(QColor::HexArgb)));
    }
    connect(this, &QPushButton::clicked, this, &ReportActionButton::perform);
}

// Tries the action against one kind after another and runs the first branch that matches; a kind
// with no branch here does nothing. The button doesn't update itself afterwards: whatever the call
// changes comes back through the signals the inspector follows.
void ReportActionButton::perform() {
    if (const auto* capture = action_.as<Action::Capture>()) {
        (void)capture;
        const auto& route = state_.route();
        // canRun is asked again at the click because the enabled state dates from the last
        // refresh. The route's kind is tested before its name is read, and on any route but a set
        // the click does nothing. The run is limited to this one cell.
        if (runs_.canRun() && isKind(route, ContentRoute::Kind::set)) runStore_.beginRun(route->name, {cell_});
    } else if (const auto* edit = action_.as<Action::EditFlow>()) {
        captures_.openFlow(cell_.frame.flow, edit->failing);
    } else if (const auto* profile = action_.as<Action::EditProfile>()) {
        state_.setRoute(ContentRoute::profile(profile->name));
    } else if (const auto* state = action_.as<Action::ShowState>()) {
        state_.setRoute(ContentRoute::state(state->name));
    } else if (const auto* changes = action_.as<Action::ShowChanges>()) {
        // The flow's steps as the project has them now, to set against those in the action. The
        // list stays empty when there is no project or the project no longer has the flow.
        std::vector<FlowStep> now;
        if (const auto& project = files_.project()) {
            const auto flow = project->flows.find(cell_.frame.flow);
            if (flow != project->flows.end()) now = flow->second;
        }
        // A copy, because the popover is not made a child of this button and its callback may run
        // after showActions has deleted the button along with cell_.
        const std::string flow = cell_.frame.flow;
        // The window's roles go with its model, which the state's guard watches.
        QPointer<WindowState> window(&state_);
        auto* popover = new FlowChangesView(flow, changes->steps, now, [window, &captures = captures_, flow] {
            if (window) captures.openFlow(flow);
        });
        // Held in a QPointer, so changes() gives null once the popover has been deleted.
        changes_ = popover;
        // Its arrow on the leading edge: the popover opens beside the button.
        popover->adjustSize();
        // Sets the popover 4 pixels left of the button with their middles level. For a button 24
        // high and a popover 200 high, the top lies at 12 - 100 = -88 from the button's own top.
        // The size must be settled first, since both width and height enter here.
        popover->move(mapToGlobal(QPoint(0, height() / 2 - popover->height() / 2)) - QPoint(popover->width() + 4, 0));
        popover->show();
    } else if (action_.as<Action::Setup>()) {
        runStore_.reviewSetup(cell_.setName);
    } else if (action_.as<Action::OpenSimulator>()) {
        const CellState state = runStore_.runController(cell_.setName).state(cell_);
        // Stays empty when the cell has no record or its record names no simulator; the request
        // then carries the device key alone.
        std::optional<std::string> udid;
        if (state.record && state.record->simulator) udid = state.record->simulator->udid;
        runs_.openSimulator(cell_.deviceKey, udid);
    }
}

// ---- The inspector

CaptureInspector::CaptureInspector(WindowState& state, CaptureShowing& captures, RunRequests& runs,
                                   QuickLookControl& quickLook, FilesStore& files, RunsStore& runStore,
                                   std::string setName, Cell cell, QWidget* parent)
    : QScrollArea(parent),
      state_(state),
      captures_(captures),
      runs_(runs),
      quickLook_(quickLook),
      files_(files),
      runStore_(runStore),
      setName_(std::move(setName)),
      cell_(std::move(cell)) {
    setObjectName("captureInspector");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget;
    page->setObjectName("captureInspectorPage");
    // Goes on the inner page, not the scroll area. The page has no parent until setWidget hands it
    // to the scroll area at the end of the column's construction.
    column_ = new QVBoxLayout(page);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(16);
    column_->addWidget(header());

    auto* status = new QWidget;
    status->setObjectName("statusSection");
    auto* statusColumn = new QVBoxLayout(status);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(8);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    statusIcon_ = new QLabel;
    // Shares its place in the row with the status icon; showStatus shows one and hides the other.
    spinner_ = new SpinnerView(14);
    statusTitle_ = new QLabel;
    statusTitle_->setObjectName("statusTitle");
    QFont semibold = statusTitle_->font();
    semibold.setWeight(QFont::DemiBold);
    statusTitle_->setFont(semibold);
    titleRow->addWidget(statusIcon_);
    titleRow->addWidget(spinner_);
    titleRow->addWidget(statusTitle_, 1);
    statusColumn->addLayout(titleRow);
    reason_ = new QLabel;
    reason_->setObjectName("statusReason");
    reason_->setFont(TextStyles::callout());
    reason_->setWordWrap(true);
    reason_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statusColumn->addWidget(reason_);
    auto* detail = new ElidedLabel(Qt::ElideMiddle);
    detail->setObjectName("statusDetail");
    detail->setFont(InspectorFonts::monospaced());
    detail->setSecondary();
    detail->setMaximumLines(3);
    detail->setSelectable();
    detail_ = detail;
    statusColumn->addWidget(detail_);
    actionRow_ = new QWidget;
    actionRow_->setObjectName("statusActions");
    // showActions adds its views through actionRow_->layout(), so the layout has to be in place
    // before the first refresh.
    new RowOrColumn(actionRow_);
    statusColumn->addWidget(actionRow_);
    column_->addWidget(status);

    preflight_ = new PreflightCard(files_, runStore_);
    statusBarNote_ = noteLabel("statusBarNote", InspectorNotes::statusBarOnly);
    well_ = new CaptureImageWell(captures_, quickLook_, cell_);
    // An empty holder that keeps the note's place in the column. The note itself is made and
    // deleted by refresh, which then needs no index to put it back.
    changedHolder_ = new QWidget;
    changedHolder_->setObjectName("changedRegionHolder");
    auto* holder = new QVBoxLayout(changedHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    failure_ = new FailureEvidenceCard(state_, files_, cell_);
    details_ = new CaptureDetails(state_, captures_, files_, cell_);
    footer_ = new CaptureFooter(captures_, cell_);
    // The order of this list is the order down the column. The parts start hidden so that nothing
    // empty is seen before the first refresh has facts for them.
    for (QWidget* part :
         {static_cast<QWidget*>(preflight_), statusBarNote_, static_cast<QWidget*>(well_), changedHolder_,
          static_cast<QWidget*>(failure_), static_cast<QWidget*>(details_), static_cast<QWidget*>(footer_)}) {
        part->hide();
        column_->addWidget(part);
    }
    // Takes up the spare height, so a short column stays at the top instead of spreading out.
    column_->addStretch(1);
    setWidget(page);

    // With an interval of zero the timer fires when control is back in the event loop, after the
    // code that sent the signal has finished its changes.
    due_.setSingleShot(true);
    due_.setInterval(0);
    connect(&due_, &QTimer::timeout, this, &CaptureInspector::refresh);
    RunController& run = runStore_.runController(setName_);
    // Only the box belongs to a single cell, so watchBox is called again for another cell. The
    // connections below concern the whole set, the files or the runs and last as long as the
    // inspector.
    watchBox();
    connect(&run, &RunController::preflightChanged, this, &CaptureInspector::refreshSoon);
    connect(&run, &RunController::capturedElsewhereChanged, this, &CaptureInspector::refreshSoon);
    FilesEvents& fileEvents = files_.events();
    connect(&fileEvents, &FilesEvents::folderGoneChanged, this, &CaptureInspector::refreshSoon);
    connect(&fileEvents, &FilesEvents::workingChanged, this, &CaptureInspector::refreshSoon);
    RunsEvents& runEvents = runStore_.events();
    connect(&runEvents, &RunsEvents::isAnyRunActiveChanged, this, &CaptureInspector::refreshSoon);
    connect(&runEvents, &RunsEvents::recorderChanged, this, &CaptureInspector::refreshSoon);
    // Called directly rather than through the timer, so the parts are filled before the
    // constructor returns.
    refresh();
}

// Creates the header's labels once and leaves their text to showHeader, which can then serve
// another cell without building anything again.
QWidget* CaptureInspector::header() {
    auto* header = new QWidget;
    header->setObjectName("inspectorHeader");
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* name = new ElidedLabel(Qt::ElideMiddle);
    name->setObjectName("headerFrame");
    name->setFont(TextStyles::title2());
    name->setMaximumLines(2);
    name->setSelectable();
    headerName_ = name;
    column->addWidget(name);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    // Makes one label in the secondary colour and appends it to the line, so the order of the
    // calls is the order on screen. The dots between the parts pass no object name.
    const auto part = [&](const QString& text, const QString& objectName) {
        auto* label = new QLabel(text);
        label->setObjectName(objectName);
        label->setFont(TextStyles::callout());
        QPalette secondary = label->palette();
        secondary.setColor(QPalette::WindowText, color(PaletteColor::secondary));
        label->setPalette(secondary);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(label);
        return label;
    };
    headerLocale_ = part({}, "headerLocale");
    part("\u00B7", {});
    headerDevice_ = part({}, "headerDevice");
    headerDevice_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    part("\u00B7", {});
    headerSymbol_ = new QLabel;
    headerSymbol_->setObjectName("headerAppearanceSymbol");
    line->addWidget(headerSymbol_);
    headerAppearance_ = part({}, "headerAppearance");
    line->addStretch(1);
    column->addLayout(line);
    // Has to follow the creation of all the header's labels, since it writes to each of them.
    showHeader();
    return header;
}

// Fills the header from cell_, so cell_ must already hold the new cell when this is called.
void CaptureInspector::showHeader() {
    headerName_->setText(QString::fromStdString(cell_.frame.name));
    headerName_->setAccessibleName(headerName_->text());
    headerLocale_->setText(QString::fromStdString(cell_.locale));
    headerDevice_->setText(QString::fromStdString(cell_.deviceKey));
    const bool dark = cell_.appearance == veltrix::Appearance::dark;
    const char* symbol = dark ? "moon" : "sun.max";
    // The label remembers its symbol's name in a property, and the pixmap is drawn again only when
    // that changes. On the first call the property is unset and reads as an empty string, which
    // equals neither name, so the icon is drawn.
    if (headerSymbol_->property("symbol").toString() != symbol) {
        headerSymbol_->setProperty("symbol", symbol);
        headerSymbol_->setPixmap(SymbolIcons::icon(symbol, color(PaletteColor::secondary), 13).pixmap(13, 13));
    }
    headerAppearance_->setText(dark ? "dark" : "light");
}

// Moves the box connection to the current cell, so changes in a cell left behind no longer cause a
// refresh. On the first call there is no connection yet, and disconnecting an empty one does
// nothing.
void CaptureInspector::watchBox() {
    disconnect(boxWatch_);
    boxWatch_ = connect(&runStore_.runController(setName_).box(cell_.id()), &CellBox::stateChanged, this,
                        &CaptureInspector::refreshSoon);
}

// Switches the inspector to another cell. cell_ is set first because the calls after it read it,
// and the new cards must be in place before refresh fills them. The same cell returns at once,
// which also keeps the scroll position.
void CaptureInspector::showCell(const Cell& cell) {
    if (cell == cell_) return;
    cell_ = cell;
    showHeader();
    watchBox();
    well_->setCell(cell_);
    details_->setCell(cell_);
    footer_->setCell(cell_);
    freshCards();
    verticalScrollBar()->setValue(0);
    // Makes refresh run in full even if the new cell's facts equal the old ones, because the fresh
    // cards are still empty.
    shown_ = false;
    refresh();
}

void CaptureInspector::freshCards() {
    // Takes the member pointer by reference, so the member itself ends up pointing to the new
    // card.
    const auto replace = [&](auto*& card, auto* fresh) {
        fresh->hide();
        // The new card takes the old one's index and pushes it down by one: with the old card at
        // 2, the new one lands at 2 and the old waits at 3, hidden, until it is deleted.
        column_->insertWidget(column_->indexOf(card), fresh);
        card->hide();
        // Deleted from the event loop rather than here, so a call still running inside the old
        // card can finish.
        card->deleteLater();
        card = fresh;
    };
    replace(preflight_, new PreflightCard(files_, runStore_));
    replace(failure_, new FailureEvidenceCard(state_, files_, cell_));
}

// Starting a timer that is already waiting only restarts it, so three signals in one turn end in a
// single refresh.
void CaptureInspector::refreshSoon() { due_.start(); }

// Compares new facts with those on show and passes them to the parts. Equal facts end it early, so
// a signal that changed nothing for this cell touches no widget.
void CaptureInspector::refresh() {
    // A direct call does the work of one still waiting, so the waiting one is dropped.
    due_.stop();
    CaptureInspectorFacts facts = CaptureInspectorFacts::of(runStore_, setName_, cell_, captures_.reportContext(cell_));
    if (shown_ && facts == facts_) return;
    // The action views are replaced only when something they depend on has changed: the report
    // gives the actions, and the other three decide whether a button is enabled and what its
    // tooltip says. Otherwise a button keeps its place, for instance under the pointer. This must
    // be worked out before facts_ is overwritten.
    const bool reportChanged = !shown_ || facts.report != facts_.report || facts.anyRunActive != facts_.anyRunActive ||
                               facts.recording != facts_.recording || facts.runRefused != facts_.runRefused;
    facts_ = std::move(facts);
    shown_ = true;
    showStatus();
    if (reportChanged) showActions();

    // Taken from facts_ after the move, since the local facts have been moved from by now.
    const CellRecord* record = facts_.record();
    using Check = InspectorSections::Check;
    // The check section has a single value, so the card and the status bar note are never both
    // shown.
    preflight_->setVisible(facts_.sections.check == Check::preflightCard);
    if (facts_.sections.check == Check::preflightCard)
        preflight_->show(*record, facts_.state.problems, facts_.ignoredHere);
    if (facts_.sections.check == Check::statusBarNote) {
        // Whether no tree was saved or the saved one can't be read.
        const QString note = QString::fromUtf8(InspectorNotes::statusBarNote(*record));
        if (auto* words = statusBarNote_->findChild<QLabel*>("statusBarNoteText")) words->setText(note);
        statusBarNote_->setAccessibleName(note);
    }
    statusBarNote_->setVisible(facts_.sections.check == Check::statusBarNote);
    well_->show(facts_.state);

    // Deleting the widget also takes it out of the holder's layout. On the first refresh the
    // pointer is null and the delete does nothing.
    delete changedNote_;
    changedNote_ = nullptr;
    if (facts_.changedRegionNote) {
        changedNote_ = noteLabel("changedRegionNote", QString::fromStdString(*facts_.changedRegionNote));
        changedHolder_->layout()->addWidget(changedNote_);
    }
    // Hidden when there is no note, because a visible empty holder would still add the column's
    // spacing of 16 as a gap.
    changedHolder_->setVisible(changedNote_ != nullptr);

    if (facts_.sections.failureEvidence && record) {
        failure_->show(*record);
        // The card can find nothing to show even when the section is wanted, so it is filled first
        // and then asked.
        failure_->setVisible(!failure_->isEmpty());
    } else {
        failure_->hide();
    }
    details_->show(facts_.state.record);
    details_->setVisible(true);
    footer_->setVisible(facts_.sections.footer);
    if (facts_.sections.footer) footer_->refresh();
}

// Writes the status lines from facts_, so refresh must store the new facts before calling it. An
// empty reason or an absent detail hides its label, and the column closes up.
void CaptureInspector::showStatus() {
    const StatusSpec spec = StatusSpec::of(facts_.status());
    const bool running = facts_.status() == CellStatus::running;
    spinner_->setVisible(running);
    statusIcon_->setVisible(!running);
    if (!running) statusIcon_->setPixmap(SymbolIcons::icon(spec.symbol, color(spec.ink), 14).pixmap(14, 14));
    statusTitle_->setText(spec.label);
    reason_->setVisible(!facts_.report.reason.empty());
    reason_->setText(QString::fromStdString(facts_.report.reason));
    detail_->setVisible(facts_.report.detail.has_value());
    if (facts_.report.detail) detail_->setText(QString::fromStdString(*facts_.report.detail));
}

// Throws away the current action views and builds up to two new ones from the report, the primary
// before the secondary.
void CaptureInspector::showActions() {
    for (QWidget* action : actions_) {
        action->hide();
        // Deleted later because the click of one of these buttons may still be on its way through
        // perform.
        action->deleteLater();
    }
    // The list holds plain pointers, so it is emptied before the old views go.
    actions_.clear();
    const auto add = [&](const std::optional<Action>& action, bool prominent) {
        if (!action) return;
        QWidget* view;
        if (ReportButton::isMenu(*action)) {
            view = new SimulatorMenu(runStore_, cell_.deviceKey, QString::fromStdString(ReportButton::title(*action)));
        } else {
            auto* button =
                new ReportActionButton(state_, captures_, runs_, files_, runStore_, cell_, *action, prominent);
            // Enabling and tooltip use the same inputs as the test for reportChanged in refresh.
            // An input added here must be added there too, or the button would go stale.
            button->setEnabled(
                !ReportButton::isDisabled(*action, facts_.anyRunActive, facts_.recording, facts_.runRefused));
            if (const auto help = ReportButton::help(*action, facts_.anyRunActive, facts_.recording, facts_.runRefused))
                button->setToolTip(QString::fromStdString(*help));
            view = button;
        }
        actionRow_->layout()->addWidget(view);
        actions_.push_back(view);
    };
    add(facts_.report.primary, true);
    add(facts_.report.secondary, false);
    actionRow_->setVisible(!actions_.empty());
}

}  // namespace veltrix::ui
