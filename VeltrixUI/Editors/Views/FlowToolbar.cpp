/*
 * Builds the Add Step button and the Record and Test buttons, and keeps them true to one flow's
 * model. In FlowToolbar, watch() connects the signals that matter for the current model and ends
 * in refresh(), which reads the state and sets texts, icons and enabling. A changed recorder, or a
 * test cell from another set, leads back to watch(), so the connections always belong to what is
 * shown. Click handlers read model_ when clicked, so binding another flow needs no new widgets.
 */
#include "VeltrixUI/Editors/Views/FlowToolbar.h"

#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/StoreRuns.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/RunRequests.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "VeltrixUI/Support/Views/ProminentButton.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QStyleOptionToolButton>
#include <QStylePainter>

#include <optional>
#include <utility>

namespace veltrix::ui {
namespace {

// Counts the Preflight phase as running whatever isRunning() says, so the button offers Stop and a
// click cancels during it too.
bool captureRunning(RunController& run) { return run.isRunning() || run.phase().is<RunPhase::Preflight>(); }

// What Test stops: a test of this flow cut short while one runs, else the set's run.
RunController& testedRun(RunsStore& store, const std::string& flow, const std::string& set) {
    // The test run is chosen only while it is running and the last test was of this flow. A
    // finished test, or one of another flow, falls through to the set's own controller.
    RunController& test = store.testRun();
    const auto& last = store.lastTest();
    if (captureRunning(test) && last && last->flow == flow) return test;
    return store.runController(set);
}

// What Add Step puts in for a kind, under its menu title; a scroll is only ever recorded.
std::optional<std::pair<QString, FlowStep>> addedStep(FlowStep::Kind kind) {
    using Added = std::pair<QString, FlowStep>;
    // There is no default case, so the compiler can warn when a new kind is left out; the return
    // after the switch covers a value outside the enumerators.
    switch (kind) {
    case FlowStep::Kind::launch: return Added{"Launch", FlowStep::launch()};
    case FlowStep::Kind::openURL: return Added{"Open URL", FlowStep::openURL("")};
    case FlowStep::Kind::waitFor: return Added{"Wait For Element", FlowStep::waitFor({})};
    case FlowStep::Kind::tap: return Added{"Tap Element", FlowStep::tap({})};
    case FlowStep::Kind::wait: return Added{"Wait", FlowStep::wait(1.0)};
    case FlowStep::Kind::scrollTo: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

AddStepMenu::AddStepMenu(FlowEditorModel& model, QWidget* parent) : QToolButton(parent), model_(&model) {
    setObjectName("addStep");
    setText("Add Step");
    setToolTip("Add Step");
    setAccessibleName("Add Step");
    setIcon(SymbolIcons::icon("plus", palette().color(QPalette::ButtonText)));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    auto* kinds = new QMenu(this);
    // Each action keeps its own copy of the step but reads model_ when triggered, so setModel can
    // swap the model without rebuilding the menu.
    for (const FlowStep::KindRow& row : FlowStep::kinds) {
        if (const auto added = addedStep(row.kind))
            connect(kinds->addAction(added->first), &QAction::triggered, this,
                    [this, step = added->second] { model_->add(step); });
    }
    setMenu(kinds);
}

namespace {
// The menu's arrow after the title, centred on it: the style sets it small in
// the corner, where it stands apart beside the window's subtitle.
constexpr int arrowSide = 10;
constexpr int arrowGap = 3;  // between the title and the arrow
constexpr int padding = 4;   // inside the button, either side
}  // namespace

// The symbol, the title and the arrow, each at its own width.
int AddStepMenu::labelWidth() const {
    return padding + iconSize().width() + 4 + fontMetrics().horizontalAdvance(text()) + arrowGap;
}

QSize AddStepMenu::sizeHint() const {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // With a frame of 1, an icon 16 wide and a title 60 wide, labelWidth() is 4 + 16 + 4 + 60 + 3
    // = 87 and the button is 2 + 87 + 10 + 4 = 103 wide. paintEvent places its parts by the same
    // numbers, so change both together.
    return {2 * frame + labelWidth() + arrowSide + padding, QToolButton::sizeHint().height()};
}

void AddStepMenu::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Without this flag the style leaves out its own menu arrow, which would otherwise appear
    // beside the one painted below.
    option.features &= ~QStyleOptionToolButton::HasMenu;
    // The button's background is drawn first from a copy without text or icon, since the label is
    // drawn separately in a narrower rectangle.
    QStyleOptionToolButton bevel = option;
    bevel.text.clear();
    bevel.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, bevel);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    QStyleOptionToolButton label = option;
    label.rect = QRect(frame, frame, labelWidth(), height() - 2 * frame);
    painter.drawControl(QStyle::CE_ToolButtonLabel, label);
    // QRect::right() is left + width - 1, hence the + 1. With a frame of 1 and a label 87 wide,
    // the label covers 1 to 87 and the arrow starts at 88.
    const QRect arrow(label.rect.right() + 1, (height() - arrowSide) / 2, arrowSide, arrowSide);
    SymbolIcons::icon("chevron.down",
                      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText),
                      arrowSide)
        .paint(&painter, arrow);
}

FlowToolbar::FlowToolbar(FlowEditorModel& model, RunRequests& runs, QWidget* parent)
    : QWidget(parent), model_(&model), runs_(runs) {
    setObjectName("flowToolbar");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    record_ = new QToolButton;
    record_->setObjectName("recordButton");
    record_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(record_, &QToolButton::clicked, this, [this] {
        if (model_->isRecorded())
            model_->runs().recorder()->stop();
        else
            runs_.startRecording(model_->flowName());
    });
    row->addWidget(record_);
    test_ = new QToolButton;
    test_->setObjectName("testButton");
    test_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ProminentButton::apply(*test_);
    connect(test_, &QToolButton::clicked, this, [this] {
        const auto cell = model_->testCell();
        if (!cell) return;
        // refresh() picks the run with the same call, so a click acts on the run whose state the
        // button shows.
        RunController& run = testedRun(model_->runs(), model_->flowName(), cell->setName);
        if (captureRunning(run)) {
            run.cancel();
            return;
        }
        // Comes before the project is read, so that text still being typed can count in the
        // validation and the run.
        TypingInProgress::commit();
        const auto& project = model_->files().project();
        if (project && !project->validate().empty()) return;
        model_->runs().beginRun(cell->setName, {*cell});
    });
    row->addWidget(test_);
    watch();
}

void FlowToolbar::setModel(FlowEditorModel& model) {
    if (&model == model_) return;
    model_ = &model;
    // Drops the connections to the former model and also refreshes the buttons.
    watch();
}

void FlowToolbar::watch() {
    // The old connections go first; otherwise each new watch would add another refresh per signal.
    for (const auto& c : watch_) disconnect(c);
    watch_.clear();
    RunsStore& store = model_->runs();
    const auto again = [this] { refresh(); };
    watch_.push_back(connect(&model_->files().events(), &FilesEvents::workingChanged, this, again));
    watch_.push_back(connect(&store.events(), &RunsEvents::isAnyRunActiveChanged, this, again));
    // A setup check may find the app missing on the flow's simulator.
    watch_.push_back(connect(&store.events(), &RunsEvents::setupReportChanged, this, again));
    // A recording that comes or goes brings its own phase to watch.
    watch_.push_back(connect(&store.events(), &RunsEvents::recorderChanged, this, [this] { watch(); }));
    if (RecorderModel* recorder = store.recorder().get())
        for (auto signal : {&RecorderModel::phaseChanged, &RecorderModel::takesInputChanged})
            watch_.push_back(connect(recorder, signal, this, again));
    const auto cell = model_->testCell();
    // Must be set before the refresh() below, which compares it with the cell's set and calls
    // watch() again on a difference. Left stale, the two would call each other without end. An
    // empty string stands for no test cell.
    watchedSet_ = cell ? cell->setName : std::string();
    if (cell) {
        // Both controllers are watched because testedRun may switch between them as a test of this
        // flow starts or ends.
        for (RunController* run : {&store.runController(cell->setName), &store.testRun()}) {
            watch_.push_back(connect(run, &RunController::isRunningChanged, this, again));
            watch_.push_back(connect(run, &RunController::phaseChanged, this, again));
        }
    }
    refresh();
}

void FlowToolbar::refresh() {
    RunsStore& store = model_->runs();
    const auto cell = model_->testCell();
    // A frame of another set now uses the flow: watch that set's run.
    if ((cell ? cell->setName : std::string()) != watchedSet_) {
        // watch() ends by calling refresh() with the new set recorded, so this outer call has
        // nothing left to do.
        watch();
        return;
    }
    const QColor ink = palette().color(QPalette::ButtonText);
    if (model_->isRecorded()) {
        record_->setText("Stop");
        record_->setIcon(SymbolIcons::icon("stop.fill", ink));
        record_->setEnabled(true);
        record_->setToolTip(store.recorder()->phase().is<RecorderModel::Phase::FindingLink>()
                                ? "Stop looking for a link"
                                : "Stop recording");
    } else {
        record_->setText("Record");
        record_->setIcon(SymbolIcons::icon("record.circle", ink));
        // Holds the reason why recording can't start, or nothing when it can; the reason becomes
        // the tooltip of the disabled button.
        const auto blocked = runs_.recordBlocked(model_->flowName());
        record_->setEnabled(!blocked);
        record_->setToolTip(blocked ? QString::fromStdString(*blocked) : "Record this flow by using the app");
    }
    // Everything after the return below may dereference the cell.
    test_->setVisible(cell.has_value());
    if (!cell) return;
    RunController& run = testedRun(store, model_->flowName(), cell->setName);
    const bool running = captureRunning(run);
    test_->setText(running ? "Stop" : "Test");
    test_->setIcon(
        SymbolIcons::icon(running ? "stop.fill" : "play.fill", test_->palette().color(QPalette::ButtonText)));
    if (running) {
        // While the run is stopping the button still reads Stop but is disabled, so cancel() can't
        // be clicked a second time.
        test_->setEnabled(!run.phase().is<RunPhase::Stopping>());
        test_->setToolTip("Stop the capture");
        return;
    }
    const auto& project = model_->files().project();
    // With no project loaded the list is empty, so problems alone don't disable Test.
    const auto problems = project ? project->check() : std::vector<Problem>{};
    const auto rename = store.renameBlocksRun(cell->setName);
    // A project problem takes precedence over a blocking rename in the tooltip, and only the first
    // problem is shown.
    test_->setEnabled(!store.isAnyRunActive() && !store.recorder() && problems.empty() && !rename);
    if (!problems.empty())
        test_->setToolTip(QString::fromStdString(PlainProblem::text(problems.front())));
    else if (rename)
        test_->setToolTip(QString::fromStdString(*rename));
    else
        test_->setToolTip("Capture " + QString::fromStdString(cell->id()) + " with this flow, as it is now");
}

}  // namespace veltrix::ui
