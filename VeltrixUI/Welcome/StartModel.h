#pragma once
// The welcome window's state and actions: the recent folders (read when the
// window is made and again at each change of the recent list), the drag over
// it, the sample's error, and what New Project, a drop and the sample do.

#include <QList>
#include <QObject>
#include <QUrl>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {

class OpenProjects;
class RecentProjects;

class StartModel : public QObject {
    Q_OBJECT
public:
    // `recent`: none, the application's list.
    explicit StartModel(OpenProjects& projects, RecentProjects* recent = nullptr, QObject* parent = nullptr);

    const std::vector<std::filesystem::path>& recents() const { return recents_; }
    // The recents without the installed sample, when the application carries the sample.
    std::vector<std::filesystem::path> personalRecents() const;
    static std::vector<std::filesystem::path> personalRecents(const std::vector<std::filesystem::path>& recents,
                                                              bool sampleBundled,
                                                              const std::filesystem::path& installedSample);
    // Whether the sample can be opened: the application carries it.
    static bool offersSample();

    bool isTargeted() const { return isTargeted_; }
    void setTargeted(bool targeted);
    const std::optional<std::string>& sampleError() const { return sampleError_; }
    void clearSampleError();

    // A request without a folder, from the welcome window; its window opens.
    void newProject();
    // Opens a folder that holds a project.json; starts a new project in any other.
    void dropped(const std::filesystem::path& folder);
    // Installs the sample when needed and opens it on its "listing" template, or says why not.
    void openSample();
    // A drop's folder: its first URL, when that is a local folder.
    static std::optional<std::filesystem::path> droppedFolder(const QList<QUrl>& urls);

    OpenProjects& projects() const { return projects_; }

signals:
    void recentsChanged();
    void targetedChanged();
    void sampleErrorChanged();

private:
    void reread();

    OpenProjects& projects_;
    RecentProjects& recent_;
    std::vector<std::filesystem::path> recents_;
    bool isTargeted_ = false;
    std::optional<std::string> sampleError_;
};

}  // namespace veltrix::ui
