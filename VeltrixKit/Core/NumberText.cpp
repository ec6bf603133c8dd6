#include "VeltrixKit/Core/NumberText.h"

#include <charconv>

namespace veltrix {

std::string fixedText(double value, int decimals) {
    // Enough for the largest double written out in full.
    char digits[400];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    if (error != std::errc{}) return "?";
    return std::string(digits, end);
}

}  // namespace veltrix
