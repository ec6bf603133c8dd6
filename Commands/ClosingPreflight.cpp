#include "Commands/ClosingPreflight.h"

#include "Commands/ProblemText.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Preflight/Preflight.h"

#include <algorithm>
#include <exception>
#include <set>

namespace veltrix {

void printClosingPreflight(const ProjectBundle& bundle, std::string_view set, const std::vector<CellRecord>& runRecords,
                           CommandIO& io) {
    PreflightReport report;
    try {
        report = Preflight{bundle}.check(set);
    } catch (const std::exception&) {
        return;
    }
    std::set<std::string> made;
    for (const CellRecord& record : runRecords) made.insert(record.id);
    std::vector<const PreflightProblem*> shown;
    for (const PreflightProblem& problem : report.problems)
        if (made.contains(problem.capture)) shown.push_back(&problem);
    if (shown.empty()) return;

    io.log("");
    for (const PreflightProblem* problem : shown) io.log(terminalDescription(*problem));
    io.log("Preflight: " + text::counted(shown.size(), "problem") +
           " in this run's captures. `veltrix preflight` checks the whole set.");
}

}  // namespace veltrix
