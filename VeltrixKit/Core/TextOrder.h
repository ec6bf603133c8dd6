#pragma once
// Texts compared as Unicode text: canonically equivalent texts are equal, and
// ascending order is code point order after canonical composition.

#include <string>
#include <string_view>

namespace veltrix {

// The text in canonical composition (NFC).
std::string composed(std::string_view text);
// Negative, zero or positive, as a comes before, equals or follows b.
int compareText(std::string_view a, std::string_view b);
inline bool textLess(std::string_view a, std::string_view b) { return compareText(a, b) < 0; }

}  // namespace veltrix
