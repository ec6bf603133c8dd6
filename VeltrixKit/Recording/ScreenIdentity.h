#pragma once
// Whether two reads of a screen show the same screen: a screen is the set of
// its elements' "<type>|<label>|<identifier>" keys; values, frames and order
// play no part.

#include "VeltrixKit/Project/AccessibilityElement.h"

#include <string>
#include <vector>

namespace veltrix::ScreenIdentity {

std::string key(const AccessibilityElement& element);
// Every element; at least 90% of the larger key set shared.
bool sameScreen(const std::vector<AccessibilityElement>& a, const std::vector<AccessibilityElement>& b);
// Content only (no bars, tab or back buttons, scroll bars, application); at least 85% shared.
bool sameContent(const std::vector<AccessibilityElement>& a, const std::vector<AccessibilityElement>& b);

}  // namespace veltrix::ScreenIdentity
