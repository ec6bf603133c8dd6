/*
 * Derives a preflight card's heading, marks and tree file from a list of problems and a record. A
 * problem's element links it to the tree: its `treeIndex` is both the first highlight and what
 * rows are compared with.
 */
#include "VeltrixUI/CaptureInspection/PreflightCardRules.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/CellRecord.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <algorithm>

namespace veltrix::ui::PreflightCardRules {

std::string heading(std::size_t problems) {
    return problems == 1 ? std::string("Problem") : std::to_string(problems) + " Problems";
}

std::optional<int> firstHighlight(const std::vector<PreflightProblem>& problems) {
    for (const PreflightProblem& problem : problems)
        if (problem.element) return problem.element->treeIndex;
    return std::nullopt;
}

bool isHighlighted(const PreflightProblem& problem, const std::optional<int>& highlight) {
    // Both sides must exist, so a problem without an element stays unmarked even when nothing is
    // highlighted. Problems that share an element are marked together.
    return problem.element && highlight && problem.element->treeIndex == *highlight;
}

std::optional<std::filesystem::path> treeFile(const CellRecord& record,
                                              const std::optional<std::filesystem::path>& outputRoot) {
    if (!outputRoot || !record.accessibilityTree) return std::nullopt;
    return pathBelow(*outputRoot, *record.accessibilityTree);
}

bool showsTree(const std::vector<PreflightProblem>& problems) {
    // The same test as in `firstHighlight`, so a shown tree has a first mark.
    return std::any_of(problems.begin(), problems.end(),
                       [](const PreflightProblem& p) { return p.element.has_value(); });
}

}  // namespace veltrix::ui::PreflightCardRules
