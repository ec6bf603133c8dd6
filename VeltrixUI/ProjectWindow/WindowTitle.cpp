/*
 * Builds the window title from the last component of the folder's path and an optional subtitle.
 */
#include "VeltrixUI/ProjectWindow/WindowTitle.h"

namespace veltrix::ui::WindowTitle {

std::string folderName(const std::filesystem::path& folder) {
    std::filesystem::path trimmed = folder;
    // A trailing slash leaves the filename empty: "/a/b/" becomes "/a/b" and gives "b", while "/"
    // stays whole.
    if (!trimmed.has_filename() && trimmed.has_parent_path() && trimmed != trimmed.root_path())
        trimmed = trimmed.parent_path();
    const std::string name = trimmed.filename().string();
    return name.empty() ? folder.string() : name;
}

std::string title(const std::filesystem::path& folder, const std::string& subtitle) {
    const std::string name = folderName(folder);
    return subtitle.empty() ? name : name + " \u2014 " + subtitle;
}

}  // namespace veltrix::ui::WindowTitle
