/*
 * Measures how far one picture differs from another in a single walk over both byte arrays,
 * counting changed pixels and widening a box around them, then gives both relative to the
 * picture's size.
 */
#include "VeltrixKit/Png/PixelBuffer.h"

#include <algorithm>
#include <cstdlib>

namespace veltrix {

PixelComparison PixelBuffer::compared(const PixelBuffer& older, std::uint8_t tolerance) const {
    const std::size_t pixels =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    // A buffer that does not hold its stated pixels cannot be compared byte for byte.
    if (width != older.width || height != older.height || bytes.empty() || pixels == 0 || bytes.size() != 4 * pixels ||
        older.bytes.size() != bytes.size())
        return {1.0, UnitRect::whole()};
    std::size_t changed = 0;
    // The box starts inside out, so the first changed pixel sets all four edges.
    int minX = width, minY = height, maxX = -1, maxY = -1;
    const std::uint8_t* a = bytes.data();
    const std::uint8_t* b = older.bytes.data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, a += 4, b += 4) {
            // Bytes are subtracted as int, so a darker pixel gives a negative difference instead
            // of wrapping.
            if (std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
                std::abs(a[2] - b[2]) <= tolerance && std::abs(a[3] - b[3]) <= tolerance)
                continue;
            ++changed;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    if (changed == 0) return {0.0, std::nullopt};
    const double w = width, h = height;
    // Both edges are inclusive, hence the + 1: one changed pixel at x = 3 of width 4 gives x 0.75
    // and width 0.25.
    return {static_cast<double>(changed) / static_cast<double>(pixels),
            UnitRect{minX / w, minY / h, (maxX - minX + 1) / w, (maxY - minY + 1) / h}};
}

}  // namespace veltrix
