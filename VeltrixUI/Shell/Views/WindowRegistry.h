#pragma once
// Every window the application shows: one project window per canonical
// folder, the new-project windows (folder-less windows of the project group),
// one welcome, one capture-setup and one Settings window. It is the window
// opener the register of open projects is lent.

#include "VeltrixKit/Core/DefaultsStore.h"
#include "VeltrixKit/Simulator/NewProjectPlanner.h"
#include "VeltrixUI/Shell/OpenProjects.h"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace veltrix::ui {

class RunAttention;
class SimulatorClaims;
class ProjectWindow;
class UserDefaults;
class SettingsWindow;
class NewProjectWindow;

class WindowRegistry : public QObject, public WindowOpening {
    Q_OBJECT
public:
    static constexpr const char* storageKey = "ProjectWindowStorage";

    struct Hooks {
        std::string usageSuite;
        std::function<QWidget*()> updatesPane;
        // Gives a new window its menu bar.
        std::function<void(QMainWindow*)> decorate;
        // The built-in display's visible area, when windows are placed there.
        std::optional<QRect> placement;
        // The screens' visible areas a restored window may stand on; none: the application's screens.
        std::function<std::vector<QRect>()> screens;
        // Where project windows report their runs; none: the application's.
        std::function<RunAttention*()> attention;
        // Who holds which simulator; none: the application's register.
        std::function<SimulatorClaims*()> claims;
        // What new-project windows find on the machine; none: the simulator tool and the user's devices.
        std::function<ProjectDiscovery()> discovery;
        // Where new projects are suggested; none: the user's Documents folder.
        std::optional<std::filesystem::path> documents;
    };

    WindowRegistry(UserDefaults& defaults, OpenProjects& projects, Hooks hooks, QObject* parent = nullptr);
    ~WindowRegistry() override;

    void open(const std::filesystem::path& folder) override;
    void openScene(const std::string& id) override;
    // A window of the project group without a folder: the new-project flow.
    void openNewProjectWindow();
    // The new-project windows open now, oldest first.
    std::vector<NewProjectWindow*> newProjectWindows() const;
    void openSettings();

    // The register of open projects the windows are opened for.
    OpenProjects& projects() const { return projects_; }
    QMainWindow* welcome() const { return welcome_; }
    QMainWindow* captureSetup() const { return captureSetup_; }
    SettingsWindow* settings() const;
    std::vector<QMainWindow*> projectWindows() const;
    QMainWindow* projectWindow(const std::filesystem::path& folder) const;
    bool isWelcome(const QWidget* window) const;
    std::shared_ptr<ProjectWindowEntry> entryOf(const QWidget* window) const;

    // Records of the windows open at the last quit, handed back only to the
    // windows the launch reopens, which also get their place and size back.
    void restore(const std::vector<std::filesystem::path>& reopened);
    std::optional<std::string> record(const std::filesystem::path& folder) const;
    // Every open project window's record, for the quit.
    DefaultsMap records() const;

signals:
    void windowsChanged();

private:
    void place(QWidget* window, QSize size) const;
    // Where restored windows may stand: the built-in display's area when placed there, else every screen's.
    std::vector<QRect> screenAreas() const;
    void forget(const std::filesystem::path& folder);
    // The folder's window, made at `geometry` when given, else at the usual size.
    ProjectWindow* make(const std::filesystem::path& canonical, std::optional<QRect> geometry);
    // The new project's window opens where the new-project window was, which closes in the same turn.
    void handOver(NewProjectWindow* from, const std::filesystem::path& folder);

    UserDefaults& defaults_;
    OpenProjects& projects_;
    Hooks hooks_;
    QPointer<QMainWindow> welcome_;
    QPointer<QMainWindow> captureSetup_;
    QPointer<QWidget> settings_;
    std::vector<QPointer<NewProjectWindow>> newProjects_;
    struct Project;
    std::map<std::filesystem::path, std::unique_ptr<Project>> projectWindows_;
    std::set<std::filesystem::path> restorable_;
    DefaultsMap restored_;
};

}  // namespace veltrix::ui
