#pragma once
// Which sheet view a project sheet request opens, and whether it has content:
// a request the window cannot fill (no bundle, no export context, a new
// project) still opens a panel, an empty one, that closes like any other.

#include "VeltrixUI/Values/WindowRouting.h"

#include <optional>
#include <string_view>

namespace veltrix {
struct SetupReport;
}

namespace veltrix::ui {

enum class SheetView {
    exportSheet,
    saveReleaseReference,
    releaseReview,
    captureSetupGuide,
    setupChecklist,
    newTemplate,
    newSet,
    importPoses,
    nothing,
};

struct SheetChoice {
    SheetView view = SheetView::nothing;
    bool hasContent = false;
    bool operator==(const SheetChoice&) const = default;
};

namespace SheetMapping {
struct Facts {
    bool hasBundle = false;
    bool hasExportContext = false;
    // The setup model's report; none until the setup issue brings it.
    const SetupReport* setupReport = nullptr;
};

SheetChoice choose(const ProjectSheet& sheet, const Facts& facts);
// The guide when the report's first Xcode check that failed exists, else the checklist.
SheetView setupView(const SetupReport* report);
std::string_view name(SheetView view);
}  // namespace SheetMapping

}  // namespace veltrix::ui
