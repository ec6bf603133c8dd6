/*
 * Decides which relative paths and folder contents an export may touch, mostly by looking at the
 * entries themselves rather than what links point at. The text checks (staysInside, isUsablePath,
 * isStagingName) never touch the disk, while the others ask the file system and turn its errors
 * into a plain answer. isUsablePath builds on staysInside, and goesThroughLink on linkOnTheWay. No
 * state is shared, so the order of calls doesn't matter.
 */
#include "VeltrixKit/Export/PathChecks.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>
#include <vector>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// With keepEmpty, "a//b" gives "a", "" and "b", which lets staysInside refuse doubled and trailing
// slashes; without it the empty piece is dropped.
std::vector<std::string> pieces(std::string_view path, bool keepEmpty) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view piece =
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (keepEmpty || !piece.empty()) out.emplace_back(piece);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

bool isHexGroup(std::string_view text) {
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

bool Exporter::staysInside(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return false;
    for (const std::string& piece : pieces(relative, true)) {
        // An empty piece comes from "a//b" or "a/", so those are refused along with the dot pieces
        // that could climb out of the folder.
        if (piece.empty() || piece == "." || piece == "..") return false;
    }
    return true;
}

bool Exporter::goesThroughLink(std::string_view relative, const fs::path& folder) {
    return linkOnTheWay(relative, folder).has_value();
}

std::optional<fs::path> Exporter::linkOnTheWay(std::string_view relative, const fs::path& folder) {
    const std::vector<std::string> parts = pieces(relative, false);
    if (parts.size() < 2) return std::nullopt;
    fs::path on = folder;
    // Stops before the last piece: for "en-US/phone/a.png" it looks at "en-US" and "en-US/phone".
    // The file itself and the starting folder are the caller's to check.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        on /= parts[i];
        std::error_code error;
        const fs::file_status status = fs::symlink_status(on, error);
        // A folder that doesn't exist yet is no link, so the walk goes on.
        if (!error && fs::is_symlink(status)) return on;
    }
    return std::nullopt;
}

bool Exporter::isPlainFile(const fs::path& item) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(item, error);
    if (error || !fs::exists(status)) return false;
    // A link counts by its own presence, even when its target is gone; a folder doesn't.
    return fs::is_regular_file(status) || fs::is_symlink(status);
}

std::vector<std::string> Exporter::files(const fs::path& under) {
    std::vector<std::string> out;
    std::error_code error;
    // The root is resolved because the files below are too; without it, a root reached through a
    // link would never match the prefix.
    const fs::path root = fs::canonical(under, error);
    if (error) return out;
    const std::string prefix = root.string() + "/";
    fs::recursive_directory_iterator it(under, fs::directory_options::none, error);
    if (error) return out;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || !fs::is_regular_file(status)) continue;
        const fs::path resolved = fs::canonical(it->path(), statusError);
        if (statusError) continue;
        const std::string path = resolved.string();
        if (path.rfind(prefix, 0) == 0) out.push_back(path.substr(prefix.size()));
    }
    return out;
}

bool Exporter::holdsAnything(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
    if (error) return true;
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) return true;
        if (it->path().filename() == ".DS_Store") continue;
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || fs::is_symlink(status) || !fs::is_directory(status)) return true;
    }
    // A failed step moves the iterator to the end, so the error is looked at again here: a folder
    // that can't be read counts as holding something.
    return !!error;
}

bool Exporter::isUsablePath(std::string_view relative) {
    if (!staysInside(relative)) return false;
    // One slash makes two pieces, "en-US/phone-01-home.png", and two slashes make three,
    // "en-US/phone/home-01.png"; these are the two layouts' shapes.
    const auto pieces = static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + 1;
    return (pieces == 2 || pieces == 3) && relative.size() >= 4 && relative.substr(relative.size() - 4) == ".png";
}

bool Exporter::isStagingName(std::string_view name) {
    if (name.rfind(stagingPrefix, 0) != 0) return false;
    const std::string_view uuid = name.substr(stagingPrefix.size());
    if (uuid.size() != 36) return false;
    // The groups of 8, 4, 4, 4 and 12 digits with four dashes make 36 characters, which puts the
    // dashes at 8, 13, 18 and 23.
    for (const std::size_t dash : {8u, 13u, 18u, 23u}) {
        if (uuid[dash] != '-') return false;
    }
    return isHexGroup(uuid.substr(0, 8)) && isHexGroup(uuid.substr(9, 4)) && isHexGroup(uuid.substr(14, 4)) &&
           isHexGroup(uuid.substr(19, 4)) && isHexGroup(uuid.substr(24, 12));
}

}  // namespace veltrix
