/*
 * Answers questions about single captures by scanning the report's problems; ignored findings do
 * not appear in either result.
 */
#include "VeltrixKit/Preflight/PreflightReport.h"

#include <algorithm>

namespace veltrix {

std::vector<std::string> PreflightReport::capturesWithProblems() const {
    std::vector<std::string> out;
    // Keeps first-seen order: problems on B, A, B give B, A.
    for (const PreflightProblem& problem : problems)
        if (std::find(out.begin(), out.end(), problem.capture) == out.end()) out.push_back(problem.capture);
    return out;
}

std::vector<PreflightProblem> PreflightReport::problemsFor(std::string_view capture) const {
    std::vector<PreflightProblem> out;
    for (const PreflightProblem& problem : problems)
        if (problem.capture == capture) out.push_back(problem);
    return out;
}

}  // namespace veltrix
