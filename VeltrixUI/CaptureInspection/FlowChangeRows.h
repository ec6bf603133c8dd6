#pragma once
// The lines of the flow-changes popover: a capture's steps against the
// flow's steps now, each step unchanged, removed or added, with the texts a
// row shows and reads out.

#include "VeltrixKit/Records/FlowChange.h"

#include <string>
#include <vector>

namespace veltrix::ui::FlowChangeRows {

inline constexpr double widestArea = 300;
inline constexpr double popoverWidth = 400;

std::vector<FlowChange> changes(const std::vector<FlowStep>& old, const std::vector<FlowStep>& now);
// The kind's title and the detailed argument.
std::string help(const FlowChange& change, const std::string& locale = {});
// "Removed: " or "Added: " and the help; the help alone for an unchanged step.
std::string accessibleName(const FlowChange& change, const std::string& locale = {});
// The marker's symbol; none (a clear box) for an unchanged step.
std::string marker(FlowChange::Kind kind);
// The scrolling area is as high as its rows, up to 300 points.
double areaHeight(double rowsHeight);

}  // namespace veltrix::ui::FlowChangeRows
