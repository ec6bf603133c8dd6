#pragma once
// Small text readers shared by the app-clock setting and the preflight date
// rules, which read hand-written times and days the same lenient way.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix::text {

// Splits at every `separator` and drops the empty pieces.
std::vector<std::string_view> piecesOf(std::string_view text, char separator);

// A whole decimal number with an optional leading "+" or "-" and nothing
// else around it; nothing when it does not fit in 64 bits.
std::optional<std::int64_t> wholeNumber(std::string_view text);

// The pieces that read as whole numbers, in order; the others are dropped.
std::vector<std::int64_t> wholeNumbersOf(std::string_view text, char separator);

// Trims spaces and tabs, and nothing else, at both ends.
std::string_view trimmedOfBlanks(std::string_view text);

// Trims white space at both ends, but not line breaks.
std::string trimmedOfSpaces(std::string_view text);

}  // namespace veltrix::text
