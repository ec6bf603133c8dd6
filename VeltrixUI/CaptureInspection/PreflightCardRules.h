#pragma once
// What a capture's preflight card shows, as plain rules: its heading, the
// element it marks first, which rows are marked, and the saved tree it
// reads, which must lie inside the output folder.

#include "VeltrixKit/Preflight/PreflightProblem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct CellRecord;
}

namespace veltrix::ui::PreflightCardRules {

inline constexpr const char* ignoreHelp = "Let this through: writes it to preflight.ignore in project.json";
inline constexpr const char* byRule = "By a rule in project.json";
inline constexpr const char* findsHint = "Finds it in the accessibility tree";

// "Problem", or "<n> Problems".
std::string heading(std::size_t problems);
// The element of the first problem that has one.
std::optional<int> firstHighlight(const std::vector<PreflightProblem>& problems);
bool isHighlighted(const PreflightProblem& problem, const std::optional<int>& highlight);
// The capture's saved tree inside the output folder; none without a bundle,
// without a path, or for a path that leads out of the folder.
std::optional<std::filesystem::path> treeFile(const CellRecord& record,
                                              const std::optional<std::filesystem::path>& outputRoot);
// The tree shows while a current problem (not an ignored one) has an element.
bool showsTree(const std::vector<PreflightProblem>& problems);

}  // namespace veltrix::ui::PreflightCardRules
