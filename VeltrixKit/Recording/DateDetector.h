#pragma once
// Finds dates and times written as English phrases in free text ("next week",
// "in two days", "noon", "May first"). Only asked about texts of two or more
// words that hold no digit and no weekday, month or relative word.

#include <string_view>

namespace veltrix::DateDetector {

bool findsDate(std::string_view text);

}  // namespace veltrix::DateDetector
