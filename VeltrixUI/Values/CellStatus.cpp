/*
 * Turns a status into its text and back through one table, so the two directions cannot disagree.
 */
#include "VeltrixUI/Values/CellStatus.h"

#include "VeltrixKit/Project/EnumRows.h"
#include "VeltrixKit/Project/RawValueTable.h"

#include <array>
#include <utility>

namespace veltrix::ui {

namespace {
using S = CellStatus;
constexpr std::array<std::pair<S, std::string_view>, 9> statusRawValues{{
    {S::none, "none"},
    {S::queued, "queued"},
    {S::running, "running"},
    {S::captured, "captured"},
    {S::unsettled, "unsettled"},
    {S::failed, "failed"},
    {S::signedOut, "signedOut"},
    {S::outOfDate, "outOfDate"},
    {S::needsReview, "needsReview"},
}};
// A status added without its row, or rows out of the enum's order, stops the build here instead of
// giving a wrong text at run time.
static_assert(rowsCoverInOrder(statusRawValues), "every status has its raw value, in order");
}  // namespace

std::string_view rawValue(CellStatus status) { return rawValueIn(statusRawValues, status); }

std::optional<CellStatus> cellStatusFromRawValue(std::string_view raw) { return caseIn(statusRawValues, raw); }

}  // namespace veltrix::ui
