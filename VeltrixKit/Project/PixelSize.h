#pragma once
// A width and a height in pixels; stored as the array [width, height].

#include "VeltrixKit/Core/JsonFwd.h"

#include <cstddef>
#include <functional>
#include <string>

namespace veltrix {

// The largest picture Veltrix draws or decodes, a canvas as much as a capture
// or a pose: App Store screenshots are a few megapixels, and a header can
// claim any size.
inline constexpr int largestPictureSide = 16384;
inline constexpr double largestPictureArea = 100'000'000;

struct PixelSize {
    int width = 0;
    int height = 0;

    // "1320 × 2868"
    std::string description() const;
    // Within the bound above.
    bool isDrawable() const;
    bool operator==(const PixelSize&) const = default;
};

// Reads the first two elements as integers; further elements are ignored.
void decode(const json::Value& value, PixelSize& size);
json::Node encode(const PixelSize& size);

}  // namespace veltrix

template <>
struct std::hash<veltrix::PixelSize> {
    std::size_t operator()(const veltrix::PixelSize& s) const noexcept {
        return std::hash<long long>{}((static_cast<long long>(s.width) << 32) ^ static_cast<unsigned int>(s.height));
    }
};
