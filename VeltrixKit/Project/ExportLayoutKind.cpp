#include "VeltrixKit/Project/ExportLayoutKind.h"

#include <algorithm>

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(exportLayoutKinds, [](const ExportLayoutKind& row) { return row.layout; }),
              "every layout has its row, in order");

const ExportLayoutKind& exportLayoutKind(ExportLayout layout) {
    for (const ExportLayoutKind& each : exportLayoutKinds) {
        if (each.layout == layout) return each;
    }
    return exportLayoutKinds.front();
}

std::string_view rawValue(ExportLayout layout) { return exportLayoutKind(layout).rawValue; }

std::optional<ExportLayout> exportLayoutFromRawValue(std::string_view raw) {
    for (const ExportLayoutKind& each : exportLayoutKinds) {
        if (each.rawValue == raw) return each.layout;
    }
    return std::nullopt;
}

std::string_view title(ExportLayout layout) { return exportLayoutKind(layout).title; }

std::string_view pattern(ExportLayout layout) { return exportLayoutKind(layout).pattern; }

namespace ExportLayouts {

bool isPictureDepth(std::size_t pieces) {
    return std::any_of(exportLayoutKinds.begin(), exportLayoutKinds.end(),
                       [&](const ExportLayoutKind& each) { return each.depth == pieces; });
}

ExportLayout readBack(std::size_t deepestPicture) {
    for (const ExportLayoutKind& each : exportLayoutKinds) {
        if (each.depth == deepestPicture) return each.layout;
    }
    return exportLayoutKinds.front().layout;
}

}  // namespace ExportLayouts
}  // namespace veltrix
