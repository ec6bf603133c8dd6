#include "VeltrixKit/Project/PreflightCheck.h"

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverInOrder(preflightChecks, [](const PreflightCheckRow& row) { return row.check; }),
              "every preflight check has its row, in order");

namespace {

const PreflightCheckRow* rowOf(PreflightCheck check) {
    const auto at = static_cast<std::size_t>(check);
    return at < preflightChecks.size() ? &preflightChecks[at] : nullptr;
}

}  // namespace

std::string_view rawValue(PreflightCheck check) {
    const PreflightCheckRow* row = rowOf(check);
    return row ? row->rawValue : std::string_view{};
}

std::string_view title(PreflightCheck check) {
    const PreflightCheckRow* row = rowOf(check);
    return row ? row->title : std::string_view{};
}

}  // namespace veltrix
