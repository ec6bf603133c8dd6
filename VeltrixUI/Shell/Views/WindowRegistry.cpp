#include "VeltrixUI/Shell/Views/WindowRegistry.h"

#include "VeltrixUI/ProjectWindow/Views/ProjectWindow.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/Settings/Views/SettingsWindow.h"
#include "VeltrixUI/Setup/Views/CaptureSetupGuide.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <QCloseEvent>
#include <QLayout>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace veltrix::ui {
namespace fs = std::filesystem;

struct WindowRegistry::Project {
    QPointer<ProjectWindow> window;
    std::shared_ptr<ProjectWindowEntry> entry;
};

WindowRegistry::WindowRegistry(UserDefaults& defaults, OpenProjects& projects, Hooks hooks, QObject* parent)
    : QObject(parent), defaults_(defaults), projects_(projects), hooks_(std::move(hooks)) {}

WindowRegistry::~WindowRegistry() {
    std::vector<QPointer<ProjectWindow>> windows;
    for (auto& [folder, project] : projectWindows_) windows.push_back(project->window);
    for (const auto& window : windows) delete window.data();
    delete welcome_.data();
    delete captureSetup_.data();
    delete settings_.data();
}

void WindowRegistry::place(QWidget* window, QSize size) const {
    if (hooks_.placement) {
        size = size.boundedTo(hooks_.placement->size());
        window->resize(size);
        window->move(hooks_.placement->topLeft());
        return;
    }
    window->resize(size);
}

void WindowRegistry::open(const fs::path& folder) {
    const fs::path canonical = ProjectFolder::canonical(folder);
    if (QMainWindow* existing = projectWindow(canonical)) {
        existing->show();
        existing->raise();
        existing->activateWindow();
        return;
    }
    ProjectWindow::Setup setup;
    setup.projects = &projects_;
    setup.defaults = &defaults_;
    setup.attention = hooks_.attention ? hooks_.attention() : &RunAttention::shared();
    if (hooks_.claims) setup.claims = hooks_.claims();
    if (restorable_.erase(canonical) > 0) {
        const auto found = restored_.find(canonical.string());
        if (found != restored_.end()) setup.record = found->second;
    }
    auto* window = new ProjectWindow(canonical, std::move(setup));
    if (hooks_.decorate) hooks_.decorate(window);
    QSize size(1480, 940);
    if (QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableGeometry().size());
    place(window, size);
    auto project = std::make_unique<Project>();
    project->window = window;
    project->entry = window->entry();
    connect(window, &ProjectWindow::closed, this, [this, canonical] { forget(canonical); });
    projectWindows_.emplace(canonical, std::move(project));
    window->show();
    window->raise();
    window->activateWindow();
    if (welcome_) welcome_->close();
    emit windowsChanged();
}

void WindowRegistry::forget(const fs::path& folder) {
    projectWindows_.erase(folder);
    emit windowsChanged();
}

void WindowRegistry::openNewProjectWindow() {
    // The new-project flow gives this window its content; until then it takes
    // its request and closes itself at once.
    NewProjectRequests::takeOldest();
    if (projectWindows_.empty()) openScene("welcome");
}

void WindowRegistry::openScene(const std::string& id) {
    QPointer<QMainWindow>* slot = id == "welcome" ? &welcome_ : id == "capture-setup" ? &captureSetup_ : nullptr;
    if (!slot) return;
    if (!*slot) {
        auto* window = new QMainWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        const bool isWelcome = id == "welcome";
        window->setObjectName(isWelcome ? "welcomeWindow" : "captureSetupWindow");
        window->setWindowTitle(isWelcome ? "Welcome to Veltrix" : "Set Up Capture");
        if (isWelcome) {
            window->setCentralWidget(new QWidget);
        } else {
            // As large as the guide, and no other size.
            window->setCentralWidget(new CaptureSetupGuide(nullptr, &projects_));
            window->layout()->setSizeConstraint(QLayout::SetFixedSize);
        }
        if (hooks_.decorate) hooks_.decorate(window);
        place(window, isWelcome ? QSize(980, 620) : window->sizeHint());
        *slot = window;
        connect(window, &QObject::destroyed, this, &WindowRegistry::windowsChanged);
    }
    (*slot)->show();
    (*slot)->raise();
    (*slot)->activateWindow();
    emit windowsChanged();
}

void WindowRegistry::openSettings() {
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

SettingsWindow* WindowRegistry::settings() const { return static_cast<SettingsWindow*>(settings_.data()); }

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

std::shared_ptr<ProjectWindowEntry> WindowRegistry::entryOf(const QWidget* window) const {
    for (const auto& [folder, project] : projectWindows_)
        if (project->window == window) return project->entry;
    return nullptr;
}

void WindowRegistry::restore(const std::vector<fs::path>& reopened) {
    restored_ = defaults_.map(storageKey).value_or(DefaultsMap{});
    for (const auto& folder : reopened) restorable_.insert(ProjectFolder::canonical(folder));
}

std::optional<std::string> WindowRegistry::record(const fs::path& folder) const {
    const auto found = projectWindows_.find(ProjectFolder::canonical(folder));
    if (found == projectWindows_.end() || !found->second->window) return std::nullopt;
    return found->second->window->record();
}

DefaultsMap WindowRegistry::records() const {
    DefaultsMap all;
    for (const auto& [folder, project] : projectWindows_)
        if (project->window) all[folder.string()] = project->window->record();
    return all;
}

}  // namespace veltrix::ui
