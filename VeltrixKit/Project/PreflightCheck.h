#pragma once
// The five preflight checks, in their fixed order (which is also their ordering).

#include <array>
#include <string_view>
#include <utility>

namespace veltrix {

// Defined only here, so an edit to the checks rebuilds only their readers:
// headers that just hold a check declare `enum class PreflightCheck : int;`
// and start it at PreflightCheck{}, the placeholder check. It is read and
// written with the settings (PreflightSettings.h).
enum class PreflightCheck : int { placeholder, number, date, untranslated, statusBar };
static_assert(PreflightCheck{} == PreflightCheck::placeholder);

inline constexpr std::array<std::pair<PreflightCheck, std::string_view>, 5> preflightCheckRawValues{{
    {PreflightCheck::placeholder, "placeholder"},
    {PreflightCheck::number, "number"},
    {PreflightCheck::date, "date"},
    {PreflightCheck::untranslated, "untranslated"},
    {PreflightCheck::statusBar, "statusBar"},
}};

// The names users see.
inline constexpr std::array<std::pair<PreflightCheck, std::string_view>, 5> preflightCheckTitles{{
    {PreflightCheck::placeholder, "Placeholder Text"},
    {PreflightCheck::number, "Numbers"},
    {PreflightCheck::date, "Dates and Times"},
    {PreflightCheck::untranslated, "Translation"},
    {PreflightCheck::statusBar, "Status Bar"},
}};

inline constexpr std::array<PreflightCheck, 5> allPreflightChecks{PreflightCheck::placeholder, PreflightCheck::number,
                                                                  PreflightCheck::date, PreflightCheck::untranslated,
                                                                  PreflightCheck::statusBar};

std::string_view rawValue(PreflightCheck check);
std::string_view title(PreflightCheck check);

}  // namespace veltrix
