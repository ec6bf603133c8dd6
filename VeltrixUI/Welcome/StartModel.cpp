/*
 * User actions end either in a direct open through OpenProjects or in a posted new-project request
 * followed by opening the project scene. The recent list is held as a copy, refreshed by the
 * list's revision signal, and the sample is filtered out only when asked for. The projects and the
 * recent list are held by reference and must outlive the model.
 */
#include "VeltrixUI/Welcome/StartModel.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Shell/OpenProjects.h"
#include "VeltrixUI/Shell/SampleOpening.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/RecentProjects.h"

#include <QDir>
#include <QFileInfo>

#include <system_error>

namespace veltrix::ui {
namespace fs = std::filesystem;

StartModel::StartModel(OpenProjects& projects, RecentProjects* recent, QObject* parent)
    : QObject(parent), projects_(projects), recent_(recent ? *recent : RecentProjects::shared()) {
    recents_ = recent_.listed();
    connect(&recent_.revision(), &RecentProjectsRevision::valueChanged, this, &StartModel::reread);
}

void StartModel::reread() { assign(this, recents_, recent_.listed(), &StartModel::recentsChanged); }

bool StartModel::offersSample() { return SampleProject::isBundled(); }

std::vector<fs::path> StartModel::personalRecents(const std::vector<fs::path>& recents, bool sampleBundled,
                                                  const fs::path& installedSample) {
    if (!sampleBundled) return recents;
    // Both sides are compared in canonical form, so another spelling of the sample's path still
    // matches; the folders returned keep their own spelling.
    const fs::path sample = ProjectFolder::canonical(installedSample);
    std::vector<fs::path> personal;
    for (const fs::path& folder : recents)
        if (ProjectFolder::canonical(folder) != sample) personal.push_back(folder);
    return personal;
}

std::vector<fs::path> StartModel::personalRecents() const {
    return personalRecents(recents_, offersSample(), SampleProject::installed());
}

void StartModel::setTargeted(bool targeted) { assign(this, isTargeted_, targeted, &StartModel::targetedChanged); }

void StartModel::clearSampleError() {
    assign(this, sampleError_, std::optional<std::string>(), &StartModel::sampleErrorChanged);
}

void StartModel::newProject() {
    // Posted before the scene opens, so the request is already waiting by then.
    NewProjectRequests::post({std::nullopt, true});
    projects_.openScene("project");
}

void StartModel::dropped(const fs::path& folder) {
    std::error_code error;
    // Only the file's presence counts, not whether it decodes. A failed look at the disk counts as
    // absent and leads to a new project.
    if (fs::exists(folder / ProjectBundle::fileName, error)) {
        projects_.open(folder);
        return;
    }
    NewProjectRequests::post({folder, true});
    projects_.openScene("project");
}

void StartModel::openSample() {
    // The same error again shows its alert again.
    clearSampleError();
    // Assign signals only on a difference, so without the clearing above a repeated identical
    // error would go unnoticed.
    assign(this, sampleError_, SampleOpening::explore(projects_), &StartModel::sampleErrorChanged);
}

std::optional<fs::path> StartModel::droppedFolder(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !urls.front().isLocalFile()) return std::nullopt;
    // File managers do not end a folder's URL with "/": the disk says what it is.
    const QFileInfo info(urls.front().toLocalFile());
    // Also false for a path that no longer exists.
    if (!info.isDir()) return std::nullopt;
    return fs::path(QDir::cleanPath(info.absoluteFilePath()).toStdString());
}

}  // namespace veltrix::ui
