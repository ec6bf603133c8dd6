#pragma once
// The one-line text of an accessibility element: Button "Save" = 3 #save

#include <optional>
#include <string>

namespace veltrix::AccessibilityText {

std::string line(const std::optional<std::string>& type, const std::optional<std::string>& label,
                 const std::optional<std::string>& value, const std::optional<std::string>& identifier);

}  // namespace veltrix::AccessibilityText
