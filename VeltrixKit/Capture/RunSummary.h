#pragma once
// What a finished run returns: its records and the manifest's place, with
// the counts and terminal advice derived from them.

#include "VeltrixKit/Records/CellRecord.h"

#include <filesystem>
#include <string>
#include <vector>

namespace veltrix {

struct RunSummary {
    std::vector<CellRecord> records{};  // in the order the run produced them
    std::filesystem::path manifest{};

    int captured() const;
    int unsettled() const;
    int failed() const;
    int signedOut() const;  // skipped records
    bool succeeded() const;  // every record captured (also when there are none)
    // Each advice line once, in the order it first arose.
    std::vector<std::string> terminalHints() const;

    bool operator==(const RunSummary&) const = default;
};

}  // namespace veltrix
