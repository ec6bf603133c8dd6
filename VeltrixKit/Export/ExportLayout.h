#pragma once
// The two folder layouts an export writes: fastlane's deliver layout (one folder a locale) and
// Copperleaf's linked-folder layout, with Copperleaf's device folders.

#include "VeltrixKit/Project/PixelSize.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace veltrix {

enum class ExportLayout { fastlane, copperleaf };

inline constexpr std::array<std::pair<ExportLayout, std::string_view>, 2> exportLayoutRawValues{{
    {ExportLayout::fastlane, "fastlane"},
    {ExportLayout::copperleaf, "copperleaf"},
}};

inline constexpr std::array<ExportLayout, 2> allExportLayouts{ExportLayout::fastlane, ExportLayout::copperleaf};

std::string_view rawValue(ExportLayout layout);
// Exact match only, letter case included.
std::optional<ExportLayout> exportLayoutFromRawValue(std::string_view raw);
std::string_view title(ExportLayout layout);
std::string_view pattern(ExportLayout layout);

namespace ExportLayouts {

// App Store size slot key to Copperleaf device model name.
const std::map<std::string, std::string>& copperleafModels();
// The Copperleaf folder of every device, judged by the App Store size of its
// pictures; throws VeltrixError::exportFailed with every conflict.
std::map<std::string, std::string> copperleafFolders(const std::vector<std::string>& devices,
                                                     const std::map<std::string, PixelSize>& sizes);
// A position with at least two digits: "07", "12", "100".
std::string positionText(int position);

}  // namespace ExportLayouts
}  // namespace veltrix
