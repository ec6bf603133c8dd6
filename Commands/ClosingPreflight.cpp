#include "Commands/ClosingPreflight.h"

#include "Commands/ProblemText.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Preflight/Preflight.h"
#include "VeltrixKit/Records/RunManifest.h"

#include <algorithm>
#include <exception>
#include <set>

namespace veltrix {

void printClosingPreflight(const ProjectBundle& bundle, std::string_view set, const std::vector<CellRecord>& runRecords,
                           CommandIO& io, const std::vector<CellRecord>* setRecords) {
    std::set<std::string> made;
    for (const CellRecord& record : runRecords) made.insert(record.id);
    if (made.empty()) return;
    PreflightReport report;
    try {
        // The records of the whole set, as the run merged them; the files of this run's captures only.
        if (!bundle.project.sets.contains(std::string(set))) return;
        if (setRecords) {
            report = Preflight{bundle}.check(set, *setRecords, made);
        } else {
            const RunManifest manifest = RunManifest::load(RunManifest::file(bundle.outputRoot(), set), set);
            report = Preflight{bundle}.check(set, manifest.cells, made);
        }
    } catch (const std::exception&) {
        return;
    }
    if (report.problems.empty()) return;

    io.log("");
    for (const PreflightProblem& problem : report.problems) io.log(terminalDescription(problem));
    io.log("Preflight: " + text::counted(report.problems.size(), "problem") +
           " in this run's captures. `veltrix preflight` checks the whole set.");
}

}  // namespace veltrix
