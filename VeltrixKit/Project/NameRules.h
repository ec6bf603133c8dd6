#pragma once
// The two name checks shared by validation, new-project planning and
// template validation. Names that pass isPathSafe become path components.

#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// Whether a name can be one file or folder name: not empty, not "." or "..",
// and made only of ASCII letters, digits, "-", "_" and ".".
bool isPathSafe(std::string_view name);

// The names that repeat an earlier name of the list when letter case is
// ignored, in list order, written as in the list. The first occurrence is
// never reported.
std::vector<std::string> sameIgnoringCase(const std::vector<std::string>& names);

}  // namespace veltrix
