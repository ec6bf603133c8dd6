#pragma once
// Light or dark, stored and handed to the simulator tool as its raw value.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/EnumRows.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace veltrix {

enum class Appearance { light, dark };

inline constexpr std::array<std::pair<Appearance, std::string_view>, 2> appearanceRawValues{{
    {Appearance::light, "light"},
    {Appearance::dark, "dark"},
}};

// light, then dark.
inline constexpr std::array<Appearance, 2> allAppearances{Appearance::light, Appearance::dark};

std::string_view rawValue(Appearance appearance);
// Exact match only: "Dark" is not an appearance.
std::optional<Appearance> appearanceFromRawValue(std::string_view raw);

void decode(const json::Value& value, Appearance& appearance);
json::Node encode(Appearance appearance);

}  // namespace veltrix
