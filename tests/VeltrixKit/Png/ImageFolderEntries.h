#pragma once
// The names in a folder, to see what a write or a wait left behind.

#include <filesystem>
#include <string>
#include <vector>

namespace veltrix::testing {

inline std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) out.push_back(e.path().filename().string());
    return out;
}

}  // namespace veltrix::testing
