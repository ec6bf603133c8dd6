#pragma once
// The twelve text sizes. Their raw values are both the JSON values and the
// names the simulator tool takes for its content size.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/EnumRows.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace veltrix {

enum class ContentSize {
    extraSmall,
    small,
    medium,
    large,
    extraLarge,
    extraExtraLarge,
    extraExtraExtraLarge,
    accessibilityMedium,
    accessibilityLarge,
    accessibilityExtraLarge,
    accessibilityExtraExtraLarge,
    accessibilityExtraExtraExtraLarge,
};

inline constexpr std::array<std::pair<ContentSize, std::string_view>, 12> contentSizeRawValues{{
    {ContentSize::extraSmall, "extra-small"},
    {ContentSize::small, "small"},
    {ContentSize::medium, "medium"},
    {ContentSize::large, "large"},
    {ContentSize::extraLarge, "extra-large"},
    {ContentSize::extraExtraLarge, "extra-extra-large"},
    {ContentSize::extraExtraExtraLarge, "extra-extra-extra-large"},
    {ContentSize::accessibilityMedium, "accessibility-medium"},
    {ContentSize::accessibilityLarge, "accessibility-large"},
    {ContentSize::accessibilityExtraLarge, "accessibility-extra-large"},
    {ContentSize::accessibilityExtraExtraLarge, "accessibility-extra-extra-large"},
    {ContentSize::accessibilityExtraExtraExtraLarge, "accessibility-extra-extra-extra-large"},
}};

// The twelve sizes, smallest first.
inline constexpr std::array<ContentSize, 12> allContentSizes = [] {
    std::array<ContentSize, 12> all{};
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = contentSizeRawValues[i].first;
    return all;
}();

std::string_view rawValue(ContentSize size);
// Exact match only: "Large" is not a content size.
std::optional<ContentSize> contentSizeFromRawValue(std::string_view raw);

void decode(const json::Value& value, ContentSize& size);
json::Node encode(ContentSize size);

}  // namespace veltrix
