#pragma once
// The text rules of recording, by ICU's character data: user-perceived
// characters (graphemes), numbers, letters, full lower-casing and folding.

#include <string>
#include <string_view>
#include <vector>

namespace veltrix::UnicodeText {

// The grapheme clusters of the text, in order, as UTF-8.
std::vector<std::string> graphemes(std::string_view text);
std::size_t length(std::string_view text);  // in graphemes

// Whether the grapheme's first scalar has a numeric type (any digit, fraction, Roman numeral…).
bool isNumber(std::string_view grapheme);
// Whether the grapheme's first scalar is Alphabetic.
bool isLetter(std::string_view grapheme);
// Whether it is a letter or has a numeric value.
bool isLetterOrNumber(std::string_view grapheme);

// Full Unicode lower-casing.
std::string lowercased(std::string_view text);
// Full case folding, then canonical decomposition without nonspacing marks, then lower case.
std::string folded(std::string_view text);

// Maximal runs of graphemes that pass `keep`; the others separate.
template <class Keep>
std::vector<std::string> runs(std::string_view text, Keep keep) {
    std::vector<std::string> out;
    std::string current;
    for (const std::string& g : graphemes(text)) {
        if (keep(g)) {
            current += g;
        } else if (!current.empty()) {
            out.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

}  // namespace veltrix::UnicodeText
