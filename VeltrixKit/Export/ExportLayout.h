#pragma once
// The two folder layouts an export writes: fastlane's deliver layout (one folder a locale) and
// Copperleaf's linked-folder layout, with Copperleaf's device folders. Each is one row of
// exportLayoutForms, which everything that writes, names or reads back a layout goes by.

#include "VeltrixKit/Project/PixelSize.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

enum class ExportLayout { fastlane, copperleaf };

struct ExportItem;

namespace ExportLayouts {

// "<locale>/<device>-NN-<frame>.png"
std::string loosePath(const ExportItem& item);
// "<locale>/<deviceFolder>/<frame>-NN.png"
std::string deviceFolderPath(const ExportItem& item);
// The Copperleaf folder of every device, judged by the App Store size of its
// pictures; throws VeltrixError::exportFailed with every conflict.
std::map<std::string, std::string> copperleafFolders(const std::vector<std::string>& devices,
                                                     const std::map<std::string, PixelSize>& sizes);

}  // namespace ExportLayouts

struct ExportLayoutForm {
    using DeviceFolders = std::map<std::string, std::string> (*)(const std::vector<std::string>& devices,
                                                                 const std::map<std::string, PixelSize>& sizes);

    ExportLayout layout;
    std::string_view rawValue;
    std::string_view title;
    std::string_view pattern;
    // How many pieces a picture's path below the export folder has: a folder
    // reads back as the layout its deepest picture lies at.
    std::size_t depth;
    std::string (*relativePath)(const ExportItem& item);
    // The folder of each device's pictures; null where they lie loose in the locale's folder.
    DeviceFolders deviceFolders;
};

inline constexpr std::array<ExportLayoutForm, 2> exportLayoutForms{{
    {ExportLayout::fastlane, "fastlane", "fastlane", "<locale>/<device>-NN-<frame>.png", 2, &ExportLayouts::loosePath,
     nullptr},
    {ExportLayout::copperleaf, "copperleaf", "Copperleaf", "<locale>/<Copperleaf device>/<frame>-NN.png", 3,
     &ExportLayouts::deviceFolderPath, &ExportLayouts::copperleafFolders},
}};

inline constexpr std::array<ExportLayout, exportLayoutForms.size()> allExportLayouts = [] {
    std::array<ExportLayout, exportLayoutForms.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = exportLayoutForms[i].layout;
    return all;
}();

const ExportLayoutForm& exportLayoutForm(ExportLayout layout);
std::string_view rawValue(ExportLayout layout);
// Exact match only, letter case included.
std::optional<ExportLayout> exportLayoutFromRawValue(std::string_view raw);
std::string_view title(ExportLayout layout);
std::string_view pattern(ExportLayout layout);

namespace ExportLayouts {

// App Store size slot key to Copperleaf device model name.
const std::map<std::string, std::string>& copperleafModels();
// A position with at least two digits: "07", "12", "100".
std::string positionText(int position);
// Whether a path below an export folder has the depth of some layout's pictures.
bool isPictureDepth(std::size_t pieces);
// The layout of a folder read back from disk whose deepest picture has that
// many pieces; the first layout when no layout's pictures lie that deep.
ExportLayout readBack(std::size_t deepestPicture);

}  // namespace ExportLayouts
}  // namespace veltrix
