/*
 * Writes a double as text that reads back to the same value, in fixed notation or, for very small
 * and very large magnitudes, with an exponent.
 */
#include "VeltrixKit/Render/Templates/DecimalText.h"

#include <charconv>
#include <cmath>

namespace veltrix {

std::string decimalText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Zero is kept out of the exponent form, so it reads "0.0".
    const bool exponent = magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16);
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                            exponent ? std::chars_format::scientific : std::chars_format::fixed);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (!exponent && text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace veltrix
