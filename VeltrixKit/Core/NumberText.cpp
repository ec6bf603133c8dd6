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

std::string groupedNumber(long long value) {
    const std::string digits = std::to_string(value);
    const std::size_t first = value < 0 ? 1 : 0;
    std::string out = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        if (i > first && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace veltrix
