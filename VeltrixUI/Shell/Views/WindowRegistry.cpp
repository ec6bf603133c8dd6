#include "VeltrixUI/Shell/Views/WindowRegistry.h"

#include "VeltrixUI/Settings/Views/SettingsWindow.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/Support/UserDefaults.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

// Until the project window has its model the window answers for itself:
// nothing unsaved, no runs, no sheet; requests wait for that model.
class FrameEntry : public ProjectWindowEntry {
public:
    explicit FrameEntry(fs::path folder) : folder_(std::move(folder)) {}
    fs::path folder() const override { return folder_; }
    bool showsSheet() const override { return false; }
    bool isAnyRunActive() const override { return false; }
    bool hasUnsavedChanges() const override { return false; }
    std::vector<std::string> saveProblems() const override { return {}; }
    bool saveAll() override { return true; }
    void stopAllRuns() override {}
    void show(const ContentRoute& route) override { route_ = route; }
    void run(const std::string& set) override { run_ = set; }
    void reveal(const std::string& set, const std::optional<std::string>& cell) override {
        reveal_ = NotificationTarget{folder_, set, cell};
    }
    void captureSample() override { sample_ = true; }
    WindowCommands* commands() override { return nullptr; }

    std::optional<std::string> record;
    std::optional<ContentRoute> route_;
    std::optional<std::string> run_;
    std::optional<NotificationTarget> reveal_;
    bool sample_ = false;

private:
    fs::path folder_;
};

class ClosingWindow : public QMainWindow {
public:
    std::function<void()> closed;

protected:
    void closeEvent(QCloseEvent* event) override {
        QMainWindow::closeEvent(event);
        if (event->isAccepted() && closed) closed();
    }
};

}  // namespace

struct WindowRegistry::Project {
    QPointer<ClosingWindow> window;
    std::shared_ptr<FrameEntry> entry;
};

WindowRegistry::WindowRegistry(UserDefaults& defaults, OpenProjects& projects, Hooks hooks, QObject* parent)
    : QObject(parent), defaults_(defaults), projects_(projects), hooks_(std::move(hooks)) {}

WindowRegistry::~WindowRegistry() {
    for (auto& [folder, project] : projectWindows_) delete project->window.data();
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
    auto project = std::make_unique<Project>();
    auto* window = new ClosingWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName("projectWindow");
    const std::string title = canonical.filename().string();
    window->setWindowTitle(QString::fromStdString(title.empty() ? canonical.string() : title));
    window->setMinimumHeight(548);
    window->setCentralWidget(new QWidget);
    if (hooks_.decorate) hooks_.decorate(window);
    QSize size(1480, 940);
    if (QScreen* screen = QGuiApplication::primaryScreen()) size = size.boundedTo(screen->availableGeometry().size());
    place(window, size);
    project->window = window;
    project->entry = std::make_shared<FrameEntry>(canonical);
    if (restorable_.erase(canonical) > 0) {
        const auto found = restored_.find(canonical.string());
        if (found != restored_.end()) project->entry->record = found->second;
    }
    window->closed = [this, canonical] { forget(canonical); };
    projects_.add(project->entry);
    RecentProjects::shared().add(canonical);
    // What was asked of this window before it came up waits for its model.
    FrameEntry& entry = *project->entry;
    entry.route_ = projects_.takeRoute(canonical);
    entry.reveal_ = projects_.takeReveal(canonical);
    entry.run_ = projects_.takeRun(canonical);
    entry.sample_ = projects_.takeSampleRun(canonical);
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
        window->setCentralWidget(new QWidget);
        if (hooks_.decorate) hooks_.decorate(window);
        place(window, isWelcome ? QSize(980, 620) : QSize(620, 660));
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
    if (found == projectWindows_.end()) return std::nullopt;
    return found->second->entry->record;
}

DefaultsMap WindowRegistry::records() const {
    DefaultsMap all;
    for (const auto& [folder, project] : projectWindows_) all[folder.string()] = project->entry->record.value_or("{}");
    return all;
}

}  // namespace veltrix::ui
