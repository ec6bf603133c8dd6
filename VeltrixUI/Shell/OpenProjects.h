#pragma once
// The one door through which every part of the application opens a project.
// Folders are made canonical, so one folder has one window; requests made
// before windows can open wait; requests that need the window (a route, a
// run, a reveal, the sample's capture) wait for it to come up.

#include "VeltrixUI/RunControl/LastRun.h"
#include "VeltrixUI/RunControl/NotificationTarget.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix::ui {

struct LaunchPlan;
class UndoManager;
class WindowCommands;

// What the register, the quit and the Dock menu need of an open project window.
class ProjectWindowEntry {
public:
    virtual ~ProjectWindowEntry() = default;
    virtual std::filesystem::path folder() const = 0;
    virtual bool showsSheet() const = 0;
    virtual bool isAnyRunActive() const = 0;
    virtual bool hasUnsavedChanges() const = 0;
    virtual std::vector<std::string> saveProblems() const = 0;
    virtual bool saveAll() = 0;
    virtual void stopAllRuns() = 0;
    // An export or a render of the window's under way, which quitting stops as it does a run.
    virtual bool isExporting() const { return false; }
    virtual bool isRendering() const { return false; }
    virtual void stopEngineWork() {}
    // The quit has asked about this window's work: its close asks nothing more.
    virtual void quitAgreed() = 0;
    virtual void show(const ContentRoute& route) = 0;
    virtual void run(const std::string& set) = 0;
    virtual void reveal(const std::string& set, const std::optional<std::string>& cell) = 0;
    virtual void captureSample() = 0;
    // The menus' way into the window; none until the window has its model.
    virtual WindowCommands* commands() = 0;
    // Edit ▸ Undo and Redo act on it; none without one.
    virtual UndoManager* undoManager() { return nullptr; }
};

class WindowOpening {
public:
    virtual ~WindowOpening() = default;
    // Brings the folder's window forward, or opens one.
    virtual void open(const std::filesystem::path& folder) = 0;
    // "welcome", "capture-setup"; "project": a window without a folder,
    // which takes the oldest new-project request.
    virtual void openScene(const std::string& id) = 0;
};

class OpenProjects {
public:
    using NoteRecent = std::function<void(const std::filesystem::path&)>;

    explicit OpenProjects(NoteRecent noteRecent);
    static OpenProjects& shared();

    void lend(WindowOpening* opener);
    void launch(const LaunchPlan& plan);
    void open(const std::filesystem::path& folder);
    void show(const std::filesystem::path& folder, const ContentRoute& route);
    void run(const LastRun& lastRun);
    void reveal(const NotificationTarget& target);
    void captureSample(const std::filesystem::path& folder);
    bool takeSampleRun(const std::filesystem::path& folder);
    std::optional<ContentRoute> takeRoute(const std::filesystem::path& folder);
    std::optional<std::string> takeRun(const std::filesystem::path& folder);
    std::optional<NotificationTarget> takeReveal(const std::filesystem::path& folder);
    void showWelcomeUnlessAProjectIsOpen();
    // The Dock menu's: also while project windows are open.
    void openWelcome();
    // Any view's way to a window of its own ("capture-setup"), brought to the
    // front when it is open; nothing before windows can open.
    void openScene(const std::string& id);

    // A window comes up; its entry is dropped when the entry goes.
    void add(const std::shared_ptr<ProjectWindowEntry>& window);
    std::vector<std::shared_ptr<ProjectWindowEntry>> models() const;
    std::shared_ptr<ProjectWindowEntry> window(const std::filesystem::path& folder) const;

    const std::vector<std::filesystem::path>& waiting() const { return waiting_; }
    bool waitingWelcome() const { return waitingWelcome_; }

private:
    template <class Apply, class Record>
    void request(const std::filesystem::path& folder, Apply apply, Record record);

    NoteRecent noteRecent_;
    WindowOpening* opener_ = nullptr;
    std::vector<std::weak_ptr<ProjectWindowEntry>> models_;
    std::vector<std::filesystem::path> waiting_;
    bool waitingWelcome_ = false;
    bool askedForAProject_ = false;
    std::map<std::filesystem::path, ContentRoute> routes_;
    std::map<std::filesystem::path, std::string> runs_;
    std::map<std::filesystem::path, NotificationTarget> reveals_;
    std::set<std::filesystem::path> sampleRuns_;
};

// "New Project…" requests, taken oldest first by the window they open.
struct NewProjectRequest {
    std::optional<std::filesystem::path> folder;
    bool fromWelcome = false;
    bool operator==(const NewProjectRequest&) const = default;
};

namespace NewProjectRequests {
std::vector<NewProjectRequest>& requests();
// The poster then opens the "project" scene, whose new window takes it.
void post(NewProjectRequest request);
std::optional<NewProjectRequest> takeOldest();
}  // namespace NewProjectRequests

}  // namespace veltrix::ui
