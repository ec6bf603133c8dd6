/*
 * Builds the four-step capture guide once, then redraws its changing parts from a model whenever
 * that model's report or checking state changes. The widget has two modes, fixed at construction:
 * it continues a checklist whose capture is waiting, or it stands alone for the sample; the
 * wording, the leave button and the primary action follow from that. Being shown, or seeing its
 * window gain or lose activation, interrupts the check under way and starts a new one if the
 * window is active. Results come back through the model's signals into refresh(), and a failed
 * button action takes the same road through failed().
 */
#include "VeltrixUI/Setup/Views/CaptureSetupGuide.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/Setup/CaptureSetupModel.h"
#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Setup/Views/CardBox.h"
#include "VeltrixUI/Shell/SampleOpening.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "VeltrixUI/Support/SystemApps.h"
#include "VeltrixUI/Support/Views/Divider.h"
#include "VeltrixUI/Support/Views/ProminentButton.h"
#include "VeltrixUI/Support/Views/Spinner.h"
#include "VeltrixUI/Support/Views/TextStyles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrix::ui {

namespace {

using Result = SetupCheck::Result;

// The waiting run's project comes first. A checklist without a run bundle falls through to the
// bundled sample, just as the stand-alone guide does; with no sample either, the result is empty.
std::optional<Project> projectToCheck(const std::shared_ptr<SetupModel>& continuing) {
    if (continuing)
        if (const auto bundle = continuing->runBundle()) return bundle->project;
    // The sample as the application carries it, not the installed copy.
    const auto sample = SampleProject::bundled();
    if (!sample) return std::nullopt;
    // This runs inside the constructor's initializer list, so a sample that can't be loaded is
    // turned into "no project" here instead of making the whole guide fail to construct.
    try {
        return ProjectBundle::load(sample->string()).project;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A checker passed in wins over both others. Otherwise a continued checklist lends its runs
// store's checker, so the guide judges the machine with the same one, and the standard checker is
// the last resort.
SetupChecker checkerFor(const std::shared_ptr<SetupModel>& continuing, std::optional<SetupChecker> given) {
    if (given) return std::move(*given);
    if (continuing) return continuing->runs().checker();
    return CaptureSetupModel::standardChecker();
}

QPushButton* pushButton(const QString& title, const QString& objectName) {
    auto* button = new QPushButton(title);
    button->setObjectName(objectName);
    return button;
}

// A content line of a step: the callout in the secondary colour unless said.
QLabel* callout(const QString& words, const QString& objectName,
                std::optional<PaletteColor> ink = PaletteColor::secondary) {
    QLabel* made = TextStyles::label(words, TextStyles::callout(), ink);
    made->setObjectName(objectName);
    return made;
}

// A passed step's badge: a white check on a filled disc, not a bare tick.
QPixmap filledCheck(int size, qreal ratio) {
    // The pixmap is allocated in device pixels while the painter works in logical ones: at size 18
    // and ratio 2 it holds 36 by 36 pixels, yet the disc is still drawn as 18 by 18.
    QPixmap disc(QSize(size, size) * ratio);
    disc.setDevicePixelRatio(ratio);
    // A new pixmap starts with undefined contents, so the corners outside the disc have to be
    // cleared before painting.
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(PaletteColor::statusCaptured));
    painter.drawEllipse(QRectF(0, 0, size, size));
    // For size 18 the tick is 18 * 2 / 3 = 12 wide and starts at (18 - 12) / 2 = 3, which leaves a
    // margin of 3 on each side.
    const int inner = size * 2 / 3;
    const int at = (size - inner) / 2;
    painter.drawPixmap(at, at, SymbolIcons::icon("checkmark", Qt::white, inner).pixmap(inner, inner));
    return disc;
}

QLabel* caption(const QString& words, const QString& objectName) {
    QLabel* made = TextStyles::label(words, TextStyles::caption(), PaletteColor::secondary);
    made->setObjectName(objectName);
    return made;
}

}  // namespace

// The parts of one numbered row, filled in by stepRow() and read by refresh(). The pointers own
// nothing: the labels belong to the row's widget tree.
struct CaptureSetupGuide::Step {
    int number = 0;
    QLabel* badge = nullptr;
    QLabel* title = nullptr;
    QLabel* content = nullptr;  // the step's one line, where it has one
};

// The later initializers read continuing_ and not the parameter, which has been moved from by
// then, so continuing_ must stay declared ahead of model_. Without a checklist no cells are passed
// on.
CaptureSetupGuide::CaptureSetupGuide(std::shared_ptr<SetupModel> continuing, OpenProjects* projects,
                                     std::optional<SetupChecker> checker, QWidget* parent)
    : QWidget(parent),
      continuing_(std::move(continuing)),
      projects_(projects),
      model_(std::make_unique<CaptureSetupModel>(
          projectToCheck(continuing_),
          continuing_ ? std::optional<std::vector<Cell>>(continuing_->cells()) : std::nullopt,
          checkerFor(continuing_, std::move(checker)))),
      steps_(std::make_unique<Step[]>(4)) {
    setObjectName("captureSetupGuide");
    setAutoFillBackground(true);
    setFixedSize(width, height);
    setFocusPolicy(Qt::StrongFocus);
    // Has to come before the connections and refresh(), which dereference the labels and buttons
    // made here. No check is started in the constructor; that waits for showEvent().
    build();
    connect(model_.get(), &CaptureSetupModel::reportChanged, this, &CaptureSetupGuide::refresh);
    connect(model_.get(), &CaptureSetupModel::isCheckingChanged, this, &CaptureSetupGuide::refresh);
    refresh();
}

// The guide can go before the window it watches, so it takes its filter off. The destructor is
// defined here, after Step, because deleting the steps_ array needs the complete type.
CaptureSetupGuide::~CaptureSetupGuide() {
    if (watched_) watched_->removeEventFilter(this);
}

// Steps count from 1 and the array from 0, so badge(1) is steps_[0]. The argument must be 1 to 4.
QLabel* CaptureSetupGuide::badge(int step) const { return steps_[step - 1].badge; }

// Wraps the given content in a row with badge and title, and records both labels in `step` for
// later updates. The content passes into the row's ownership.
QWidget* CaptureSetupGuide::stepRow(int number, const QString& title, QWidget* content, Step& step) {
    auto* row = new QWidget;
    row->setObjectName(QString("step%1").arg(number));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    step.number = number;
    step.badge = new QLabel;
    step.badge->setObjectName("stepBadge");
    step.badge->setFixedSize(24, 24);
    step.badge->setAlignment(Qt::AlignCenter);
    QFont digits = TextStyles::callout();
    digits.setWeight(QFont::DemiBold);
    // The previous family stays second in the list, as the fallback where the monospaced font
    // isn't installed.
    digits.setFamilies({QStringLiteral("DejaVu Sans Mono"), digits.family()});
    step.badge->setFont(digits);
    TextStyles::tint(step.badge, PaletteColor::secondary);
    layout->addWidget(step.badge, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    step.title = TextStyles::label(title, TextStyles::body(true));
    step.title->setObjectName("stepTitle");
    column->addWidget(step.title);
    column->addWidget(content);
    // The title and content were put in a column that had no widget yet; joining it to the row's
    // layout is what gives them their parent.
    layout->addLayout(column, 1);
    return row;
}

// Step 1: Xcode.
QWidget* CaptureSetupGuide::xcodeStep() {
    // Holds two faces of the step: title and detail once Xcode has passed, the instructions in
    // getXcode_ until then. Both are built now, and refresh() switches between them and fills in
    // the empty labels.
    auto* xcode = new QWidget;
    QVBoxLayout* xcodeColumn = TextStyles::column(xcode, 4);
    xcodeTitle_ = callout("", "xcodeTitle");
    xcodeDetail_ = caption("", "xcodeDetail");
    getXcode_ = new QWidget;
    QVBoxLayout* getColumn = TextStyles::column(getXcode_, 6);
    getColumn->addWidget(
        callout("Install Xcode, then open it once to finish setup. Command Line Tools alone don’t "
                "include iOS simulators.",
                "xcodeInstruction"));
    auto* getRow = new QHBoxLayout;
    QPushButton* getXcode = pushButton("Get Xcode", "guideGetXcode");
    openXcode_ = pushButton("Open Xcode", "guideOpenXcode");
    getRow->addWidget(getXcode);
    getRow->addWidget(openXcode_);
    getRow->addStretch(1);
    getColumn->addLayout(getRow);
    getColumn->addWidget(caption(
        "Already installed? In Xcode Settings › Locations, select Xcode in Command Line Tools.", "xcodeLocations"));
    for (QWidget* part : {static_cast<QWidget*>(xcodeTitle_), static_cast<QWidget*>(xcodeDetail_), getXcode_})
        xcodeColumn->addWidget(part);
    // A returned value is a failure sentence; it goes to the shared error line below the card, not
    // into this step.
    connect(getXcode, &QPushButton::clicked, this, [this] {
        if (const auto failure = SystemApps::openXcodeDownload()) failed(failure->toStdString());
    });
    connect(openXcode_, &QPushButton::clicked, this, [] { SystemApps::openXcode(); });
    return xcode;
}

// Step 2: Xcode's licence and components.
QWidget* CaptureSetupGuide::componentsStep() {
    // Holds three alternatives, of which refresh() shows one at a time: the ready line, the
    // inspection failures, or the instructions. The licence note sits inside the instructions, so
    // it is hidden whenever they are.
    auto* components = new QWidget;
    QVBoxLayout* componentsColumn = TextStyles::column(components, 4);
    componentsReady_ = callout("An iOS simulator runtime is available.", "componentsReady");
    failures_ = new QWidget;
    QVBoxLayout* failuresColumn = TextStyles::column(failures_, 4);
    // The failure lines get a layout of their own so that refreshFailures() can empty it without
    // taking away the advice underneath.
    failureLines_ = new QVBoxLayout;
    failureLines_->setSpacing(4);
    failuresColumn->addLayout(failureLines_);
    failuresColumn->addWidget(
        callout("Resolve the tool or permission error above, then choose Check Again.", "inspectionAdvice"));
    componentsTodo_ = new QWidget;
    QVBoxLayout* todoColumn = TextStyles::column(componentsTodo_, 6);
    todoColumn->addWidget(
        callout("Accept Xcode’s licence and install an iOS runtime in Xcode Settings › Components. "
                "Return here when it’s ready.",
                "componentsInstruction"));
    openComponents_ = pushButton("Open Xcode", "guideOpenComponents");
    todoColumn->addWidget(openComponents_, 0, Qt::AlignLeft);
    licence_ = callout("The Xcode licence still needs to be accepted.", "licenceNote", PaletteColor::statusFailed);
    todoColumn->addWidget(licence_);
    connect(openComponents_, &QPushButton::clicked, this, [] { SystemApps::openXcode(); });
    for (QWidget* part : {static_cast<QWidget*>(componentsReady_), failures_, componentsTodo_})
        componentsColumn->addWidget(part);
    return components;
}

// Step 3: the simulator and the app, which the checklist that follows sets up.
QWidget* CaptureSetupGuide::simulatorStep(bool standAlone) {
    auto* simulator = new QWidget;
    QVBoxLayout* simulatorColumn = TextStyles::column(simulator, 4);
    simulatorColumn->addWidget(callout(
        standAlone ? "Continue to choose or create one iPhone simulator and install Mossgate, the sample app. Veltrix "
                     "checks what’s needed first."
                   : "Continue to choose or create the simulators this capture needs and install the app. Veltrix "
                     "checks each step.",
        "simulatorInstruction"));
    readerNote_ = caption("The screen reader tool also needs setup. The next checklist shows how.", "readerNote");
    simulatorColumn->addWidget(readerNote_);
    return simulator;
}

// Leaving, the spinner, Check Again and the step the guide leads to.
QHBoxLayout* CaptureSetupGuide::buttonRow(bool standAlone) {
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QPushButton* leave = pushButton(standAlone ? "Explore Sample" : "Keep Exploring",
                                    standAlone ? "guideExploreSample" : "guideKeepExploring");
    // Decided once, since refresh() leaves this button alone. A continued checklist can always be
    // left, while exploring needs the bundled sample.
    leave->setEnabled(!standAlone || SampleProject::isBundled());
    // When continuing, leaving ends the whole checklist and not just the guide, so results that
    // arrive later are dropped.
    connect(leave, &QPushButton::clicked, this, [this] {
        if (continuing_)
            continuing_->finish();
        else
            exploreSample();
    });
    buttons->addWidget(leave);
    buttons->addSpacing(8);
    buttons->addStretch(1);
    spinner_ = new SpinnerView(16);
    spinner_->setObjectName("guideSpinner");
    buttons->addWidget(spinner_);
    checkAgain_ = pushButton("Check Again", "guideCheckAgain");
    connect(checkAgain_, &QPushButton::clicked, this, &CaptureSetupGuide::checkAgain);
    buttons->addWidget(checkAgain_);
    primary_ = pushButton(standAlone ? "Capture One Screen…" : "Continue…", "guidePrimary");
    // Qt lets a default button answer Return only inside a dialog, and this is a plain widget;
    // keyPressEvent() supplies that behaviour.
    primary_->setDefault(true);
    ProminentButton::apply(*primary_);
    connect(primary_, &QPushButton::clicked, this, &CaptureSetupGuide::capture);
    buttons->addWidget(primary_);
    return buttons;
}

// Runs once, from the constructor. The mode is read here for the fixed wording, so a guide can't
// change between continuing and standing alone later.
void CaptureSetupGuide::build() {
    const bool standAlone = !continuing_;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    QLabel* title = TextStyles::label("Set Up Capture", TextStyles::title2());
    title->setObjectName("guideTitle");
    header->addWidget(title);
    // The sample is only there to explore when the guide stands for it.
    header->addWidget(callout(standAlone ? "Capture screenshots automatically from an iOS simulator. You can explore "
                                           "and export the sample at any time."
                                         : "Capture screenshots automatically from an iOS simulator.",
                              "guideSubtitle"));
    column->addLayout(header);

    QWidget* xcode = xcodeStep();
    QWidget* components = componentsStep();
    QWidget* simulator = simulatorStep(standAlone);
    // Step 4: the capture.
    QLabel* capture = callout(standAlone ? "Start with Today, in English, on one iPhone. The other included "
                                           "screenshots stay available. Try the full batch from the capture set "
                                           "afterward."
                                         : "Once setup is complete, your requested capture can run. Your saved "
                                           "screenshots stay available while you set things up.",
                              "captureInstruction");

    auto* card = new QWidget;
    card->setObjectName("guideSteps");
    QVBoxLayout* cardColumn = TextStyles::column(card, 0);
    cardColumn->addWidget(stepRow(1, "Get Xcode", xcode, steps_[0]));
    cardColumn->addWidget(new Divider);
    cardColumn->addWidget(stepRow(2, "Finish Xcode setup", components, steps_[1]));
    cardColumn->addWidget(new Divider);
    cardColumn->addWidget(stepRow(3, "Prepare a simulator", simulator, steps_[2]));
    cardColumn->addWidget(new Divider);
    cardColumn->addWidget(stepRow(4, standAlone ? "Capture one screen" : "Continue your capture", capture, steps_[3]));
    // The guide's size is fixed and the card takes the spare height; this stretch gathers it below
    // step 4 so the rows don't spread apart when parts of them are hidden.
    cardColumn->addStretch(1);
    auto* box = new CardBox(card);
    box->setObjectName("guideCard");
    column->addWidget(box, 1);

    error_ = callout("", "sampleError", PaletteColor::statusFailed);
    column->addWidget(error_);
    QLabel* noSample = callout(
        "The sample isn’t included in this build. Open a project and press Run to check its "
        "capture setup.",
        "noSample");
    // Tied to the project found at construction, so it is set once here and not in refresh().
    // Without a project there is nothing to check for.
    noSample->setVisible(!model_->project());
    column->addWidget(noSample);

    column->addLayout(buttonRow(standAlone));
}

// Derives each changing part from the model's current state and keeps no memory of the previous
// one, so it can be called at any time after build(), in any order of signals.
void CaptureSetupGuide::refresh() {
    const CaptureSetupModel& model = *model_;
    const std::optional<SetupCheck> xcode = model.xcode();
    const bool xcodeReady = xcode && xcode->result == Result::passed;
    // An absent Xcode check counts as not checked. The fourth entry is fixed, because the capture
    // itself is never checked: with passed, failed, not checked, the badges read tick, 2, 3, 4.
    const Result results[4] = {xcode ? xcode->result : Result::notChecked, model.componentsResult(),
                               model.simulatorResult(), Result::notChecked};
    for (int i = 0; i < 4; ++i) {
        QLabel* badge = steps_[i].badge;
        if (results[i] == Result::passed) {
            // A label holds either a pixmap or text, and setting one clears the other, so a badge
            // can go back from tick to number when a later check fails. The accessible name is set
            // in both branches, since a pixmap has no words to read out.
            badge->setPixmap(filledCheck(18, badge->devicePixelRatioF()));
            badge->setAccessibleName("Ready");
        } else {
            badge->setText(QString::number(steps_[i].number));
            badge->setAccessibleName(QString::number(steps_[i].number));
        }
    }

    xcodeTitle_->setVisible(xcodeReady);
    // xcodeReady is true only when the optional holds a value, so it must be tested before the
    // detail is read.
    xcodeDetail_->setVisible(xcodeReady && !xcode->detail().empty());
    getXcode_->setVisible(!xcodeReady);
    if (xcodeReady) {
        xcodeTitle_->setText(TextStyles::of(xcode->title()));
        xcodeDetail_->setText(TextStyles::of(xcode->detail()));
    }
    // Asked each time: the desktop may learn of Xcode meanwhile.
    const bool knowsXcode = SystemApps::isXcodeInstalled();
    openXcode_->setEnabled(knowsXcode);

    const Result components = model.componentsResult();
    const std::vector<SetupCheck> failures = model.inspectionFailures();
    // The three conditions exclude each other and cover all cases. A result short of passed with
    // one inspection failure shows the failures alone, because installing a runtime wouldn't cure
    // a tool or permission error; with none, the instructions show.
    componentsReady_->setVisible(components == Result::passed);
    failures_->setVisible(components != Result::passed && !failures.empty());
    componentsTodo_->setVisible(components != Result::passed && failures.empty());
    // Stricter than the button in step 1, which must work before Xcode has passed because opening
    // Xcode is part of finishing that step.
    openComponents_->setEnabled(xcodeReady && knowsXcode);
    const auto all = model.components();
    // Only a failed licence check counts; one that hasn't been checked yet doesn't raise the note.
    licence_->setVisible(std::any_of(all.begin(), all.end(), [](const SetupCheck& check) {
        return std::holds_alternative<SetupCheck::Licence>(check.kind) && check.result == Result::failed;
    }));
    refreshFailures();

    // The reader note draws on the whole report's problems, as the screen reader tool has no step
    // or badge of its own.
    const auto problems = model.report().problems();
    readerNote_->setVisible(std::any_of(problems.begin(), problems.end(), [](const SetupCheck& check) {
        return std::holds_alternative<SetupCheck::AccessibilityReader>(check.kind);
    }));

    error_->setVisible(sampleError_.has_value());
    error_->setText(sampleError_ ? TextStyles::of(*sampleError_) : QString());
    spinner_->setVisible(model.isChecking());
    checkAgain_->setEnabled(!model.isChecking());
    primary_->setEnabled(model.canContinue());
}

// Rebuilds the lines from scratch on each refresh, two labels per failure. With no failures it
// leaves the layout empty.
void CaptureSetupGuide::refreshFailures() {
    // takeAt() returns null once the layout is empty, which ends the loop. Taking an item out
    // frees neither it nor its label, so both are deleted, the label first because it is reached
    // through the item.
    while (QLayoutItem* item = failureLines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const SetupCheck& failure : model_->inspectionFailures()) {
        QLabel* title = callout(TextStyles::of(failure.title()), "inspectionTitle", PaletteColor::statusFailed);
        QLabel* detail = caption(TextStyles::of(failure.detail()), "inspectionDetail");
        TextStyles::selectable(detail);
        failureLines_->addWidget(title);
        failureLines_->addWidget(detail);
        // Labels added to a layout that is already on screen would otherwise appear only on a
        // later pass of the event loop.
        title->show();
        detail->show();
    }
}

// ---- Checking as the window comes and goes

void CaptureSetupGuide::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The guide may be shown in a different window than before, so the filter moves along;
    // otherwise activation of the new window would go unnoticed.
    if (watched_ != window()) {
        if (watched_) watched_->removeEventFilter(this);
        watched_ = window();
        watched_->installEventFilter(this);
    }
    // The window can already be active when the guide appears, in which case no activation event
    // follows to start the first check.
    followWindow();
}

// Only listens: the event is passed on to the base class whether or not it was acted on. One
// switch of windows can deliver several of these types, and followWindow() drops the repeats.
bool CaptureSetupGuide::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowActivate ||
                                event->type() == QEvent::WindowDeactivate))
        followWindow();
    return QWidget::eventFilter(watched, event);
}

// Restarts on the first call and on real changes only. Shown in an active window it checks; a
// repeated activation event returns early; switching to Xcode interrupts; coming back checks anew,
// which picks up what was done there.
void CaptureSetupGuide::followWindow() {
    const bool active = window()->isActiveWindow();
    if (checkedOnce_ && active == appearsActive_) return;
    checkedOnce_ = true;
    appearsActive_ = active;
    restartChecking();
}

// Goes past followWindow(), which would return early because the window's activation hasn't
// changed.
void CaptureSetupGuide::checkAgain() { restartChecking(); }

void CaptureSetupGuide::restartChecking() {
    // The check under way, if any, lands nothing; an active window starts anew.
    model_->interrupt();
    // In the background no new check begins; the next activation starts one through
    // followWindow().
    if (appearsActive_) model_->check();
}

// ---- Actions

void CaptureSetupGuide::capture() {
    // Asks the model again and doesn't rely on the button's enabled state, which is only as recent
    // as the last refresh.
    if (!model_->canContinue()) return;
    if (continuing_) {
        // The window shows the checklist in the guide's place once Xcode is ready.
        continuing_->checkAgain();
        return;
    }
    // Without the projects object the stand-alone guide has nowhere to open the sample, and the
    // action does nothing.
    if (!projects_) return;
    // A returned value is the failure sentence. The guide then stays open to show it, and closes
    // only after success.
    if (const auto error = SampleOpening::captureFirstScreen(*projects_)) return failed(*error);
    closeWindow();
}

void CaptureSetupGuide::exploreSample() {
    if (!projects_) return;
    if (const auto error = SampleOpening::explore(*projects_)) return failed(*error);
    closeWindow();
}

// The sentence is stored, not just put in the label, because refresh() sets that label again after
// each check and would wipe it.
void CaptureSetupGuide::failed(const std::string& sentence) {
    sampleError_ = sentence;
    refresh();
}

// While continuing, the window belongs to the project and must stay. The second test leaves a
// guide that is itself the top-level widget open.
void CaptureSetupGuide::closeWindow() {
    if (!continuing_ && window() != this) window()->close();
}

void CaptureSetupGuide::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // click() takes the same path as the mouse, into capture(). The key is consumed even while
        // the button is disabled, so it doesn't reach a parent widget.
        if (primary_->isEnabled()) primary_->click();
        return;
    case Qt::Key_Escape:
        if (continuing_) {
            // finish() takes down the sheet that shows this guide, so the method returns at once
            // and touches no member afterwards.
            continuing_->finish();
            return;
        }
        // The guide's own window closes, as a dialog does.
        if (auto* own = qobject_cast<QMainWindow*>(window()); own && own->centralWidget() == this) {
            own->close();
            return;
        }
        break;
    default: break;
    }
    // Other keys, and Escape in a guide embedded elsewhere, go to the base class, which ignores
    // them so that the parent widget gets its turn.
    QWidget::keyPressEvent(event);
}

}  // namespace veltrix::ui
