/*
 * Runs one project's window from construction to close. The constructor makes the undo manager,
 * store and model, then the views, and connects their signals to slots that re-read the models'
 * state: showContent for the visible page, showAlert for alerts, showSheet for sheets. The first
 * show event does the rest: it applies the restored scene, registers the window with the open
 * projects, takes the requests waiting for this folder and picks a first route. Until then the
 * split view stays hidden, even with a project loaded. Closing goes through closeEvent, which may
 * ask first, and a run still going at destruction takes the store and model along until it ends.
 */
#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"

#include "VeltrixPlatform/UsageReporter.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/CloseQuestion.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/ProjectWindow/SceneRecord.h"
#include "VeltrixUI/ProjectWindow/SheetMapping.h"
#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/ProjectWindow/Views/DetailFactories.h"
#include "VeltrixUI/ProjectWindow/Views/PoseImportPresenter.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectToolBar.h"
#include "VeltrixUI/ProjectWindow/Views/QuickLookWindow.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "VeltrixUI/ProjectWindow/Views/UnsavedBannerStack.h"
#include "VeltrixUI/ProjectWindow/WindowAlert.h"
#include "VeltrixUI/ProjectWindow/WindowRules.h"
#include "VeltrixUI/ProjectWindow/WindowTitle.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Setup/SetupModel.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/WindowWatch.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/AlertBox.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/SheetHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <array>

namespace veltrix::ui {
namespace fs = std::filesystem;

// Held through one pointer so that the whole set can move to WindingDown in a single step and
// outlive the window.
struct ProjectWindow::Parts {
    // Declared so the model goes first, then the store, then the undo it used.
    std::unique_ptr<UndoManager> undo;
    std::unique_ptr<ProjectStore> store;
    std::unique_ptr<ProjectWindowModel> model;
};

namespace {

// The register's view of the window; answers for nothing once the window is gone.
class WindowEntry : public ProjectWindowEntry {
public:
    // The window is held weakly: the register shares this entry and may keep it longer than the
    // window lives, so the methods that need the window test the pointer first.
    WindowEntry(ProjectWindow* window, fs::path folder) : window_(window), folder_(std::move(folder)) {}

    // Answered from the entry's own copy, so the folder can still be read after the window has
    // gone.
    fs::path folder() const override { return folder_; }
    bool showsSheet() const override {
        const SheetHost* host = window_ ? SheetHost::of(window_) : nullptr;
        return host && host->isUp();
    }
    bool isAnyRunActive() const override { return window_ && window_->store().isAnyRunActive(); }
    bool hasUnsavedChanges() const override { return window_ && window_->model().hasUnsavedChanges(); }
    std::vector<std::string> saveProblems() const override {
        return window_ ? window_->model().saveProblems() : std::vector<std::string>{};
    }
    // With no window left there is nothing to save, which counts as success; false would report a
    // failed save.
    bool saveAll() override { return !window_ || window_->model().saveAll(); }
    void stopAllRuns() override {
        if (window_) window_->store().stopAllRuns();
    }
    bool isExporting() const override { return window_ && window_->store().isEngineWorking(EngineWork::exporting); }
    bool isRendering() const override { return window_ && window_->store().isEngineWorking(EngineWork::render); }
    void stopEngineWork() override {
        if (window_) window_->store().stopEngineWork();
    }
    void quitAgreed() override {
        if (window_) window_->agreeToClose();
    }
    // The route is checked against the store first, so one that names a missing item reaches the
    // model as no route.
    void show(const ContentRoute& route) override {
        if (window_) window_->model().setRoute(WindowRules::existing(window_->store(), route));
    }
    void run(const std::string& set) override {
        if (window_) window_->model().run(set);
    }
    void reveal(const std::string& set, const std::optional<std::string>& cell) override {
        if (window_) window_->model().reveal(set, cell);
    }
    void captureSample() override {
        if (window_) window_->model().captureSample();
    }
    // A plain pointer into the window's model, to be fetched when needed and not stored: it
    // dangles once the window is destroyed.
    WindowCommands* commands() override { return window_ ? &window_->model() : nullptr; }
    UndoManager* undoManager() override { return window_ ? &window_->undoManager() : nullptr; }

private:
    QPointer<ProjectWindow> window_;
    fs::path folder_;
};

// Keeps a closed window's store, model and run controllers until the engine
// run they stopped has returned: deleting a run controller waits for it.
class WindingDown : public QObject {
public:
    // Takes the parts out of the caller's pointer, which is null afterwards. The application is
    // the parent, so one still waiting at exit is deleted with it. The run belongs to the store
    // inside these parts, so it lives as long as the connections do.
    WindingDown(std::unique_ptr<ProjectWindow::Parts>& parts, RunController& run)
        : QObject(qApp), parts_(std::move(parts)) {
        connect(&run, &RunController::isRunningChanged, this, &WindingDown::check);
        connect(&run, &RunController::phaseChanged, this, &WindingDown::check);
    }

private:
    // Called from the run controller's own signals, so deletion is put off to the event loop;
    // deleting here would destroy the controller while it is still emitting. A repeated
    // deleteLater for a second signal does no harm.
    void check() {
        const RunController* run = parts_->store->activeRun();
        if (!run || !run->isRunning()) deleteLater();
    }
    std::unique_ptr<ProjectWindow::Parts> parts_;
};

}  // namespace

// Restored state is decoded from setup_, not from the parameter, which has been moved from by
// then; setup_ therefore has to stay declared ahead of restored_. Nothing restored is applied
// here: that waits for firstAppearance.
ProjectWindow::ProjectWindow(const fs::path& folder, Setup setup, QWidget* parent)
    : QMainWindow(parent),
      folder_(folder),
      setup_(std::move(setup)),
      restored_(SceneStorage::decoded(setup_.record)),
      parts_(std::make_unique<Parts>()) {
    setObjectName("projectWindow");
    // An accepted close event deletes the window and an ignored one leaves it, which is what
    // closeEvent decides between.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumHeight(548);
    // Callers may leave these four out and get the shared ones. Later code dereferences the
    // pointers without a test, so they must be filled before build.
    if (!setup_.projects) setup_.projects = &OpenProjects::shared();
    if (!setup_.defaults) setup_.defaults = &UserDefaults::standard();
    if (!setup_.claims) setup_.claims = &SimulatorClaims::shared();
    if (!setup_.recent) setup_.recent = &RecentProjects::shared();
    parts_->undo = std::make_unique<UndoManager>();
    // The store comes before the model, which is built on a reference to it, and both must exist
    // before build hands them to the views.
    parts_->store = std::make_unique<ProjectStore>(folder_, *setup_.claims, setup_.attention);
    parts_->store->makeSetupModel = SetupModel::factory(*parts_->store, *parts_->store);
    parts_->model = std::make_unique<ProjectWindowModel>(*parts_->store);
    parts_->model->setUndoManager(parts_->undo.get());
    // Made now but added to the register in firstAppearance, so a window that was not shown yet is
    // not listed through it.
    entry_ = std::make_shared<WindowEntry>(this, folder_);
    build();
}

// Members are destroyed before the base class deletes its child widgets, so these views are
// deleted by hand here; left to QMainWindow they would outlive the models they refer to.
// SheetHost::of may give null, which delete accepts.
ProjectWindow::~ProjectWindow() {
    // The views go while the models they show still live.
    delete SheetHost::of(this);
    // takeCentralWidget hands ownership to the caller. Deleting the stack takes its three pages
    // with it, the sidebar and detail column included.
    delete takeCentralWidget();
    delete toolbar_;
    delete quickLook_;
    // An idle project's parts go with the window. With a run going, the run is stopped and the
    // parts are handed over, after which parts_ is null and must not be used.
    RunController* run = parts_->store->activeRun();
    if (run && run->isRunning()) {
        parts_->store->stopAllRuns();
        new WindingDown(parts_, *run);
    }
}

ProjectStore& ProjectWindow::store() const { return *parts_->store; }
ProjectWindowModel& ProjectWindow::model() const { return *parts_->model; }
UndoManager& ProjectWindow::undoManager() const { return *parts_->undo; }
// The cast holds because closeEvent stores nothing but AlertBox::open's box here. Null when no
// question is up.
QMessageBox* ProjectWindow::closeQuestion() const { return static_cast<QMessageBox*>(closeQuestion_.data()); }
QMessageBox* ProjectWindow::alert() const { return static_cast<QMessageBox*>(alert_.data()); }

// Runs once, from the constructor, with parts_ and the setup pointers filled. Views come first,
// then the connections, then a first updateTitle and showContent, which need the toolbar, the
// stack and its pages. As the window has not appeared yet, that showContent gives the load error
// or the placeholder.
void ProjectWindow::build() {
    ProjectStore& store = *parts_->store;
    ProjectWindowModel& model = *parts_->model;

    // The model fills six of the seven roles the toolbar asks for and the store the remaining one,
    // so the repeated argument is one object seen through different interfaces.
    toolbar_ = new ProjectToolBar(model, store, model, model, model, model, model, this);
    toolbar_->setObjectName("projectToolbar");
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    // The main window's context menu offers this action; disabled, it can't be used to hide the
    // toolbar.
    toolbar_->toggleViewAction()->setEnabled(false);
    addToolBar(toolbar_);

    stack_ = new QStackedWidget;
    stack_->setObjectName("projectContent");
    loadError_ = new EmptyState("exclamationmark.triangle", "");
    loadError_->setObjectName("cantOpen");
    loadError_->setMinimumWidth(DetailColumn::narrowest);
    // A project that now opens is checked at once, as on opening, not when the window is next activated.
    connect(loadError_->setAction("Try Again"), &QPushButton::clicked, &store, [&store] {
        store.reload();
        if (!store.loadError()) store.refreshEnvironment();
    });
    placeholder_ = new QWidget;
    placeholder_->setObjectName("placeholder");

    columns_ = new QSplitter(Qt::Horizontal);
    columns_->setObjectName("columns");
    // Dragging the handle can't squeeze a column to nothing, so hiding the sidebar stays a matter
    // of the model's visibility and view and model agree.
    columns_->setChildrenCollapsible(false);
    sidebar_ = new SidebarView(model, store, model, model, model, model, model);
    sidebar_->setObjectName("sidebar");
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
    detail_ = new DetailColumn(DetailRoles::of(model, store), model,
                               "ProjectInspector " + QString::fromStdString(folder_.string()));
    detail_->setBanner(UnsavedBannerStack::make(model, store, model, model, model, model, nullptr));
    columns_->addWidget(sidebar_);
    columns_->addWidget(detail_);
    // With factors 0 and 1 a widening window gives the extra width to the detail column, and the
    // sidebar keeps its own.
    columns_->setStretchFactor(0, 0);
    columns_->setStretchFactor(1, 1);
    columns_->setSizes({sidebarIdeal, 10000});
    fitMinimums();

    stack_->addWidget(loadError_);
    stack_->addWidget(placeholder_);
    stack_->addWidget(columns_);
    setCentralWidget(stack_);
    quickLook_ = new QuickLookWindow(model, this);

    FilesEvents& files = filesOf(store).events();
    TemplatesEvents& templates = templatesOf(store).events();
    connect(&files, &FilesEvents::loadErrorChanged, this, &ProjectWindow::showContent);
    // The slots are the outer loop, so for each of these signals showContent is connected, and
    // therefore runs, before checkRoute: the first route is picked before the current one is
    // judged.
    for (auto changed : {&ProjectWindow::showContent, &ProjectWindow::checkRoute}) {
        connect(&files, &FilesEvents::workingChanged, this, changed);
        connect(&templates, &TemplatesEvents::templateEntriesChanged, this, changed);
        connect(&exportsOf(store).events(), &ExportsEvents::exportFoldersChanged, this, changed);
    }
    for (auto changed : {&FilesEvents::workingChanged, &FilesEvents::savedChanged, &FilesEvents::diskChanged})
        connect(&files, changed, this, &ProjectWindow::updateTitle);
    for (auto changed : {&TemplatesEvents::templateEntriesChanged, &TemplatesEvents::templateDiskChanged})
        connect(&templates, changed, this, &ProjectWindow::updateTitle);
    connect(parts_->undo.get(), &UndoManager::changed, this, &ProjectWindow::updateTitle);
    connect(parts_->undo.get(), &UndoManager::changed, this, &ProjectWindow::menusChanged);
    // Template documents and runs come and go: the watch follows them for the title and menus.
    new WindowWatch(
        model, filesOf(store), templatesOf(store), runsOf(store), model, model,
        [this] {
            updateTitle();
            emit menusChanged();
        },
        this);
    connect(&files, &FilesEvents::sheetChanged, this, &ProjectWindow::showSheet);
    new PoseImportPresenter(model, this);

    connect(&model, &ProjectWindowModel::routeChanged, this, &ProjectWindow::updateTitle);
    // Both shows or hides the view and stores the choice in the defaults, so a change made
    // anywhere through the model is kept.
    connect(&model, &ProjectWindowModel::sidebarVisibilityChanged, this, [this] {
        sidebar_->setVisible(parts_->model->sidebarVisibility() == SidebarVisibility::all);
        SceneRecord::storeSidebar(*setup_.defaults, *parts_->model, filesOf(*parts_->store));
    });
    // These three signals and the four message signals below match the seven rows of alertFields.
    // A new alert needs a row there and a signal here, or it waits until something else calls
    // showAlert.
    for (auto changed : {&ProjectWindowModel::interruptedSaveChanged, &ProjectWindowModel::changedFileChanged,
                         &ProjectWindowModel::outsideChangeChanged})
        connect(&model, changed, this, &ProjectWindow::showAlert);
    for (auto changed : {&MessageEvents::saveErrorChanged, &MessageEvents::renameProblemChanged,
                         &MessageEvents::simulatorErrorChanged, &MessageEvents::logSaveErrorChanged})
        connect(&model.messageEvents(), changed, this, &ProjectWindow::showAlert);

    updateTitle();
    showContent();
}

// Chooses the page anew from the present state, so it can be called after any change. A load error
// wins over a loaded project; the columns need both a project and a window that has appeared;
// anything else is blank. A project that loads in the constructor thus starts on the placeholder
// and moves to the columns from firstAppearance.
void ProjectWindow::showContent() {
    const ProjectStore& store = *parts_->store;
    if (const auto& error = store.loadError()) {
        loadError_->setTitle("Can't open " + QString::fromStdString(WindowTitle::folderName(folder_)));
        loadError_->setDescription(QString::fromStdString(*error));
        stack_->setCurrentWidget(loadError_);
    } else if (store.project() && appeared_) {
        // The first load that succeeds picks the first route, also after Try Again.
        if (!hasPickedRoute_) pickFirstRoute();
        stack_->setCurrentWidget(columns_);
    } else {
        // Never the split view before the first route is picked.
        stack_->setCurrentWidget(placeholder_);
    }
    // The toolbar's items are the detail column's.
    toolbar_->setShowsDetail(stack_->currentWidget() == columns_);
}

void ProjectWindow::updateTitle() {
    setWindowTitle(QString::fromStdString(WindowTitle::title(folder_, parts_->model->navigationSubtitle())));
}

// Gives the normal rectangle even while maximized, so that leaving the maximized state after a
// restore has a size to return to. Before Qt has a valid one, the rectangle last placed serves.
// The margins are what the system's frame adds: an inside left of 108 and an outside left of 100
// give 8, and a negative difference counts as 0.
WindowFrame ProjectWindow::frame() const {
    const QRect inside = geometry(), outside = frameGeometry();
    const QRect normal = normalGeometry();
    return {normal.isValid() ? normal : placedNormal_,
            QMargins(std::max(0, inside.left() - outside.left()), std::max(0, inside.top() - outside.top()),
                     std::max(0, outside.right() - inside.right()), std::max(0, outside.bottom() - inside.bottom())),
            isMaximized()};
}

// Encodes the scene in the form the constructor decodes from setup_.record. SceneRecord supplies
// the rest, and the frame is added here because the window alone knows it.
std::string ProjectWindow::record() const {
    SceneStorage stored = SceneRecord::of(*parts_->model, *parts_->model, expanded());
    stored.frame = frame();
    return stored.encoded();
}

// Sets the normal rectangle and remembers it for frame(); the maximized flag is not applied here.
void ProjectWindow::place(const WindowFrame& frame) {
    setGeometry(frame.normal);
    placedNormal_ = frame.normal;
}

std::set<SidebarSection> ProjectWindow::expanded() const { return sidebar_->expanded(); }

void ProjectWindow::setExpanded(const std::set<SidebarSection>& sections) { sidebar_->setExpanded(sections); }

// A window without a route is left alone. Otherwise the fallback is worked out from the lost
// route, so the model can choose in relation to what was shown.
void ProjectWindow::checkRoute() {
    ProjectWindowModel& model = *parts_->model;
    const auto route = model.route();
    // Off an item that is gone: deleted, renamed, undone or reloaded away.
    if (route && !WindowRules::existing(*parts_->store, route)) model.setRoute(model.fallbackRoute(*route));
}

// Lowers the least widths on a narrow screen so that the columns don't force the window wider than
// the screen. Suppose 1000 points are available, the frame takes 16, the sidebar's minimum is 200
// and the handle is 4: 984 is left for the window and 780 for the detail column, or
// DetailColumn::narrowest if that is less. A negative remainder becomes 0.
void ProjectWindow::fitMinimums() {
    const QScreen* on = screen();
    // With no screen to measure, the minimums set before stay.
    if (!on) return;
    // The frame's own width, once the window has one.
    const int width = on->availableGeometry().width() - (frameGeometry().width() - geometry().width());
    const int detail = std::clamp(width - sidebarMinimum - columns_->handleWidth(), 0, DetailColumn::narrowest);
    detail_->setMinimumWidth(detail);
    loadError_->setMinimumWidth(std::clamp(width, 0, DetailColumn::narrowest));
}

// Brings the window back onto the given screens. If restored is given, it is the size the window
// was meant to have: a window restored at 900 but pushed to 1000 by its columns' minimums is put
// back to 900 once those are lowered, then placed. One still at its restored size is not moved at
// all.
void ProjectWindow::fitOnto(const std::vector<QRect>& screens, std::optional<QSize> restored) {
    fitMinimums();
    // The window's own least size follows its columns' now, not at the next turn.
    layout()->activate();
    // A maximized or full-screen window takes its size from the system, so it is neither resized
    // nor moved.
    if (isMaximized() || isFullScreen()) return;
    if (restored) {
        // Placed already; moved only where its columns' least widths made it larger.
        if (size() == *restored) return;
        resize(*restored);
    }
    // placedOn may have no answer, and the window is then left where it is; an unchanged rectangle
    // isn't set again.
    if (const auto placed = frame().placedOn(screens); placed && placed->normal != geometry()) place(*placed);
}

// Show events come again, for instance after hiding, but the set-up below belongs to the first
// one.
void ProjectWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (appeared_) return;
    // Set before firstAppearance, whose showContent would otherwise still choose the placeholder.
    appeared_ = true;
    fitMinimums();
    // The native window exists by the time the window is shown, so its screen changes are followed
    // from here rather than from build.
    if (QWindow* handle = windowHandle()) connect(handle, &QWindow::screenChanged, this, &ProjectWindow::fitMinimums);
    firstAppearance();
}

// The order decides who wins: restored state first, then requests waiting for this folder, and a
// default route last, if there is still none. A requested route therefore replaces a restored one,
// and pickFirstRoute leaves it alone.
void ProjectWindow::firstAppearance() {
    ProjectStore& store = *parts_->store;
    ProjectWindowModel& model = *parts_->model;
    SceneRecord::apply(restored_, model, filesOf(*parts_->store), model);
    SceneRecord::applySidebar(*setup_.defaults, model, filesOf(*parts_->store));
    // Set directly, so the view matches the model whether or not applySidebar announced a change.
    sidebar_->setVisible(model.sidebarVisibility() == SidebarVisibility::all);
    setExpanded(restored_.expanded());

    OpenProjects& projects = *setup_.projects;
    projects.add(entry_);
    setup_.recent->add(folder_);
    if (const auto bundle = store.bundle(); bundle && store.usage)
        store.usage->report(ProductEvent::ownAppWorkflowOpened, *bundle);

    // Requests are looked up by canonical path, so a folder opened under another spelling still
    // finds its own. A route to a missing item comes out empty, and pickFirstRoute then chooses.
    const fs::path canonical = ProjectFolder::canonical(folder_);
    if (const auto route = projects.takeRoute(canonical)) model.setRoute(WindowRules::existing(store, *route));
    if (const auto reveal = projects.takeReveal(canonical)) model.reveal(reveal->set, reveal->cell);
    if (const auto set = projects.takeRun(canonical)) model.run(*set);
    if (projects.takeSampleRun(canonical)) model.captureSample();

    // Without a project the pick is left to showContent, which makes it at the first load that
    // succeeds.
    if (store.project()) pickFirstRoute();
    showContent();
    // What the load found (a repaired save, say) waits for the window to be
    // on the screen, which comes after this event, so the alert is above it.
    QTimer::singleShot(0, this, &ProjectWindow::showAlert);
    // The keyboard starts in a set's grid, so Return opens its selected
    // capture; elsewhere in the list of the project's items.
    if (isKind(model.route(), ContentRoute::Kind::set) && model.path().empty() && model.focusGrid)
        model.focusGrid();
    else if (model.sidebarVisibility() == SidebarVisibility::all)
        sidebar_->list()->setFocus();
    // changeEvent ignores activations before the window has appeared, so one that came earlier is
    // made up for here. An inactive window still has its environment checked.
    if (isActiveWindow())
        model.activated();
    else
        store.refreshEnvironment();
}

// Keeps a route that is already set. Otherwise the development hook goes before the restored
// route; a hook naming a missing item gives an empty candidate, without falling back to the
// restored one, and firstRoute decides from there.
void ProjectWindow::pickFirstRoute() {
    ProjectWindowModel& model = *parts_->model;
    if (!model.route()) {
        const auto hook = DevelopmentHooks::initialSelection();
        const auto restored =
            hook ? WindowRules::existing(*parts_->store, hook) : SceneRecord::restoredRoute(restored_, *parts_->store);
        model.setRoute(model.firstRoute(restored));
        if (const auto cell = DevelopmentHooks::initialCell()) model.showCapture(*cell);
    }
    // Set even when a route was there already, so later calls of showContent don't pick again
    // after the route has been cleared.
    hasPickedRoute_ = true;
}

// The event comes on losing activation too; isActiveWindow tells the two apart.
void ProjectWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Becoming active again: a finished run has been seen, and the environment may have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && appeared_ && isActiveWindow()) parts_->model->activated();
}

// ---- Closing

void ProjectWindow::agreeToClose() {
    closesNow_ = true;
    if (QWidget* question = closeQuestion_) {
        // Disconnected first: closing the box makes it finish, and the handler in closeEvent would
        // take that as an answer.
        question->disconnect(this);
        question->close();
    }
}

// Ends in one of three ways: agreed already, so it closes; nothing to ask, so it closes; or the
// event is ignored and a question opened, whose handler may call close again later.
void ProjectWindow::closeEvent(QCloseEvent* event) {
    if (closesNow_) {
        QMainWindow::closeEvent(event);
        emit closed();
        return;
    }
    // Text still being typed is committed first, so that the unsaved changes and save problems
    // read below include it.
    TypingInProgress::commit();
    // Refused in advance; the branch without a question accepts it again. A second close while the
    // question is up ends at the next line and leaves that question open.
    event->ignore();
    if (closeQuestion_) return;
    const auto question = CloseQuestion::ask(WindowTitle::folderName(folder_), parts_->store->isAnyRunActive(),
                                             parts_->model->hasUnsavedChanges(), parts_->model->saveProblems());
    if (!question) {
        closesNow_ = true;
        event->accept();
        QMainWindow::closeEvent(event);
        emit closed();
        return;
    }
    auto* box = AlertBox::open(this, question->alert(), "closeQuestion");
    // Copied because the question is a local that is gone by the time the box finishes, while the
    // answer is an index into these buttons. No answer counts as stay.
    const std::vector<CloseQuestion::Button> buttons = question->buttons;
    // The window acts once the question has gone.
    connect(box, &QDialog::finished, this, [this, box, buttons] {
        const auto index = AlertBox::answer(box);
        const CloseQuestion::Outcome outcome = index ? buttons[*index].outcome : CloseQuestion::Outcome::stay;
        if (outcome == CloseQuestion::Outcome::stopRunsAndClose) parts_->store->stopAllRuns();
        // The result is kept for the deferred step: a save that fails leaves the window open.
        if (outcome == CloseQuestion::Outcome::saveThenClose) closesAfterQuestion_ = parts_->model->saveAll();
        QTimer::singleShot(0, this, [this, outcome] {
            const bool closes = outcome == CloseQuestion::Outcome::stopRunsAndClose ||
                                outcome == CloseQuestion::Outcome::close ||
                                (outcome == CloseQuestion::Outcome::saveThenClose && closesAfterQuestion_);
            closesAfterQuestion_ = false;
            // Alerts are held back while the question is up, so those that waited, or that the
            // save just raised, get their turn here.
            showAlert();
            if (!closes) return;
            // Makes the closeEvent that close() brings take its first branch instead of asking
            // again.
            closesNow_ = true;
            close();
        });
    });
    closeQuestion_ = box;
}

// ---- Alerts

namespace {
// The window's alert fields, in the order they show when several wait.
struct AlertField {
    // Tells which field the open alert belongs to and, with "Alert" added, names the box:
    // saveError gives saveErrorAlert.
    const char* id;
    // A field waits as long as it holds a value; writing an empty one marks it as dealt with.
    const std::optional<std::string>& (ProjectWindowModel::*read)() const;
    void (ProjectWindowModel::*write)(std::optional<std::string>);
    AlertContent (*alert)(const std::string&);
    // What the second button does, once the alert has gone.
    bool (ProjectWindowModel::*act)() = nullptr;
    // The files and the system's words, behind the alert's Show Details….
    const std::string& (ProjectWindowModel::*details)() const = nullptr;
};
// Row order is priority: with saveError and renameProblem both set, saveError shows first. Rows
// with details but no action need the nullptr between, since details is the last member.
constexpr std::array<AlertField, 7> alertFields{{
    {"interruptedSave", &ProjectWindowModel::interruptedSave, &ProjectWindowModel::setInterruptedSave,
     &WindowAlert::interruptedSave, nullptr, &ProjectWindowModel::interruptedSaveDetails},
    {"outsideChange", &ProjectWindowModel::outsideChange, &ProjectWindowModel::setOutsideChange,
     &WindowAlert::outsideChange},
    {"saveError", &ProjectWindowModel::saveError, &ProjectWindowModel::setSaveError, &WindowAlert::saveError, nullptr,
     &ProjectWindowModel::saveErrorDetails},
    {"changedFile", &ProjectWindowModel::changedFile, &ProjectWindowModel::setChangedFile, &WindowAlert::changedFile,
     &ProjectWindowModel::saveAnyway},
    {"renameProblem", &ProjectWindowModel::renameProblem, &ProjectWindowModel::setRenameProblem,
     &WindowAlert::renameProblem},
    {"simulatorError", &ProjectWindowModel::simulatorError, &ProjectWindowModel::setSimulatorError,
     &WindowAlert::simulatorError},
    {"logSaveError", &ProjectWindowModel::logSaveError, &ProjectWindowModel::setLogSaveError,
     &WindowAlert::logSaveError},
}};
}  // namespace

// Shows at most one alert and may be called at any change. An open alert stays while its field has
// a value, even if an earlier row starts waiting or the text changes. If the field has been
// cleared, the box is closed and the first waiting row takes its place.
void ProjectWindow::showAlert() {
    ProjectWindowModel& model = *parts_->model;
    if (alert_) {
        const auto shown = std::find_if(alertFields.begin(), alertFields.end(),
                                        [this](const AlertField& field) { return field.id == alertFor_; });
        if (shown != alertFields.end() && (model.*shown->read)()) return;
        // The field was cleared elsewhere: its alert goes with it.
        QWidget* gone = alert_;
        alert_ = nullptr;
        // Without this the closing box would run its finished handler, which clears the field and
        // may start another alert.
        gone->disconnect(this);
        gone->close();
    }
    // The closing question goes first; its handler calls this method again once it is answered.
    if (closeQuestion_) return;
    const auto next = std::find_if(alertFields.begin(), alertFields.end(),
                                   [&model](const AlertField& field) { return (model.*field.read)().has_value(); });
    if (next == alertFields.end()) return;
    const QString details = next->details ? QString::fromStdString((model.*next->details)()) : QString();
    auto* box = AlertBox::open(this, next->alert(*(model.*next->read)()), QString(next->id) + "Alert", details);
    const AlertField field = *next;
    connect(box, &QDialog::finished, this, [this, box, field] {
        // Answers count from 0, so 1 is the second button. It is read first, while the box is
        // still there to ask.
        const bool acts = field.act && AlertBox::answer(box) == std::optional<std::size_t>(1);
        // Cleared before the field is written: if that write leads back into showAlert, it would
        // otherwise find an alert with an empty field and close this box a second time.
        alert_ = nullptr;
        (parts_->model.get()->*field.write)(std::nullopt);
        // Runs after the field is emptied, so a new message that the action puts there isn't
        // wiped.
        if (acts) (parts_->model.get()->*field.act)();
        // The next field that waits, if any, once this box has gone.
        QTimer::singleShot(0, this, &ProjectWindow::showAlert);
    });
    alert_ = box;
    alertFor_ = next->id;
}

// ---- Sheets

namespace {
// The setup checklist's model, when the request is one.
SetupModel* setupModelOf(const std::optional<ProjectSheet>& request) {
    // Null for no request and for any other kind of sheet. The pointer is borrowed from the
    // request, which holds the model.
    const auto* setup = request ? std::get_if<ProjectSheet::Setup>(&request->sheet) : nullptr;
    return setup ? setup->model.get() : nullptr;
}
}  // namespace

// Brings the sheet in line with the model's request, and runs both when the request changes and
// when a checklist reports anew. A sheet stays up if identity, setup model and chosen view are all
// the same; a report that changes just the view replaces the sheet under the same request.
void ProjectWindow::showSheet() {
    ProjectWindowModel& model = *parts_->model;
    SheetHost* host = SheetHost::of(this);
    if (!host) host = new SheetHost(this);
    const auto& request = model.sheet();
    SetupModel* setup = setupModelOf(request);
    // While Xcode is not ready the checklist's place goes to the guide.
    const SheetChoice choice =
        request
            ? SheetMapping::choose(*request, {parts_->store->bundle().has_value(), model.exportContext().has_value(),
                                              setup ? &setup->report() : nullptr})
            : SheetChoice{};
    if (sheet_ && request && request->id() == sheetID_ && setup == sheetSetup_ && choice.view == sheetView_) return;
    if (sheet_) {
        // Gone, or replaced by a request of another identity or another view.
        sheet_ = nullptr;
        // sheet_ is already null here, so a sheetClosed brought on by this dismissal returns at
        // once and doesn't drop the new request.
        host->dismiss();
    }
    // A checklist that is no longer shown must not bring this method back through its reports.
    if (sheetSetup_ && sheetSetup_ != setup) disconnect(sheetSetup_, nullptr, this, nullptr);
    sheetSetup_ = setup;
    if (!request) return;
    // This method runs repeatedly for one checklist; the unique connection keeps a report from
    // calling it several times.
    if (setup) connect(setup, &SetupModel::reportChanged, this, &ProjectWindow::showSheet, Qt::UniqueConnection);
    // The sheet's close callback can be called after the host has gone, and then does nothing.
    QPointer<SheetHost> guard(host);
    QWidget* sheet = DetailFactories::shared().sheet(DetailRoles::of(model, *parts_->store), *request, choice, [guard] {
        if (guard) guard->dismiss();
    });
    // An own copy, because sheetClosed compares it with whatever request the model holds by then.
    sheetID_ = std::string(request->id());
    sheetView_ = choice.view;
    // A refused sheet still belongs to this method, so it is deleted. sheet_ stays null, and the
    // next call tries again.
    if (!host->present(sheet)) {
        delete sheet;
        return;
    }
    sheet_ = sheet;
    connect(host, &SheetHost::sheetChanged, this, &ProjectWindow::sheetClosed, Qt::UniqueConnection);
}

// Hears of each change in the host but acts just when the sheet this window put up is no longer
// there. While a sheet is being presented or replaced, sheet_ is null and nothing happens.
void ProjectWindow::sheetClosed() {
    const SheetHost* host = SheetHost::of(this);
    if (!sheet_ || (host && host->sheet() == sheet_)) return;
    // Closed from the sheet or by Escape: the request goes with it.
    sheet_ = nullptr;
    const auto& request = parts_->model->sheet();
    // A request of another identity has already taken over and must not be cleared along with the
    // old sheet.
    if (!request || request->id() != sheetID_) return;
    // A checklist closed from outside ends as its Close would.
    if (SetupModel* setup = setupModelOf(request); setup && !setup->isOver()) {
        setup->finish();
        return;
    }
    // Reached for other sheets and for a checklist that is already over. With sheet_ null, a
    // showSheet that follows finds nothing to dismiss.
    parts_->model->setSheet(std::nullopt);
}

}  // namespace veltrix::ui
