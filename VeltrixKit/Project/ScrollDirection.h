/*
 * Pairs the direction enumeration with the table of texts that its lookups and JSON forms read.
 */
#pragma once
// Which way a scroll-to step swipes the screen.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/EnumRows.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace veltrix {

enum class ScrollDirection { down, up };

// A new direction needs a row here and an entry in the list below, both in enumerator order;
// static_asserts in ScrollDirection.cpp stop the build otherwise.
inline constexpr std::array<std::pair<ScrollDirection, std::string_view>, 2> scrollDirectionRawValues{{
    {ScrollDirection::down, "down"},
    {ScrollDirection::up, "up"},
}};

// down, then up.
inline constexpr std::array<ScrollDirection, 2> allScrollDirections{ScrollDirection::down, ScrollDirection::up};

std::string_view rawValue(ScrollDirection direction);
// Empty when no row matches exactly.
std::optional<ScrollDirection> scrollDirectionFromRawValue(std::string_view raw);

void decode(const json::Value& value, ScrollDirection& direction);
json::Node encode(ScrollDirection direction);

}  // namespace veltrix
