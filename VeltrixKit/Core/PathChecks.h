#pragma once
// File checks that keep writes and deletions of exported and framed pictures
// inside their folder, shared by rendering, exports and release references.
// Pure checks: none of them throws.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct PathChecks {
    // A plain relative path that cannot leave its folder: not empty, not
    // absolute, and no empty, "." or ".." piece.
    static bool staysInside(std::string_view relative);
    // Whether a folder on the way from `folder` to the path's last piece is a
    // symbolic link; the last piece is not examined.
    static bool goesThroughLink(std::string_view relative, const std::filesystem::path& folder);
    // The first of those folders that is a symbolic link, or none.
    static std::optional<std::filesystem::path> linkOnTheWay(std::string_view relative,
                                                             const std::filesystem::path& folder);
    // Relative paths of the regular files below the folder; links not followed.
    static std::vector<std::string> files(const std::filesystem::path& under);
    // Anything other than folders and ".DS_Store" files; true when unreadable.
    static bool holdsAnything(const std::filesystem::path& folder);
    // A regular file, or a symbolic link itself (not followed).
    static bool isPlainFile(const std::filesystem::path& item);
};

}  // namespace veltrix
