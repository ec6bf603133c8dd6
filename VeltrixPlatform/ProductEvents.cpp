/*
 * Converts usage events and surfaces to their raw text and back, with one constant table for each
 * enum serving both directions. The public functions pass a table to one of two linear lookups, so
 * a spelling is written in one place and both directions agree on it.
 */
#include "VeltrixPlatform/ProductEvents.h"
#include "VeltrixKit/Project/EnumRows.h"

#include <array>
#include <utility>

namespace veltrix {
namespace {

constexpr std::array<std::pair<ProductEvent, std::string_view>, 3> eventValues{{
    {ProductEvent::ownAppCaptureCompleted, "own_app_capture_completed"},
    {ProductEvent::ownAppExportCompleted, "own_app_export_completed"},
    {ProductEvent::ownAppWorkflowOpened, "own_app_workflow_opened"},
}};
static_assert(rowsCoverInOrder(eventValues), "every event has its raw value, in order");

constexpr std::array<std::pair<ProductSurface, std::string_view>, 2> surfaceValues{{
    {ProductSurface::gui, "gui"},
    {ProductSurface::cli, "cli"},
}};
static_assert(rowsCoverInOrder(surfaceValues), "every surface has its raw value, in order");

template <class Table, class Enum>
std::string_view rawOf(const Table& table, Enum value) {
    for (const auto& [item, raw] : table)
        if (item == value) return raw;
    // Only an enum value outside the table, such as one cast from a number, gets here and gives
    // empty text.
    return {};
}

// Enum comes first because it can't be deduced from the arguments: callers name it and Table is
// deduced. The match is exact, so "GUI" gives none.
template <class Enum, class Table>
std::optional<Enum> valueOf(const Table& table, std::string_view raw) {
    for (const auto& [item, text] : table)
        if (text == raw) return item;
    return std::nullopt;
}

}  // namespace

std::string_view rawValue(ProductEvent event) { return rawOf(eventValues, event); }
std::string_view rawValue(ProductSurface surface) { return rawOf(surfaceValues, surface); }
std::optional<ProductEvent> productEvent(std::string_view raw) { return valueOf<ProductEvent>(eventValues, raw); }
std::optional<ProductSurface> productSurface(std::string_view raw) {
    return valueOf<ProductSurface>(surfaceValues, raw);
}

}  // namespace veltrix
