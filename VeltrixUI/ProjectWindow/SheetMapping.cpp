/*
 * Maps a sheet request and a few facts about the window to the view to open and whether it can be
 * filled. The request alone picks the view, except for setup, where the report decides between
 * guide and checklist. name() gives each view a fixed text name.
 */
#include "VeltrixUI/ProjectWindow/SheetMapping.h"

#include "VeltrixKit/Simulator/Setup.h"

#include <type_traits>

namespace veltrix::ui::SheetMapping {

// One failed Xcode check is enough for the guide, wherever it stands in the report. A null report,
// or one where only other checks failed, gives the checklist.
SheetView setupView(const SetupReport* report) {
    if (report)
        for (const SetupCheck& check : report->checks)
            if (std::holds_alternative<SetupCheck::Xcode>(check.kind) && check.result == SetupCheck::Result::failed)
                return SheetView::captureSetupGuide;
    return SheetView::setupChecklist;
}

SheetChoice choose(const ProjectSheet& sheet, const Facts& facts) {
    return std::visit(
        [&](const auto& request) -> SheetChoice {
            using T = std::decay_t<decltype(request)>;
            if constexpr (std::is_same_v<T, ProjectSheet::Export>)
                return {SheetView::exportSheet, facts.hasExportContext};
            else if constexpr (std::is_same_v<T, ProjectSheet::SaveReleaseReference>)
                return {SheetView::saveReleaseReference, facts.hasBundle};
            else if constexpr (std::is_same_v<T, ProjectSheet::CompareRelease>)
                return {SheetView::releaseReview, facts.hasBundle};
            else if constexpr (std::is_same_v<T, ProjectSheet::Setup>)
                return {setupView(facts.setupReport), true};
            else if constexpr (std::is_same_v<T, ProjectSheet::NewTemplate>)
                return {SheetView::newTemplate, true};
            else if constexpr (std::is_same_v<T, ProjectSheet::NewSet>)
                return {SheetView::newSet, true};
            else if constexpr (std::is_same_v<T, ProjectSheet::ImportPoses>)
                return {SheetView::importPoses, true};
            else
                // The new-project window presents this one, never a project window.
                return {SheetView::nothing, false};
        },
        sheet.sheet);
}

std::string_view name(SheetView view) {
    // There is no default case, so a compiler that checks switches over enums can point out a view
    // without a name. The return after the switch covers values outside the enum. The names are
    // literals, so the returned view stays valid.
    switch (view) {
    case SheetView::exportSheet: return "export";
    case SheetView::saveReleaseReference: return "save-release-reference";
    case SheetView::releaseReview: return "release-review";
    case SheetView::captureSetupGuide: return "capture-setup-guide";
    case SheetView::setupChecklist: return "setup";
    case SheetView::newTemplate: return "new-template";
    case SheetView::newSet: return "new-set";
    case SheetView::importPoses: return "import-poses";
    case SheetView::nothing: return "nothing";
    }
    return "nothing";
}

}  // namespace veltrix::ui::SheetMapping
