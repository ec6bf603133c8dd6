#pragma once
// What one preflight run over a capture set found. Made once, by the driver;
// never stored in a file.

#include "VeltrixKit/Preflight/PreflightProblem.h"

#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct PreflightReport {
    std::vector<PreflightProblem> problems{};   // not silenced, in the driver's order
    std::vector<PreflightProblem> ignored{};    // silenced by an ignore entry
    std::vector<std::string> unchecked{};       // captures whose saved tree could not be read, or whose
                                                // texts a search gave up on part-way
    std::vector<std::string> withoutPicture{};  // unchecked captures whose screenshot is not on disk
    int checked = 0;                            // captures taken up, unchecked ones included

    // Ignored problems and unchecked captures do not count.
    bool passed() const { return problems.empty(); }
    // Passed, with every capture's picture there to ship.
    bool passedWhole() const { return passed() && withoutPicture.empty(); }
    // Distinct capture ids of the problems, in the order of their first problem.
    std::vector<std::string> capturesWithProblems() const;
    std::vector<PreflightProblem> problemsFor(std::string_view capture) const;

    bool operator==(const PreflightReport&) const = default;
};

}  // namespace veltrix
