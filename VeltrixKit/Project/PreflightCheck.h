#pragma once
// The five preflight checks, in their fixed order (which is also their ordering).

#include "VeltrixKit/Core/Json.h"

#include <array>
#include <optional>
#include <string_view>

namespace veltrix {

enum class PreflightCheck { placeholder, number, date, untranslated, statusBar };

struct PreflightCheckInfo {
    PreflightCheck check;
    std::string_view rawValue;  // its JSON value
    std::string_view title;     // the name users see
};

inline constexpr std::array<PreflightCheckInfo, 5> preflightCheckTable{{
    {PreflightCheck::placeholder, "placeholder", "Placeholder Text"},
    {PreflightCheck::number, "number", "Numbers"},
    {PreflightCheck::date, "date", "Dates and Times"},
    {PreflightCheck::untranslated, "untranslated", "Translation"},
    {PreflightCheck::statusBar, "statusBar", "Status Bar"},
}};

inline constexpr std::array<PreflightCheck, 5> allPreflightChecks{
    PreflightCheck::placeholder, PreflightCheck::number, PreflightCheck::date, PreflightCheck::untranslated,
    PreflightCheck::statusBar};

std::string_view rawValue(PreflightCheck check);
std::string_view title(PreflightCheck check);
// Exact match only: "statusbar" is not a check.
std::optional<PreflightCheck> preflightCheckFromRawValue(std::string_view raw);

void decode(const json::Value& value, PreflightCheck& check);
json::Node encode(PreflightCheck check);

}  // namespace veltrix
