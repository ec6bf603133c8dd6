/*
 * Joins an element's parts into one line, with "Element" standing in for a missing type, and
 * absent or empty parts left out together with their punctuation.
 */
#include "VeltrixKit/Records/AccessibilityText.h"

namespace veltrix::AccessibilityText {

std::string line(const std::optional<std::string>& type, const std::optional<std::string>& label,
                 const std::optional<std::string>& value, const std::optional<std::string>& identifier) {
    std::string out = type ? *type : "Element";
    if (label && !label->empty()) out += " \"" + *label + "\"";
    if (value && !value->empty()) out += " = " + *value;
    if (identifier && !identifier->empty()) out += " #" + *identifier;
    return out;
}

}  // namespace veltrix::AccessibilityText
