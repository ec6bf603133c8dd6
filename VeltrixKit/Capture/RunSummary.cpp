#include "VeltrixKit/Capture/RunSummary.h"

#include <algorithm>

namespace veltrix {

namespace {
int count(const std::vector<CellRecord>& records, CellRecord::Status status) {
    return static_cast<int>(
        std::count_if(records.begin(), records.end(), [&](const CellRecord& r) { return r.status == status; }));
}
}  // namespace

int RunSummary::captured() const { return count(records, CellRecord::Status::captured); }
int RunSummary::unsettled() const { return count(records, CellRecord::Status::unsettled); }
int RunSummary::failed() const { return count(records, CellRecord::Status::failed); }
int RunSummary::signedOut() const { return count(records, CellRecord::Status::skipped); }
bool RunSummary::succeeded() const {
    return failedDevices.empty() && kept == 0 && captured() == static_cast<int>(records.size());
}

std::vector<std::string> RunSummary::terminalHints() const {
    std::vector<std::string> hints;
    for (const CellRecord& record : records) {
        // The record's own hint follows the same two rules in the same order.
        std::optional<std::string> hint = record.terminalHint();
        if (hint && std::find(hints.begin(), hints.end(), *hint) == hints.end()) hints.push_back(std::move(*hint));
    }
    return hints;
}

}  // namespace veltrix
