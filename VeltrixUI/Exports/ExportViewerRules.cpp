/*
 * Builds the place text of an exported file from its path, and the notice that stands in for a
 * file that is a link.
 */
#include "VeltrixUI/Exports/ExportViewerRules.h"

#include "VeltrixUI/Support/ExportFolder.h"

namespace veltrix::ui::ExportViewerRules {

std::string place(const std::filesystem::path& file, const std::optional<std::filesystem::path>& folder) {
    if (!folder) return file.parent_path().filename().string();
    const auto place = ExportFolder::place(file, *folder);
    return ExportFolder::isLoose(file, *folder) ? place.locale : place.locale + " · " + place.device;
}

std::optional<Unshown> unshown(const std::filesystem::path& file) {
    std::error_code error;
    // Reads the status of the link itself, not its target, so a broken link is still reported. A
    // failed read gives no notice.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, error)) || error) return std::nullopt;
    return Unshown{"A link, not shown", file.filename().string() +
                                            " is a link to a file elsewhere. Veltrix shows only the pictures "
                                            "kept in the folder itself."};
}

}  // namespace veltrix::ui::ExportViewerRules
