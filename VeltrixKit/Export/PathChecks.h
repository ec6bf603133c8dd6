#pragma once
// File checks that keep writes and deletions of exported and framed pictures
// inside their folder. Pure checks: none of them throws.

#include <filesystem>
#include <string_view>

namespace veltrix::Exporter {

// A plain relative path that cannot leave its folder: not empty, not
// absolute, and no empty, "." or ".." piece.
bool staysInside(std::string_view relative);
// Whether a folder on the way from `folder` to the path's last piece is a
// symbolic link; the last piece is not examined.
bool goesThroughLink(std::string_view relative, const std::filesystem::path& folder);
// A regular file, or a symbolic link itself (not followed).
bool isPlainFile(const std::filesystem::path& item);

}  // namespace veltrix::Exporter
