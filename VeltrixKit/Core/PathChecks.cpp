#include "VeltrixKit/Core/PathChecks.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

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

}  // namespace

bool PathChecks::staysInside(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return false;
    for (const std::string& piece : pieces(relative, true)) {
        if (piece.empty() || piece == "." || piece == "..") return false;
    }
    return true;
}

bool PathChecks::goesThroughLink(std::string_view relative, const fs::path& folder) {
    return linkOnTheWay(relative, folder).has_value();
}

std::optional<fs::path> PathChecks::linkOnTheWay(std::string_view relative, const fs::path& folder) {
    const std::vector<std::string> parts = pieces(relative, false);
    if (parts.size() < 2) return std::nullopt;
    fs::path on = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        on /= parts[i];
        std::error_code error;
        const fs::file_status status = fs::symlink_status(on, error);
        if (!error && fs::is_symlink(status)) return on;
    }
    return std::nullopt;
}

bool PathChecks::isPlainFile(const fs::path& item) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(item, error);
    if (error || !fs::exists(status)) return false;
    return fs::is_regular_file(status) || fs::is_symlink(status);
}

std::vector<std::string> PathChecks::files(const fs::path& under) {
    std::vector<std::string> out;
    std::error_code error;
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

bool PathChecks::holdsAnything(const fs::path& folder) {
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
    return !!error;
}

}  // namespace veltrix
