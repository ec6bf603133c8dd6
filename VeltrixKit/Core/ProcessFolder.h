#pragma once
// Working folders named for the process that made them: "<prefix><pid>.<UUID>".
// Whoever makes one first removes those of the same prefix whose process is
// gone, so what a killed process left is cleared by the next one.

#include <filesystem>
#include <string_view>

namespace veltrix {

// A new folder in `parent` (made when missing). Throws
// std::filesystem::filesystem_error when it can't be made.
std::filesystem::path makeProcessFolder(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace veltrix
