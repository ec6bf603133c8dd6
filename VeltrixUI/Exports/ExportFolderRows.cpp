#include "VeltrixUI/Exports/ExportFolderRows.h"

#include "VeltrixUI/Support/ExportFolder.h"

#include "VeltrixKit/Core/SafePaths.h"

#include <cmath>

namespace veltrix::ui {

std::optional<std::filesystem::path> ExportFolderRows::currentFile(const std::vector<DetailPage>& path,
                                                                   const std::map<std::string, QUrl>& selection,
                                                                   const std::string& name) {
    if (!path.empty())
        if (const QUrl* shown = std::get_if<QUrl>(&path.back().page)) return ExportFolder::path(*shown);
    const auto selected = selection.find(name);
    if (selected == selection.end()) return std::nullopt;
    return ExportFolder::path(selected->second);
}

// Unlike the browser, which goes by where pictures lie, the inspector calls a
// folder Copperleaf as soon as a locale folder holds any folder at all.
ExportLayout ExportFolderRows::layoutOf(const std::filesystem::path& folder) {
    for (const auto& locale : ExportFolder::listing(folder)) {
        if (!locale.isFolder) continue;
        for (const auto& entry : ExportFolder::listing(locale.path))
            if (entry.isFolder) return ExportLayout::copperleaf;
    }
    return ExportLayout::fastlane;
}

ExportFolderRows ExportFolderRows::of(const std::optional<std::filesystem::path>& current, const std::string& name,
                                      const std::filesystem::path& folder) {
    ExportFolderRows rows;
    // A file or folder removed meanwhile has no section and nothing to show in the file manager.
    if (current && entryExists(*current)) {
        const auto place = ExportFolder::place(*current, folder);
        File file{*current, current->filename().string(), place.locale, place.device, std::nullopt};
        if (const auto size = ImagePixels::size(*current))
            file.size =
                std::to_string(std::lround(size->width())) + " × " + std::to_string(std::lround(size->height()));
        rows.file = std::move(file);
    }
    rows.title = name;
    rows.folder = folder.string();
    rows.layout = std::string(veltrix::title(layoutOf(folder)));
    rows.revealsFolder = !rows.file && entryExists(folder);
    return rows;
}

}  // namespace veltrix::ui
