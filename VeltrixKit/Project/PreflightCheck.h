#pragma once
// The five preflight checks, in their fixed order (which is also their ordering).

#include "VeltrixKit/Core/Json.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace veltrix {

enum class PreflightCheck { placeholder, number, date, untranslated, statusBar };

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

void decode(const json::Value& value, PreflightCheck& check);
json::Node encode(PreflightCheck check);

}  // namespace veltrix
