#pragma once
// The project window's title: the folder's name, then " — " and the
// subtitle (route and edit state) when there is one.

#include <filesystem>
#include <string>

namespace veltrix::ui::WindowTitle {

// The folder's last component; the whole path for a root folder.
std::string folderName(const std::filesystem::path& folder);
std::string title(const std::filesystem::path& folder, const std::string& subtitle);

}  // namespace veltrix::ui::WindowTitle
