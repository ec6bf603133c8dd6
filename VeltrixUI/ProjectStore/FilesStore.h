#pragma once
// The project of a store as the window's parts read and change it: the
// working project, its folder, bundle and check, and the sheet the window
// shows over it. The store implements it.

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct PendingRenames;
struct Problem;
struct Project;
struct ProjectBundle;
}  // namespace veltrix

namespace veltrix::ui {

class ProjectStore;
class UndoManager;
struct ProjectSheet;

// The signals of a files face, each after a real change.
class FilesEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void savedChanged();
    void workingChanged();
    void diskChanged();
    void loadErrorChanged();
    void sheetChanged();
    void folderGoneChanged();
    void interruptedSaveChanged();
    void outsideChangeChanged();
};

class FilesStore {
public:
    virtual ~FilesStore() = default;

    FilesEvents& events() { return events_; }
    virtual const std::optional<Project>& project() const = 0;
    virtual void setProject(std::optional<Project> project) = 0;
    // `body` as one undo step named `name`.
    virtual void edit(const QString& name, const std::function<void()>& body) = 0;
    // The saved root with the working project; none until both exist.
    virtual std::optional<ProjectBundle> bundle() const = 0;
    virtual std::filesystem::path folder() const = 0;
    virtual std::optional<std::filesystem::path> outputRoot() const = 0;
    virtual std::string appName() const = 0;
    virtual bool isDirty() const = 0;
    // The working project's check.
    virtual std::vector<Problem> foundProblems() const = 0;
    // The folder was moved or deleted since it was loaded.
    virtual bool folderGone() const = 0;
    // Looks again; while the folder is gone, why nothing is written into it.
    virtual std::optional<std::string> folderRefusal() = 0;
    virtual const std::optional<ProjectSheet>& sheet() const = 0;
    virtual void setSheet(std::optional<ProjectSheet> sheet) = 0;
    virtual UndoManager* undoManager() const = 0;
    // What the next save renames.
    virtual PendingRenames pendingRenames() const = 0;

private:
    FilesEvents events_;
};

// The face of a store held only declared.
FilesStore& filesOf(ProjectStore& store);
const FilesStore& filesOf(const ProjectStore& store);

}  // namespace veltrix::ui
