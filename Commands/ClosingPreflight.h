#pragma once
// The preflight problems of the captures a run has just made, logged at the
// end of `veltrix run`.

#include "Commands/Command.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <string_view>
#include <vector>

namespace veltrix {

// Checks the run's records against the set's and logs their problems, then
// a count line; only the run's captures are read. The set's records are the
// run's own when it hands them over, else its manifest's. A check that fails
// is passed over without a word: it never changes what the run reports.
void printClosingPreflight(const ProjectBundle& bundle, std::string_view set, const std::vector<CellRecord>& runRecords,
                           CommandIO& io, const std::vector<CellRecord>* setRecords = nullptr);

}  // namespace veltrix
