#pragma once
// Messages end as sentences do, also when a path or a quoted text closes
// them, and a reason carried inside one doesn't bring a second full stop.

#include <string>

namespace veltrix {

// The text with a full stop after it, unless it already ends with ".", "!",
// "?" or "…"; empty text stays empty.
std::string sentence(std::string text);

}  // namespace veltrix
