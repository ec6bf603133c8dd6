/*
 * Compares two lists of steps and words each resulting line for display and for reading out. The
 * comparison itself is `FlowChange`'s; the functions here take one change, or its kind, at a time.
 */
#include "VeltrixUI/CaptureInspection/FlowChangeRows.h"

#include "VeltrixUI/Editors/StepTexts.h"

#include <algorithm>

namespace veltrix::ui::FlowChangeRows {

std::vector<FlowChange> changes(const std::vector<FlowStep>& old, const std::vector<FlowStep>& now) {
    return FlowChange::changes(old, now);
}

std::string help(const FlowChange& change, const std::string& locale) {
    return StepTexts::title(change.step.kind()) + " " + StepTexts::detailedArgument(change.step, locale);
}

std::string accessibleName(const FlowChange& change, const std::string& locale) {
    switch (change.kind) {
    case FlowChange::Kind::removed: return "Removed: " + help(change, locale);
    case FlowChange::Kind::added: return "Added: " + help(change, locale);
    // Leaves the switch for the bare help below, as an unchanged step needs no prefix.
    case FlowChange::Kind::same: break;
    }
    return help(change, locale);
}

std::string marker(FlowChange::Kind kind) {
    switch (kind) {
    case FlowChange::Kind::removed: return "minus.circle.fill";
    case FlowChange::Kind::added: return "plus.circle.fill";
    case FlowChange::Kind::same: break;
    }
    return {};
}

// Rows of 120 points give 120, rows of 450 give 300.
double areaHeight(double rowsHeight) { return std::min(rowsHeight, widestArea); }

}  // namespace veltrix::ui::FlowChangeRows
