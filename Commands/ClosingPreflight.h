#pragma once
// The preflight problems of the captures a run has just made, logged at the
// end of `veltrix run`.

#include "Commands/Command.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/CellRecord.h"

#include <string_view>
#include <vector>

namespace veltrix {

// Checks the set and logs the problems of the run's records, then a count
// line. A check that fails is passed over without a word: it never changes
// what the run reports.
void printClosingPreflight(const ProjectBundle& bundle, std::string_view set, const std::vector<CellRecord>& runRecords,
                           CommandIO& io);

}  // namespace veltrix
