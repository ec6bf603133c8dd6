/*
 * Makes, finds and forgets the application's windows. Project windows are held in a map keyed by
 * canonical folder, so the lookups, make() and forget() must all use that form of the path. A new
 * project window is built in make(), whether it comes from open() or takes over from a new-project
 * window, and its closed signal leads to forget(). The other windows delete themselves on closing
 * or are tracked by QPointers that turn null. The windowsChanged signal tells listeners such as
 * the menus to read the registry again. At launch, restore() must run before the folders are
 * opened, since make() uses up what it stored.
 */
#include "VeltrixUI/Shell/Views/WindowRegistry.h"

#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/Settings/Views/SettingsWindow.h"
#include "VeltrixUI/Setup/Views/CaptureSetupGuide.h"
#include "VeltrixUI/Support/DevelopmentHooks.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/Support/Views/WheelGuard.h"
#include "VeltrixUI/Welcome/Views/NewProjectWindow.h"
#include "VeltrixUI/Welcome/Views/StartView.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>

namespace veltrix::ui {
namespace fs = std::filesystem;

// The window belongs to Qt and may go first, which leaves the pointer null; that is why the loops
// over projectWindows_ test it.
struct WindowRegistry::Project {
    QPointer<ProjectWindow> window;
    std::shared_ptr<ProjectWindowEntry> entry;
};

WindowRegistry::WindowRegistry(UserDefaults& defaults, OpenProjects& projects, Hooks hooks, QObject* parent)
    : QObject(parent), defaults_(defaults), projects_(projects), hooks_(std::move(hooks)) {
    // Every window's value fields take the wheel only while they hold the keyboard.
    WheelGuard::install();
}

WindowRegistry::~WindowRegistry() {
    // The pointers are copied out first, so a closed signal that reaches forget() during a delete
    // can't erase from the map being walked.
    std::vector<QPointer<ProjectWindow>> windows;
    for (auto& [folder, project] : projectWindows_) windows.push_back(project->window);
    for (const auto& window : windows) delete window.data();
    // The list is emptied before the loop for the same reason: the destroyed handler of each of
    // these windows erases from newProjects_.
    for (const auto& window : std::exchange(newProjects_, {})) delete window.data();
    delete welcome_.data();
    delete captureSetup_.data();
    delete settings_.data();
}

void WindowRegistry::place(QWidget* window, QSize size) const {
    if (hooks_.placement) {
        // Width and height are limited separately: 1480 by 940 in an area of 1280 by 1000 becomes
        // 1280 by 940.
        size = size.boundedTo(hooks_.placement->size());
        window->resize(size);
        window->move(hooks_.placement->topLeft());
        return;
    }
    window->resize(size);
}

std::vector<QRect> WindowRegistry::screenAreas() const {
    if (hooks_.placement) return {*hooks_.placement};
    if (hooks_.screens) return hooks_.screens();
    std::vector<QRect> areas;
    for (const ScreenInfo& screen : DevelopmentHooks::currentScreens()) areas.push_back(screen.visible);
    return areas;
}

// Two spellings of one folder give the same canonical path, so the second open brings the first
// window forward and makes no other.
void WindowRegistry::open(const fs::path& folder) {
    const fs::path canonical = ProjectFolder::canonical(folder);
    if (QMainWindow* existing = projectWindow(canonical)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return;
    }
    make(canonical, std::nullopt);
}

ProjectWindow* WindowRegistry::make(const fs::path& canonical, std::optional<QRect> geometry) {
    ProjectWindow::Setup setup;
    setup.projects = &projects_;
    setup.defaults = &defaults_;
    setup.attention = hooks_.attention ? hooks_.attention() : &RunAttention::shared();
    if (hooks_.claims) setup.claims = hooks_.claims();
    // Erasing gives 1 only the first time, so a saved record is used once. A folder closed and
    // opened again in the same session starts without it.
    if (restorable_.erase(canonical) > 0) {
        const auto found = restored_.find(canonical.string());
        if (found != restored_.end()) setup.record = found->second;
    }
    auto* window = new ProjectWindow(canonical, std::move(setup));
    if (hooks_.decorate) hooks_.decorate(window);
    bool maximized = false;
    std::optional<QSize> restoredSize;
    // Only a window restored at launch has a frame back, put onto a screen there still is.
    const auto& restored = window->restoredFrame();
    // The place comes from the first source there is: the geometry handed over, then the restored
    // frame if it fits a present screen, then the usual size.
    if (geometry) {
        window->setGeometry(*geometry);
    } else if (const auto frame = restored ? restored->placedOn(screenAreas()) : std::nullopt) {
        window->place(*frame);
        maximized = frame->maximized;
        restoredSize = frame->normal.size();
    } else {
        QSize size(1480, 940);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            size = size.boundedTo(screen->availableGeometry().size());
        place(window, size);
    }
    auto project = std::make_unique<Project>();
    project->window = window;
    project->entry = window->entry();
    connect(window, &ProjectWindow::closed, this, [this, canonical] { forget(canonical); });
    // Registered before it is shown, so entryOf() already finds the window when its activation
    // makes the menus read their state.
    projectWindows_.emplace(canonical, std::move(project));
    if (maximized) {
        window->showMaximized();
    } else {
        window->show();
        // A placeholder's place is kept: it was put on a screen already.
        if (!geometry) window->fitOnto(screenAreas(), restoredSize);
    }
    window->raise();
    window->activateWindow();
    if (welcome_) welcome_->close();
    emit windowsChanged();
    return window;
}

// Also drops the registry's share of the entry; others who hold the shared pointer keep it alive.
void WindowRegistry::forget(const fs::path& folder) {
    projectWindows_.erase(folder);
    emit windowsChanged();
}

void WindowRegistry::openNewProjectWindow() {
    NewProjectWindow::Setup setup;
    setup.projects = &projects_;
    setup.discovery = hooks_.discovery;
    setup.documents = hooks_.documents;
    setup.defaults = &defaults_;
    auto* window = new NewProjectWindow(std::move(setup));
    if (hooks_.decorate) hooks_.decorate(window);
    QSize size(1480, 940);
    if (QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableGeometry().size());
    place(window, size);
    newProjects_.emplace_back(window);
    connect(window, &NewProjectWindow::started, this, [this] {
        if (welcome_) welcome_->close();
    });
    connect(window, &NewProjectWindow::created, this,
            [this, window](const fs::path& folder) { handOver(window, folder); });
    // By the time destroyed is emitted the QPointer to the window is already null, so the null
    // entries are the ones to remove.
    connect(window, &QObject::destroyed, this, [this] {
        std::erase_if(newProjects_, [](const QPointer<NewProjectWindow>& kept) { return kept.isNull(); });
        emit windowsChanged();
    });
    window->show();
    window->raise();
    window->activateWindow();
    emit windowsChanged();
}

std::vector<NewProjectWindow*> WindowRegistry::newProjectWindows() const {
    std::vector<NewProjectWindow*> windows;
    for (const auto& window : newProjects_)
        if (window) windows.push_back(window);
    return windows;
}

// The old window's geometry is read before it closes, so the project appears in the same place. If
// the folder already has a window, that one comes forward and keeps its own place.
void WindowRegistry::handOver(NewProjectWindow* from, const fs::path& folder) {
    const fs::path canonical = ProjectFolder::canonical(folder);
    if (QMainWindow* existing = projectWindow(canonical)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
    } else {
        make(canonical, from->geometry());
    }
    from->close();
}

void WindowRegistry::openScene(const std::string& id) {
    if (id == "project") {
        openNewProjectWindow();
        return;
    }
    // Points at the member that tracks the scene's window, so one path below serves both. An
    // unknown id opens nothing.
    QPointer<QMainWindow>* slot = id == "welcome" ? &welcome_ : id == "capture-setup" ? &captureSetup_ : nullptr;
    if (!slot) return;
    // A closed window is already on its way out (it deletes itself): a new one takes its place.
    if (*slot && (*slot)->isHidden()) *slot = nullptr;
    if (!*slot) {
        auto* window = new QMainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        const bool isWelcome = id == "welcome";
        window->setObjectName(isWelcome ? "welcomeWindow" : "captureSetupWindow");
        window->setWindowTitle(isWelcome ? "Welcome to Veltrix" : "Set Up Capture");
        // As large as their content under the menu bar, and no other size.
        if (isWelcome)
            window->setCentralWidget(new StartView(projects_));
        else
            window->setCentralWidget(new CaptureSetupGuide(nullptr, &projects_));
        // The layout then holds the window at its size hint, so the user can't resize it.
        window->layout()->setSizeConstraint(QLayout::SetFixedSize);
        if (hooks_.decorate) hooks_.decorate(window);
        place(window, window->sizeHint());
        *slot = window;
        connect(window, &QObject::destroyed, this, &WindowRegistry::windowsChanged);
    }
    (*slot)->show();
    (*slot)->raise();
    (*slot)->activateWindow();
    emit windowsChanged();
}

void WindowRegistry::openSettings() {
    // The pointer turns null once the closed window has deleted itself, and the next call makes a
    // new one.
    if (!settings_) {
        settings_ = new SettingsWindow(defaults_, hooks_.usageSuite, hooks_.updatesPane);
        settings_->setObjectName("settingsWindow");
        settings_->setAttribute(Qt::WA_DeleteOnClose);
        if (hooks_.placement) settings_->move(hooks_.placement->topLeft() + QPoint(40, 40));
    }
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

// The cast holds because openSettings() is the only place that sets settings_, always to a
// SettingsWindow.
SettingsWindow* WindowRegistry::settings() const { return static_cast<SettingsWindow*>(settings_.data()); }

// The null test matters: with no active window and no welcome window, both pointers are null and
// would compare equal.
bool WindowRegistry::isWelcome(const QWidget* window) const { return window && window == welcome_.data(); }

std::vector<QMainWindow*> WindowRegistry::projectWindows() const {
    std::vector<QMainWindow*> windows;
    for (const auto& [folder, project] : projectWindows_)
        if (project->window) windows.push_back(project->window);
    return windows;
}

QMainWindow* WindowRegistry::projectWindow(const fs::path& folder) const {
    const auto found = projectWindows_.find(ProjectFolder::canonical(folder));
    return found == projectWindows_.end() ? nullptr : found->second->window.data();
}

// Null for windows that are not project windows, such as Settings or welcome, which leaves them
// without commands or undo.
std::shared_ptr<ProjectWindowEntry> WindowRegistry::entryOf(const QWidget* window) const {
    for (const auto& [folder, project] : projectWindows_)
        if (project->window == window) return project->entry;
    return nullptr;
}

// Only stores; no window is opened here. Records of folders not in the list are loaded too, but
// make() never looks them up.
void WindowRegistry::restore(const std::vector<fs::path>& reopened) {
    restored_ = defaults_.map(storageKey).value_or(DefaultsMap{});
    for (const auto& folder : reopened) restorable_.insert(ProjectFolder::canonical(folder));
}

// None both for a folder without a window and for one whose window is already destroyed.
std::optional<std::string> WindowRegistry::record(const fs::path& folder) const {
    const auto found = projectWindows_.find(ProjectFolder::canonical(folder));
    if (found == projectWindows_.end() || !found->second->window) return std::nullopt;
    return found->second->window->record();
}

// Keyed by the canonical path as a string, the same key make() searches by after the next launch.
DefaultsMap WindowRegistry::records() const {
    DefaultsMap all;
    for (const auto& [folder, project] : projectWindows_)
        if (project->window) all[folder.string()] = project->window->record();
    return all;
}

}  // namespace veltrix::ui
