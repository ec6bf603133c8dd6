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
    // The keys of the devices that could not be prepared, in run order.
    std::vector<std::string> failedDevices{};
    // Cells whose earlier capture stays, no record of this run: those of the
    // devices that failed, and those whose new picture couldn't be stored.
    int kept = 0;
    // Every record of the set as the run left its manifest, so what reads
    // the set after the run need not read the manifest again.
    std::vector<CellRecord> setRecords{};

    int captured() const;
    int unsettled() const;
    int failed() const;
    int signedOut() const;  // skipped records
    // Every record captured (also when there are none), every device prepared
    // and nothing left as it was.
    bool succeeded() const;
    // Each advice line once, in the order it first arose.
    std::vector<std::string> terminalHints() const;

    bool operator==(const RunSummary&) const = default;
};

}  // namespace veltrix
