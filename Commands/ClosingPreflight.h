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
// a count line; only the run's captures are read. A check that fails is passed over without a word: it never changes
// what the run reports.
void printClosingPreflight(const ProjectBundle& bundle, std::string_view set, const std::vector<CellRecord>& runRecords,
                           CommandIO& io);

}  // namespace veltrix
