#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"

#include "VeltrixPlatform/UsageReporter.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/CloseQuestion.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/ProjectWindow/SceneRecord.h"
#include "VeltrixUI/ProjectWindow/SheetMapping.h"
#include "VeltrixUI/ProjectWindow/Views/DetailColumn.h"
#include "VeltrixUI/ProjectWindow/Views/DetailFactories.h"
#include "VeltrixUI/ProjectWindow/Views/ProjectToolBar.h"
#include "VeltrixUI/ProjectWindow/Views/QuickLookWindow.h"
#include "VeltrixUI/ProjectWindow/Views/SidebarView.h"
#include "VeltrixUI/ProjectWindow/Views/UnsavedBannerStack.h"
#include "VeltrixUI/ProjectWindow/WindowAlert.h"
#include "VeltrixUI/ProjectWindow/WindowRules.h"
#include "VeltrixUI/ProjectWindow/WindowTitle.h"
#include "VeltrixUI/ProjectWindow/WindowWatch.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/BannerStack.h"
#include "VeltrixUI/Support/Views/EmptyState.h"
#include "VeltrixUI/Support/Views/SheetHost.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <array>

namespace veltrix::ui {
namespace fs = std::filesystem;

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
    WindowEntry(ProjectWindow* window, fs::path folder) : window_(window), folder_(std::move(folder)) {}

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
    bool saveAll() override { return !window_ || window_->model().saveAll(); }
    void stopAllRuns() override {
        if (window_) window_->store().stopAllRuns();
    }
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
    WindingDown(std::unique_ptr<ProjectWindow::Parts>& parts, RunController& run)
        : QObject(qApp), parts_(std::move(parts)) {
        connect(&run, &RunController::isRunningChanged, this, &WindingDown::check);
        connect(&run, &RunController::phaseChanged, this, &WindingDown::check);
    }

private:
    void check() {
        const RunController* run = parts_->store->activeRun();
        if (!run || !run->isRunning()) deleteLater();
    }
    std::unique_ptr<ProjectWindow::Parts> parts_;
};

QMessageBox::ButtonRole roleOf(const CloseQuestion::Button& button) {
    switch (button.outcome) {
    case CloseQuestion::Outcome::saveThenClose: return QMessageBox::AcceptRole;
    case CloseQuestion::Outcome::stay: return QMessageBox::RejectRole;
    default: return QMessageBox::DestructiveRole;
    }
}

QMessageBox* windowModalBox(QWidget* window, const QString& title, const QString& text) {
    auto* box = new QMessageBox(window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title.isEmpty() ? text : title);
    if (!title.isEmpty()) box->setInformativeText(text);
    return box;
}

}  // namespace

ProjectWindow::ProjectWindow(const fs::path& folder, Setup setup, QWidget* parent)
    : QMainWindow(parent),
      folder_(folder),
      setup_(std::move(setup)),
      restored_(SceneStorage::decoded(setup_.record)),
      parts_(std::make_unique<Parts>()) {
    setObjectName("projectWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumHeight(548);
    if (!setup_.projects) setup_.projects = &OpenProjects::shared();
    if (!setup_.defaults) setup_.defaults = &UserDefaults::standard();
    if (!setup_.claims) setup_.claims = &SimulatorClaims::shared();
    if (!setup_.recent) setup_.recent = &RecentProjects::shared();
    parts_->undo = std::make_unique<UndoManager>();
    parts_->store = std::make_unique<ProjectStore>(folder_, *setup_.claims, setup_.attention);
    parts_->model = std::make_unique<ProjectWindowModel>(*parts_->store);
    parts_->model->setUndoManager(parts_->undo.get());
    entry_ = std::make_shared<WindowEntry>(this, folder_);
    build();
}

ProjectWindow::~ProjectWindow() {
    // The views go while the models they show still live.
    delete SheetHost::of(this);
    delete takeCentralWidget();
    delete toolbar_;
    delete quickLook_;
    RunController* run = parts_->store->activeRun();
    if (run && run->isRunning()) {
        parts_->store->stopAllRuns();
        new WindingDown(parts_, *run);
    }
}

ProjectStore& ProjectWindow::store() const { return *parts_->store; }
ProjectWindowModel& ProjectWindow::model() const { return *parts_->model; }
UndoManager& ProjectWindow::undoManager() const { return *parts_->undo; }
QMessageBox* ProjectWindow::closeQuestion() const { return static_cast<QMessageBox*>(closeQuestion_.data()); }
QMessageBox* ProjectWindow::alert() const { return static_cast<QMessageBox*>(alert_.data()); }

void ProjectWindow::build() {
    ProjectStore& store = *parts_->store;
    ProjectWindowModel& model = *parts_->model;

    toolbar_ = new ProjectToolBar(model, this);
    toolbar_->setObjectName("projectToolbar");
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->toggleViewAction()->setEnabled(false);
    addToolBar(toolbar_);

    stack_ = new QStackedWidget;
    stack_->setObjectName("projectContent");
    loadError_ = new EmptyState("exclamationmark.triangle", "");
    loadError_->setObjectName("cantOpen");
    loadError_->setMinimumWidth(DetailColumn::narrowest);
    connect(loadError_->setAction("Try Again"), &QPushButton::clicked, &store, &ProjectStore::reload);
    placeholder_ = new QWidget;
    placeholder_->setObjectName("placeholder");

    columns_ = new QSplitter(Qt::Horizontal);
    columns_->setObjectName("columns");
    columns_->setChildrenCollapsible(false);
    sidebar_ = new SidebarView(model);
    sidebar_->setObjectName("sidebar");
    sidebar_->setMinimumWidth(sidebarMinimum);
    sidebar_->setMaximumWidth(sidebarMaximum);
    connect(sidebar_, &SidebarView::expandedChanged, this, &ProjectWindow::expandedChanged);
    detail_ = new DetailColumn(model, "ProjectInspector " + QString::fromStdString(folder_.string()));
    detail_->setBanner(UnsavedBannerStack::make(model, nullptr));
    columns_->addWidget(sidebar_);
    columns_->addWidget(detail_);
    columns_->setStretchFactor(0, 0);
    columns_->setStretchFactor(1, 1);
    columns_->setSizes({sidebarIdeal, 10000});

    stack_->addWidget(loadError_);
    stack_->addWidget(placeholder_);
    stack_->addWidget(columns_);
    setCentralWidget(stack_);
    quickLook_ = new QuickLookWindow(model, this);

    connect(&store, &ProjectStore::loadErrorChanged, this, &ProjectWindow::showContent);
    for (auto changed : {&ProjectStore::workingChanged, &ProjectStore::templateEntriesChanged,
                         &ProjectStore::exportFoldersChanged}) {
        connect(&store, changed, this, &ProjectWindow::showContent);
        connect(&store, changed, this, &ProjectWindow::checkRoute);
    }
    for (auto changed : {&ProjectStore::workingChanged, &ProjectStore::savedChanged, &ProjectStore::diskChanged,
                         &ProjectStore::templateEntriesChanged, &ProjectStore::templateDiskChanged})
        connect(&store, changed, this, &ProjectWindow::updateTitle);
    connect(parts_->undo.get(), &UndoManager::changed, this, &ProjectWindow::updateTitle);
    connect(parts_->undo.get(), &UndoManager::changed, this, &ProjectWindow::menusChanged);
    // Template documents and runs come and go: the watch follows them for the title and menus.
    new WindowWatch(model, [this] {
        updateTitle();
        emit menusChanged();
    }, this);
    connect(&store, &ProjectStore::sheetChanged, this, &ProjectWindow::showSheet);

    connect(&model, &ProjectWindowModel::routeChanged, this, &ProjectWindow::updateTitle);
    connect(&model, &ProjectWindowModel::sidebarVisibilityChanged, this, [this] {
        sidebar_->setVisible(parts_->model->sidebarVisibility() == SidebarVisibility::all);
        SceneRecord::storeSidebar(*setup_.defaults, *parts_->model);
    });
    for (auto changed : {&ProjectWindowModel::saveErrorChanged, &ProjectWindowModel::renameProblemChanged,
                         &ProjectWindowModel::simulatorErrorChanged, &ProjectWindowModel::logSaveErrorChanged})
        connect(&model, changed, this, &ProjectWindow::showAlert);

    updateTitle();
    showContent();
}

void ProjectWindow::showContent() {
    const ProjectStore& store = *parts_->store;
    if (const auto& error = store.loadError()) {
        loadError_->setTitle("Can't open " + QString::fromStdString(WindowTitle::folderName(folder_)));
        loadError_->setDescription(QString::fromStdString(*error));
        stack_->setCurrentWidget(loadError_);
    } else if (store.project() && hasPickedRoute_) {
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

std::string ProjectWindow::record() const { return SceneRecord::of(*parts_->model, expanded()).encoded(); }

std::set<SidebarSection> ProjectWindow::expanded() const { return sidebar_->expanded(); }

void ProjectWindow::setExpanded(const std::set<SidebarSection>& sections) { sidebar_->setExpanded(sections); }

void ProjectWindow::checkRoute() {
    ProjectWindowModel& model = *parts_->model;
    const auto route = model.route();
    // Off an item that is gone: deleted, renamed, undone or reloaded away.
    if (route && !WindowRules::existing(*parts_->store, route)) model.setRoute(model.fallbackRoute(*route));
}

void ProjectWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (appeared_) return;
    appeared_ = true;
    firstAppearance();
}

void ProjectWindow::firstAppearance() {
    ProjectStore& store = *parts_->store;
    ProjectWindowModel& model = *parts_->model;
    SceneRecord::apply(restored_, model);
    SceneRecord::applySidebar(*setup_.defaults, model);
    sidebar_->setVisible(model.sidebarVisibility() == SidebarVisibility::all);
    setExpanded(restored_.expanded());

    OpenProjects& projects = *setup_.projects;
    projects.add(entry_);
    setup_.recent->add(folder_);
    if (const auto bundle = store.bundle(); bundle && store.usage)
        store.usage->report(ProductEvent::ownAppWorkflowOpened, *bundle);

    const fs::path canonical = ProjectFolder::canonical(folder_);
    if (const auto route = projects.takeRoute(canonical)) model.setRoute(WindowRules::existing(store, *route));
    if (const auto reveal = projects.takeReveal(canonical)) model.reveal(reveal->set, reveal->cell);
    if (const auto set = projects.takeRun(canonical)) model.run(*set);
    if (projects.takeSampleRun(canonical)) model.captureSample();

    if (!model.route()) {
        const auto hook = DevelopmentHooks::initialSelection();
        const auto restored = hook ? WindowRules::existing(store, hook) : SceneRecord::restoredRoute(restored_, model);
        model.setRoute(model.firstRoute(restored));
    }
    hasPickedRoute_ = true;
    showContent();
    // The keyboard starts in the list of the project's items.
    if (model.sidebarVisibility() == SidebarVisibility::all) sidebar_->list()->setFocus();
    if (isActiveWindow())
        model.activated();
    else
        store.refreshEnvironment();
}

void ProjectWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Becoming active again: a finished run has been seen, and the environment may have changed meanwhile.
    if (event->type() == QEvent::ActivationChange && appeared_ && isActiveWindow()) parts_->model->activated();
}

// ---- Closing

void ProjectWindow::closeEvent(QCloseEvent* event) {
    if (closesNow_) {
        QMainWindow::closeEvent(event);
        emit closed();
        return;
    }
    TypingInProgress::commit();
    event->ignore();
    if (closeQuestion_) return;
    const auto question =
        CloseQuestion::ask(WindowTitle::folderName(folder_), parts_->store->isAnyRunActive(),
                           parts_->model->hasUnsavedChanges(), parts_->model->saveProblems());
    if (!question) {
        closesNow_ = true;
        event->accept();
        QMainWindow::closeEvent(event);
        emit closed();
        return;
    }
    auto* box = windowModalBox(this, "", QString::fromStdString(question->question));
    box->setObjectName("closeQuestion");
    box->setIcon(QMessageBox::Question);
    auto outcome = std::make_shared<CloseQuestion::Outcome>(CloseQuestion::Outcome::stay);
    for (const CloseQuestion::Button& button : question->buttons) {
        QPushButton* added = box->addButton(QString::fromStdString(button.title), roleOf(button));
        if (button.isDefault) box->setDefaultButton(added);
        if (button.outcome == CloseQuestion::Outcome::stay) box->setEscapeButton(added);
        connect(added, &QPushButton::clicked, this, [this, outcome, button] {
            *outcome = button.outcome;
            if (button.outcome == CloseQuestion::Outcome::stopRunsAndClose) parts_->store->stopAllRuns();
            if (button.outcome == CloseQuestion::Outcome::saveThenClose) closesAfterQuestion_ = parts_->model->saveAll();
        });
    }
    // The window acts once the question has gone.
    connect(box, &QDialog::finished, this, [this, outcome] {
        const bool closes = *outcome == CloseQuestion::Outcome::stopRunsAndClose ||
                            *outcome == CloseQuestion::Outcome::close ||
                            (*outcome == CloseQuestion::Outcome::saveThenClose && closesAfterQuestion_);
        closesAfterQuestion_ = false;
        showAlert();
        if (!closes) return;
        closesNow_ = true;
        close();
    }, Qt::QueuedConnection);
    closeQuestion_ = box;
    box->open();
}

// ---- Alerts

namespace {
// The window's alert fields, in the order they show when several wait.
struct AlertField {
    const char* id;
    const std::optional<std::string>& (ProjectWindowModel::*read)() const;
    void (ProjectWindowModel::*write)(std::optional<std::string>);
    WindowAlert (*alert)(const std::string&);
};
constexpr std::array<AlertField, 4> alertFields{{
    {"saveError", &ProjectWindowModel::saveError, &ProjectWindowModel::setSaveError, &WindowAlert::saveError},
    {"renameProblem", &ProjectWindowModel::renameProblem, &ProjectWindowModel::setRenameProblem,
     &WindowAlert::renameProblem},
    {"simulatorError", &ProjectWindowModel::simulatorError, &ProjectWindowModel::setSimulatorError,
     &WindowAlert::simulatorError},
    {"logSaveError", &ProjectWindowModel::logSaveError, &ProjectWindowModel::setLogSaveError,
     &WindowAlert::logSaveError},
}};
}  // namespace

void ProjectWindow::showAlert() {
    ProjectWindowModel& model = *parts_->model;
    if (alert_) {
        const auto shown = std::find_if(alertFields.begin(), alertFields.end(),
                                        [this](const AlertField& field) { return field.id == alertFor_; });
        if (shown != alertFields.end() && (model.*shown->read)()) return;
        // The field was cleared elsewhere: its alert goes with it.
        QWidget* gone = alert_;
        alert_ = nullptr;
        gone->disconnect(this);
        gone->close();
    }
    if (closeQuestion_) return;
    const auto next = std::find_if(alertFields.begin(), alertFields.end(),
                                   [&model](const AlertField& field) { return (model.*field.read)().has_value(); });
    if (next == alertFields.end()) return;
    const WindowAlert shown = next->alert(*(model.*next->read)());
    auto* box = windowModalBox(this, QString::fromStdString(shown.title), QString::fromStdString(shown.message));
    box->setObjectName(QString(next->id) + "Alert");
    for (const std::string& title : shown.buttons) box->setEscapeButton(box->addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    const AlertField field = *next;
    connect(box, &QDialog::finished, this, [this, field] {
        alert_ = nullptr;
        (parts_->model.get()->*field.write)(std::nullopt);
        // The next field that waits, if any, once this box has gone.
        QTimer::singleShot(0, this, &ProjectWindow::showAlert);
    });
    alert_ = box;
    alertFor_ = next->id;
    box->open();
}

// ---- Sheets

void ProjectWindow::showSheet() {
    ProjectWindowModel& model = *parts_->model;
    SheetHost* host = SheetHost::of(this);
    if (!host) host = new SheetHost(this);
    const auto& request = model.sheet();
    if (sheet_ && request && request->id() == sheetID_) return;
    if (sheet_) {
        // Gone, or replaced by a request of another identity.
        sheet_ = nullptr;
        host->dismiss();
    }
    if (!request) return;
    const SheetChoice choice =
        SheetMapping::choose(*request, {parts_->store->bundle().has_value(), model.exportContext().has_value(), nullptr});
    QPointer<SheetHost> guard(host);
    QWidget* sheet = DetailFactories::shared().sheet(model, *request, choice, [guard] {
        if (guard) guard->dismiss();
    });
    sheetID_ = std::string(request->id());
    if (!host->present(sheet)) {
        delete sheet;
        return;
    }
    sheet_ = sheet;
    connect(host, &SheetHost::sheetChanged, this, &ProjectWindow::sheetClosed, Qt::UniqueConnection);
}

void ProjectWindow::sheetClosed() {
    const SheetHost* host = SheetHost::of(this);
    if (!sheet_ || (host && host->sheet() == sheet_)) return;
    // Closed from the sheet or by Escape: the request goes with it.
    sheet_ = nullptr;
    const auto& request = parts_->model->sheet();
    if (request && request->id() == sheetID_) parts_->model->setSheet(std::nullopt);
}

}  // namespace veltrix::ui
