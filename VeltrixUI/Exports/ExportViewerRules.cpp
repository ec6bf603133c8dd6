#include "VeltrixUI/Exports/ExportViewerRules.h"

#include "VeltrixUI/Support/ExportFolder.h"

namespace veltrix::ui::ExportViewerRules {

std::string place(const std::filesystem::path& file, const std::optional<std::filesystem::path>& folder) {
    if (!folder) return file.parent_path().filename().string();
    const auto place = ExportFolder::place(file, *folder);
    return ExportFolder::isLoose(file, *folder) ? place.locale : place.locale + " · " + place.device;
}

}  // namespace veltrix::ui::ExportViewerRules
