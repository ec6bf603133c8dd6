/*
 * Reading goes from project.json to the run manifest of each set, then folds what they hold into
 * one summary. Failures become results on the way: a project file that can't be opened ends as
 * missing, one that doesn't decode as a placeholder, and a manifest that doesn't load drops just
 * its own set. Records are filtered against the cells the project produces now, so thumbnails and
 * standing are worked out from the same kept records.
 */
#include "VeltrixUI/Welcome/RecentProject.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <QFile>

#include <algorithm>
#include <set>
#include <string>

namespace veltrix::ui {
namespace fs = std::filesystem;

namespace {

// Nullopt and an empty array mean different things to read: the first makes the folder missing,
// the second leaves it existing but without captures.
std::optional<QByteArray> projectBytes(const fs::path& folder) {
    QFile file(QString::fromStdString((folder / ProjectBundle::fileName).string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // A file larger than any project reads as one that does not decode.
    if (file.size() > ProjectBundle::largestFile) return QByteArray();
    return file.readAll();
}

// The records of cells the set still produces, in their order.
std::vector<CellRecord> currentRecords(const Project& project, const RunManifest& manifest) {
    std::set<std::string> current;
    try {
        for (const Cell& cell : project.cells(manifest.set, {})) current.insert(cell.id());
    } catch (const std::exception&) {
        // With no cells to match, every record of the set is dropped, and read then leaves the set
        // out.
        return {};
    }
    std::vector<CellRecord> kept;
    for (const CellRecord& record : manifest.cells)
        if (current.contains(record.id)) kept.push_back(record);
    return kept;
}

}  // namespace

RecentProject::Standing RecentProject::standingOf(const RunManifest& manifest) {
    const auto notCaptured = std::count_if(manifest.cells.begin(), manifest.cells.end(), [](const CellRecord& record) {
        return record.status != CellRecord::Status::captured;
    });
    // One record short of captured is enough: 10 captured out of 12 gives failed with 2. An empty
    // manifest would count as captured with 0, so read passes on only sets that kept a record.
    if (notCaptured > 0) return Standing::failed(static_cast<int>(notCaptured), manifest.updatedAt);
    return Standing::captured(static_cast<int>(manifest.cells.size()), manifest.updatedAt);
}

std::vector<fs::path> RecentProject::thumbnailsOf(const RunManifest& manifest, const CaptureSet* set,
                                                  const fs::path& root) {
    if (!set) return {};
    std::vector<const CellRecord*> candidates;
    for (const CellRecord& record : manifest.cells)
        if (record.status == CellRecord::Status::captured && !record.outputs.empty()) candidates.push_back(&record);
    for (const std::string& device : set->devices)
        for (const std::string& locale : set->locales)
            for (const Appearance appearance : set->appearances) {
                std::vector<const CellRecord*> variant;
                for (const CellRecord* record : candidates)
                    if (record->device == device && record->locale == locale && record->appearance == appearance)
                        variant.push_back(record);
                // Stable, so records that share a position stay in manifest order.
                std::stable_sort(variant.begin(), variant.end(),
                                 [](const CellRecord* a, const CellRecord* b) { return a->position < b->position; });
                // Only the pictures shown are looked at on the disk.
                std::vector<fs::path> urls;
                for (const CellRecord* record : variant) {
                    if (urls.size() == mostThumbnails) break;
                    // A rejected path takes none of the four places; a later record can still fill
                    // it.
                    if (auto picture = pathBelow(root, record->outputs.front().path)) urls.push_back(*picture);
                }
                // A variant whose paths were all rejected gives way to the next. Appearance
                // changes fastest, then locale, then device.
                if (!urls.empty()) return urls;
            }
    return {};
}

RecentProject RecentProject::read(const fs::path& folder) {
    const auto bytes = projectBytes(folder);
    if (!bytes) return missing(folder);
    Project project;
    try {
        project = Project::decoded(*bytes);
    } catch (const std::exception&) {
        return placeholder(folder);
    }
    const fs::path root = ProjectBundle{folder, project}.outputRoot();

    // Set names in ascending order: the project's sets are a sorted map.
    std::vector<RunManifest> kept;
    for (const auto& [name, set] : project.sets) {
        RunManifest manifest;
        try {
            manifest = RunManifest::load(RunManifest::file(root, name), name);
        } catch (const std::exception&) {
            continue;
        }
        manifest.cells = currentRecords(project, manifest);
        if (!manifest.cells.empty()) kept.push_back(std::move(manifest));
    }
    if (kept.empty()) return placeholder(folder);

    std::vector<fs::path> pictures;
    const RunManifest* chosen = nullptr;
    // Copied so that the max below starts from a real updatedAt. The cells are cleared because the
    // loop adds the first manifest's again.
    RunManifest all = kept.front();
    all.cells.clear();
    for (const RunManifest& manifest : kept) {
        const auto found = project.sets.find(manifest.set);
        auto urls = thumbnailsOf(manifest, found == project.sets.end() ? nullptr : &found->second, root);
        // More pictures win, even from an older set: 4 beat 2. Equal counts go to the newer
        // manifest, and a full tie keeps the earlier name. The pointer stays valid because kept no
        // longer grows.
        if (!chosen || urls.size() > pictures.size() ||
            (urls.size() == pictures.size() && manifest.updatedAt > chosen->updatedAt)) {
            chosen = &manifest;
            pictures = std::move(urls);
        }
        all.cells.insert(all.cells.end(), manifest.cells.begin(), manifest.cells.end());
        all.updatedAt = std::max(all.updatedAt, manifest.updatedAt);
    }
    // The set count includes sets whose kept records all failed.
    return {folder, true, std::move(pictures), standingOf(all), static_cast<int>(kept.size())};
}

}  // namespace veltrix::ui
