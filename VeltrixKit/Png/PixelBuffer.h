#pragma once
// Pixels as premultiplied sRGB RGBA bytes, row after row from the top.

#include "VeltrixKit/Project/UnitRect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace veltrix {

struct PixelComparison {
    double fraction = 0;                            // changed pixels / all pixels
    std::optional<UnitRect> region = std::nullopt;  // bounding box of the changes; none when nothing changed
    bool operator==(const PixelComparison&) const = default;
};

struct PixelBuffer {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes{};  // 4 × width × height

    // Called on the newer buffer. A pixel changed when any of its four bytes
    // differs by more than `tolerance`; a size mismatch is a whole-picture change.
    PixelComparison compared(const PixelBuffer& older, std::uint8_t tolerance) const;
    double changedFraction(const PixelBuffer& older, std::uint8_t tolerance) const {
        return compared(older, tolerance).fraction;
    }
    bool operator==(const PixelBuffer&) const = default;
};

}  // namespace veltrix
