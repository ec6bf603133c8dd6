/*
 * Keeps a set's page in step with the window's models. Signals from the models reach it by two
 * routes: refresh() rebuilds the grid's value and picks the page, while queueBanners() gathers
 * requests into one later refreshBanners(). Both read setName_, which followSet() takes from the
 * captures model, so it has to run before them when the route changes. followSet() also moves the
 * run controller's connections, and look() keeps that controller told whether this grid is on show
 * in the active window.
 */
#include "VeltrixUI/CaptureGrid/Views/SetScreen.h"

#include "VeltrixUI/CaptureGrid/CaptureGrid.h"
#include "VeltrixUI/CaptureGrid/GridTableModel.h"
#include "VeltrixUI/CaptureGrid/SetBanners.h"
#include "VeltrixUI/CaptureGrid/Views/CaptureGridView.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/RunControl/Views/RunRewardBanner.h"
#include "VeltrixUI/Shell/CaptureShowing.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/QuickLookControl.h"
#include "VeltrixUI/Shell/WindowState.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/TileSizeBar.h"

#include <QEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace veltrix::ui {

SetScreen::SetScreen(WindowState& state, FilesStore& files, RunsStore& runStore, TemplatesStore& templates,
                     CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook, ExportBrowsing& browsing,
                     WindowCommands& commands, QWidget* parent)
    : SetScreen(state, files, runStore, templates, captures, runs, quickLook, browsing, commands,
                OpenProjects::shared(), parent) {}

SetScreen::SetScreen(WindowState& state, FilesStore& files, RunsStore& runStore, TemplatesStore& templates,
                     CaptureShowing& captures, RunRequests& runs, QuickLookControl& quickLook, ExportBrowsing& browsing,
                     WindowCommands& commands, OpenProjects& projects, QWidget* parent)
    : QWidget(parent),
      state_(state),
      files_(files),
      runStore_(runStore),
      captures_(captures),
      runs_(runs),
      quickLook_(quickLook),
      browsing_(browsing),
      commands_(commands),
      projects_(projects) {
    setObjectName("setScreen");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    banners_ = new BannerStack(this);
    pages_ = new QStackedWidget(this);
    grid_ = new CaptureGridView(pages_);
    nothing_ = new EmptyState("square.grid.3x3", "Nothing to capture", pages_);
    nothing_->setObjectName("nothingToCapture");
    noSet_ = new QWidget(pages_);
    noSet_->setObjectName("noSet");
    // The missing-folder page is made only when the folder goes.
    for (QWidget* page : {static_cast<QWidget*>(grid_), static_cast<QWidget*>(nothing_), noSet_})
        pages_->addWidget(page);
    bar_ = new TileSizeBar(this);
    layout->addWidget(banners_);
    layout->addWidget(pages_, 1);
    layout->addWidget(bar_);

    // The bar doesn't touch the grid itself: the height is stored under the set's name in the
    // window state, and tileHeightChanged, connected below, runs refresh(). With no set there is
    // no name to store it under.
    connect(bar_, &TileSizeBar::sizeEdited, this, [this](double points) {
        if (setName_.empty()) return;
        auto heights = state_.tileHeight();
        heights[setName_] = points;
        state_.setTileHeight(std::move(heights));
    });

    FilesEvents& fileEvents = files_.events();
    RunsEvents& runEvents = runStore_.events();
    connect(&fileEvents, &FilesEvents::folderGoneChanged, this, &SetScreen::showPage);
    // The set first: the grid's value and the page read it.
    connect(&state_, &WindowState::routeChanged, this, &SetScreen::followSet);
    for (auto signal : {&WindowState::routeChanged, &WindowState::selectionChanged, &WindowState::tileHeightChanged})
        connect(&state_, signal, this, &SetScreen::refresh);
    connect(&captures_.captureEvents(), &CaptureEvents::revealRequestChanged, this, &SetScreen::refresh);
    connect(&fileEvents, &FilesEvents::workingChanged, this, &SetScreen::followProject);
    // What the banners read of the store; their run controller's signals follow the route.
    for (auto signal : {&FilesEvents::workingChanged, &FilesEvents::savedChanged, &FilesEvents::diskChanged})
        connect(&fileEvents, signal, this, &SetScreen::queueBanners);
    connect(&templates.events(), &TemplatesEvents::templateEntriesChanged, this, &SetScreen::queueBanners);
    for (auto signal : {&RunsEvents::setupReportChanged, &RunsEvents::clockNoteChanged,
                        &RunsEvents::isAnyRunActiveChanged, &RunsEvents::recorderChanged})
        connect(&runEvents, signal, this, &SetScreen::queueBanners);
    if (RunAttention* attention = runStore_.attention())
        connect(attention, &RunAttention::offersNotificationsChanged, this, &SetScreen::queueBanners);
    // A cell's new record may give its column an aspect; a run's many changes
    // make one update, and none where every column has its device's size.
    connect(&grid_->table(), &GridTableModel::boxChanged, this, [this] {
        // The order of the two tests matters: the flag is raised only once a refresh is really
        // going to be queued. Of 40 box changes in one pass, the first finds the flag down and
        // starts the timer, and the other 39 return here.
        if (!grid_->coordinator().readsRecordedAspects() || std::exchange(refreshQueued_, true)) return;
        QTimer::singleShot(0, this, [this] {
            // Lowered before refresh(), so a box change raised during it can queue another.
            refreshQueued_ = false;
            refresh();
        });
    });
    // followSet() sets the name that the next two calls read. Its look() does nothing yet, as
    // gridID_ is made on first show. The banners are worked out directly here, without waiting for
    // the event loop.
    followSet();
    refresh();
    refreshBanners();
}

// The routed set and the device slots its headers and column sizes read.
struct SetScreen::ProjectInputs {
    std::optional<CaptureSet> set;
    std::map<std::string, DeviceSlot> devices;

    // Copies, not references, so that a later edit in the store can be compared with what the grid
    // was built from. Without a project both members stay empty; with a project that lacks the
    // set, the devices are still filled.
    static ProjectInputs of(const FilesStore& files, const std::string& setName) {
        ProjectInputs inputs;
        if (const auto& project = files.project()) {
            if (const auto found = project->sets.find(setName); found != project->sets.end())
                inputs.set = found->second;
            inputs.devices = project->devices;
        }
        return inputs;
    }

    bool operator==(const ProjectInputs&) const = default;
};

SetScreen::~SetScreen() {
    // The controller may outlive this screen, so the entry is withdrawn here. If the controller
    // went first, the QPointer is null and nothing is called.
    if (lookedFrom_ && gridID_) lookedFrom_->grid(*gridID_, false);
}

QWidget* SetScreen::shownPage() const { return pages_->currentWidget(); }

// Const because the accessor may be the first to need the page; the member is mutable for that.
// pages_ owns the page once made, and later calls return the same one.
EmptyState& SetScreen::folderGone() const {
    if (!folderGone_) {
        folderGone_ = new EmptyState("exclamationmark.triangle", "Project Folder Missing", pages_);
        folderGone_->setObjectName("folderGone");
        folderGone_->setDescription(
            "The project folder " + QString::fromStdString(files_.folder().string()) +
            " was moved or deleted, so its captures aren't shown and edits can't be saved. "
            "They show again when the folder is back; to go on where it is now, open it there.");
        pages_->addWidget(folderGone_);
    }
    return *folderGone_;
}

// Skips the refresh only when the inputs kept by the last refresh() equal the present ones and the
// grid is the page shown. From any other page it always refreshes, as the change may be what
// brings the grid back.
void SetScreen::followProject() {
    // Another page reads more of the project (the set's problems) than the grid does.
    if (shownInputs_ && *shownInputs_ == ProjectInputs::of(files_, setName_) && shownPage() == grid_) return;
    refresh();
}

void SetScreen::refresh() {
    // Kept even if no grid value comes out below, so followProject() compares with the project as
    // it was at this refresh.
    shownInputs_ = std::make_unique<ProjectInputs>(ProjectInputs::of(files_, setName_));
    showPage();
    if (auto grid = CaptureGrid::of(state_, files_, runStore_, captures_, runs_, quickLook_, commands_)) {
        // Read before the value is moved into the coordinator on the next line. When
        // CaptureGrid::of() gives nothing, bar and grid keep what they had.
        bar_->setSize(grid->tileHeight);
        grid_->coordinator().update(std::move(*grid));
    }
}

// The tests run from the widest cause to the narrowest, and the first that holds picks the page:
// folder gone, set not in the project, set without cells, else the grid. A project still in memory
// doesn't hide that its folder has gone.
void SetScreen::showPage() {
    const auto& project = files_.project();
    QWidget* page = grid_;
    if (files_.folderGone()) {
        // Its captures are not there to read: saying so beats every tile as never captured.
        page = &folderGone();
    } else if (!project || !project->sets.contains(setName_)) {
        page = noSet_;
    } else if (captures_.cells().empty()) {
        // Without an appearance, a device, a locale or a frame the grid would
        // show its row headers alone.
        page = nothing_;
        // The first field in setFields order that has a problem gives the one line shown. If none
        // has, the empty text replaces a description left from an earlier set.
        std::string first;
        for (std::string_view field : PlainProblem::setFields) {
            const std::vector<std::string> lines = PlainProblem::ofSet(files_.foundProblems(), setName_, field);
            if (!lines.empty()) {
                first = lines.front();
                break;
            }
        }
        nothing_->setDescription(QString::fromStdString(first));
    }
    pages_->setCurrentWidget(page);
}

void SetScreen::queueBanners() {
    // exchange() returns the old flag, so the first request in a pass queues the work and later
    // ones return. A save that raises both savedChanged and diskChanged still costs one refresh.
    if (std::exchange(bannersQueued_, true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Lowered first, so a request made while the banners are worked out is queued again,
            // not lost.
            bannersQueued_ = false;
            refreshBanners();
        },
        Qt::QueuedConnection);
}

void SetScreen::refreshBanners() {
    ++bannerRefreshes_;
    // Without a set there is nothing to read banners from, and those of the previous set are
    // cleared.
    if (setName_.empty()) {
        banners_->setBanners({}, {});
        return;
    }
    const SetBanners set(state_, files_, runStore_, runs_, browsing_, commands_, setName_, captures_.cells(),
                         projects_);
    std::optional<BannerStack::Reward> reward;
    if (std::optional<RewardBanner> shown = set.reward()) {
        // Copied out before shown is moved into the lambda below.
        const QUuid id = shown->reward.id;
        // The lambda owns its RewardBanner, so the widget can be built after this function's
        // locals are gone.
        reward = BannerStack::Reward{id, [shown = std::move(*shown)] { return new RunRewardBanner(shown); }};
    }
    banners_->setBanners(set.banners(), QString::fromStdString(setName_), std::move(reward));
}

void SetScreen::followSet() {
    const std::string name = captures_.setName().value_or(std::string());
    // The same name is enough only while its controller lives. run_ turns null when the controller
    // is deleted, and then the same set is followed anew. An empty name needs no controller, so
    // empty to empty returns too.
    if (name == setName_ && (run_ || name.empty())) return;
    setName_ = name;
    // The old controller may live on in the store; left connected, its runs would keep queueing
    // this screen's banners.
    for (const QMetaObject::Connection& connection : runWatch_) disconnect(connection);
    runWatch_.clear();
    run_ = nullptr;
    if (!setName_.empty()) {
        run_ = &runStore_.runController(setName_);
        for (auto signal :
             {&RunController::phaseChanged, &RunController::isRunningChanged, &RunController::runErrorChanged,
              &RunController::runProblemChanged, &RunController::standingChanged, &RunController::rewardChanged,
              &RunController::capturedElsewhereChanged})
            runWatch_.push_back(connect(run_, signal, this, &SetScreen::queueBanners));
        // Quick Look pages only through pictures a cell still names.
        runWatch_.push_back(
            connect(run_, &RunController::recordsRevisionChanged, this, [this] { quickLook_.refreshQuickLook(); }));
    }
    // Also reached with an empty name, which is how leaving a set clears its banners.
    queueBanners();
    // Moves the looker entry from the old controller to the new one, or just drops it when there
    // is none.
    look();
}

void SetScreen::look() {
    if (!gridID_) return;
    // Hidden gives no target, so the old entry is dropped below. Shown in an inactive window keeps
    // the target but passes false. Shown in the active window passes true.
    RunController* target = isVisible() ? run_.data() : nullptr;
    const bool active = isVisible() && window()->isActiveWindow();
    // Moving to another set's controller, or no longer shown, drops the entry first.
    if (lookedFrom_ && lookedFrom_ != target) lookedFrom_->grid(*gridID_, false);
    lookedFrom_ = target;
    if (target) target->grid(*gridID_, active);
}

void SetScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Must come before look() at the end, which returns at once without an ID. The ID is kept
    // through later hides and shows, so the controllers see one and the same grid.
    if (!gridID_) gridID_ = QUuid::createUuid();
    if (state_.focusGrid) state_.focusGrid();
    // The flag is raised whether or not a cell gets selected, so later shows never try again.
    if (!std::exchange(shownOnce_, true)) {
        // The development switch's cell, unless the set has had a selection in this window.
        const std::optional<std::string> cell = DevelopmentHooks::initialCell();
        // Having an entry counts, even an empty one: a selection the user cleared is not filled
        // again.
        if (cell && !setName_.empty() && !state_.selection().contains(setName_)) {
            const std::vector<Cell> cells = captures_.cells();
            // An ID that matches none of the set's cells is ignored, so it never enters the
            // selection.
            if (std::ranges::any_of(cells, [&](const Cell& c) { return c.id() == *cell; })) {
                auto selection = state_.selection();
                selection[setName_] = {*cell};
                state_.setSelection(std::move(selection));
            }
        }
    }
    look();
}

void SetScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // By now isVisible() is false for a screen hidden by the program, so look() withdraws the
    // entry.
    look();
}

void SetScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Activation changes no visibility: the target stays and only the active flag passed to it
    // differs.
    if (event->type() == QEvent::ActivationChange) look();
}

}  // namespace veltrix::ui
