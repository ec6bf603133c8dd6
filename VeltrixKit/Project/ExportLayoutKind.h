#pragma once
// The two folder layouts an export writes, as everything that names one or
// reads one back knows them: fastlane's deliver layout (one folder a locale)
// and Copperleaf's linked-folder layout, with Copperleaf's device folders.
// Each is one row of exportLayoutKinds; how each writes its pictures is the
// exporter's (Export/ExportLayout.h), row for row.

#include "VeltrixKit/Project/EnumRows.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace veltrix {

enum class ExportLayout { fastlane, copperleaf };

struct ExportLayoutKind {
    ExportLayout layout;
    std::string_view rawValue;
    std::string_view title;
    std::string_view pattern;
    // How many pieces a picture's path below the export folder has: a folder
    // reads back as the layout its deepest picture lies at.
    std::size_t depth;
    // Each device's pictures in a folder of its own; else loose in the locale's folder.
    bool deviceFolders;
};

inline constexpr std::array<ExportLayoutKind, 2> exportLayoutKinds{{
    {ExportLayout::fastlane, "fastlane", "fastlane", "<locale>/<device>-NN-<frame>.png", 2, false},
    {ExportLayout::copperleaf, "copperleaf", "Copperleaf", "<locale>/<Copperleaf device>/<frame>-NN.png", 3, true},
}};

inline constexpr std::array<ExportLayout, exportLayoutKinds.size()> allExportLayouts = [] {
    std::array<ExportLayout, exportLayoutKinds.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = exportLayoutKinds[i].layout;
    return all;
}();

const ExportLayoutKind& exportLayoutKind(ExportLayout layout);
std::string_view rawValue(ExportLayout layout);
// Exact match only, letter case included.
std::optional<ExportLayout> exportLayoutFromRawValue(std::string_view raw);
std::string_view title(ExportLayout layout);
std::string_view pattern(ExportLayout layout);

namespace ExportLayouts {

// Whether a path below an export folder has the depth of some layout's pictures.
bool isPictureDepth(std::size_t pieces);
// The layout of a folder read back from disk whose deepest picture has that
// many pieces; the first layout when no layout's pictures lie that deep.
ExportLayout readBack(std::size_t deepestPicture);

}  // namespace ExportLayouts
}  // namespace veltrix
