#include "VeltrixUI/Exports/ExportViewerRules.h"

#include "VeltrixUI/Support/ExportFolder.h"

namespace veltrix::ui::ExportViewerRules {

QSizeF contentSize(const std::optional<QSize>& pixels, double displayScale) {
    if (!pixels || pixels->isEmpty() || displayScale <= 0) return emptySize;
    return {pixels->width() / displayScale + 2 * margin, pixels->height() / displayScale + 2 * margin};
}

std::string place(const std::filesystem::path& file, const std::optional<std::filesystem::path>& folder) {
    if (!folder) return file.parent_path().filename().string();
    const auto place = ExportFolder::place(file, *folder);
    return ExportFolder::isLoose(file, *folder) ? place.locale : place.locale + " · " + place.device;
}

bool sharp(double magnification) { return magnification > 2; }

}  // namespace veltrix::ui::ExportViewerRules
