#pragma once
// Work refused, or stopped, because its project folder is no longer where it
// was loaded from: writing on would make a new folder at the old path.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace veltrix {

class ProjectFolderGone : public std::runtime_error {
public:
    explicit ProjectFolderGone(const std::filesystem::path& folder) : std::runtime_error(sentence(folder)) {}

    // "The project folder <path> was moved or deleted, so nothing is written into it."
    static std::string sentence(const std::filesystem::path& folder) {
        return "The project folder " + folder.string() + " was moved or deleted, so nothing is written into it.";
    }

    // Throws while the folder is not there.
    static void require(const std::filesystem::path& folder) {
        std::error_code ignored;
        if (!std::filesystem::is_directory(folder, ignored)) throw ProjectFolderGone(folder);
    }
};

}  // namespace veltrix
