#pragma once
// The App Store's accepted screenshot sizes, grouped into display categories,
// and the exact-size lookup in that one table.

#include "VeltrixKit/Project/PixelSize.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix::AppStoreSizes {

struct Category {
    std::string name;
    std::vector<PixelSize> sizes;  // portrait, then landscape, then further sizes as listed
    std::optional<std::string> display;
    std::string slotKey;
    bool operator==(const Category&) const = default;
};

// The 14 categories in table order, built once.
const std::vector<Category>& categories();
// The first category holding exactly this width and height.
std::optional<Category> category(const PixelSize& size);
bool isAccepted(const PixelSize& size);

}  // namespace veltrix::AppStoreSizes
