#pragma once
// The five preflight checks, in their fixed order (which is also their ordering).

#include "VeltrixKit/Project/EnumRows.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace veltrix {

// Defined only here, so an edit to the checks rebuilds only their readers:
// headers that just hold a check declare `enum class PreflightCheck : int;`
// and start it at PreflightCheck{}, the placeholder check. It is read and
// written with the settings (PreflightSettings.h).
enum class PreflightCheck : int { placeholder, number, date, untranslated, statusBar };
static_assert(PreflightCheck{} == PreflightCheck::placeholder);

// One row a check, in the order of PreflightCheck; what names a check reads
// it here. What each check finds is its rule's (Preflight/PreflightRules.h).
struct PreflightCheckRow {
    PreflightCheck check;
    std::string_view rawValue;  // in project.json
    std::string_view title;     // the name users see
};

inline constexpr auto preflightChecks = std::to_array<PreflightCheckRow>({
    {PreflightCheck::placeholder, "placeholder", "Placeholder Text"},
    {PreflightCheck::number, "number", "Numbers"},
    {PreflightCheck::date, "date", "Dates and Times"},
    {PreflightCheck::untranslated, "untranslated", "Translation"},
    {PreflightCheck::statusBar, "statusBar", "Status Bar"},
});

inline constexpr std::array<PreflightCheck, preflightChecks.size()> allPreflightChecks = [] {
    std::array<PreflightCheck, preflightChecks.size()> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = preflightChecks[i].check;
    return all;
}();

// (check, raw value) pairs, as the raw-value lookups take them.
inline constexpr std::array<std::pair<PreflightCheck, std::string_view>, preflightChecks.size()>
    preflightCheckRawValues = [] {
        std::array<std::pair<PreflightCheck, std::string_view>, preflightChecks.size()> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = {preflightChecks[i].check, preflightChecks[i].rawValue};
        return all;
    }();

// Both "" for a value outside the enumeration.
std::string_view rawValue(PreflightCheck check);
std::string_view title(PreflightCheck check);

}  // namespace veltrix
