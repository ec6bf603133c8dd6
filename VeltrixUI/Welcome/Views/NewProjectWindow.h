#pragma once
// A window of the project group without a folder: the shape of an empty
// project window ("Untitled — New project"), there to carry the new-project
// sheet. When first shown it takes the oldest new-project request; with none
// it closes (opening the welcome window when no project window is open).
// When the sheet has ended it closes (Cancel, Escape, Open It), or, after
// Create, asks its registry to put the new project's window in its place.

#include "VeltrixKit/Simulator/NewProjectPlanner.h"

#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QSplitter;

namespace veltrix::ui {

class NewProjectModel;
class NewProjectSheet;
class OpenProjects;
class RecentProjects;
class SheetHost;
class UserDefaults;

class NewProjectWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* title = "Untitled — New project";

    struct Setup {
        // Where existing projects and the welcome window open; none: the application's.
        OpenProjects* projects = nullptr;
        // The machine's simulators and apps; none: the simulator tool and the user's device folders.
        std::function<ProjectDiscovery()> discovery;
        // None: the user's Documents folder.
        std::optional<std::filesystem::path> documents;
        // Where settle options are read; none: the standard defaults.
        UserDefaults* defaults = nullptr;
        // None: the application's list.
        RecentProjects* recent = nullptr;
    };

    enum class Start { newProject, restored };

    explicit NewProjectWindow(Setup setup, QWidget* parent = nullptr);
    ~NewProjectWindow() override;

    // How it began; none before it was first shown.
    std::optional<Start> start() const { return start_; }
    bool fromWelcome() const { return fromWelcome_; }
    NewProjectModel* model() const { return model_.get(); }
    NewProjectSheet* sheet() const;
    QSplitter* placeholder() const { return placeholder_; }

    // Simctl over the system's process runner, the apps under ~/Library/Developer/CoreSimulator/Devices.
    static ProjectDiscovery systemDiscovery();

signals:
    // A request was taken: the welcome window makes way.
    void started();
    // The project was created and its sheet has ended: its window takes this one's place.
    void created(const std::filesystem::path& folder);

protected:
    void showEvent(QShowEvent* event) override;
    // Closing the window while its sheet is up is that sheet's Cancel.
    void closeEvent(QCloseEvent* event) override;

private:
    void begin();
    void finished();
    SheetHost& host();

    Setup setup_;
    std::optional<Start> start_;
    bool fromWelcome_ = false;
    std::shared_ptr<NewProjectModel> model_;
    std::optional<std::filesystem::path> existing_;
    bool closesAfterSheet_ = false;
    bool ended_ = false;
    QSplitter* placeholder_ = nullptr;
};

}  // namespace veltrix::ui
