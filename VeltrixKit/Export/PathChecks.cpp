#include "VeltrixKit/Export/PathChecks.h"

#include <string>
#include <system_error>
#include <vector>

namespace veltrix::Exporter {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> pieces(std::string_view path, bool keepEmpty) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (keepEmpty || !piece.empty()) out.emplace_back(piece);
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

}  // namespace

bool staysInside(std::string_view relative) {
    if (relative.empty() || relative.front() == '/') return false;
    for (const std::string& piece : pieces(relative, true)) {
        if (piece.empty() || piece == "." || piece == "..") return false;
    }
    return true;
}

bool goesThroughLink(std::string_view relative, const fs::path& folder) {
    const std::vector<std::string> parts = pieces(relative, false);
    if (parts.size() < 2) return false;
    fs::path on = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        on /= parts[i];
        std::error_code error;
        const fs::file_status status = fs::symlink_status(on, error);
        if (!error && fs::is_symlink(status)) return true;
    }
    return false;
}

bool isPlainFile(const fs::path& item) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(item, error);
    if (error || !fs::exists(status)) return false;
    return fs::is_regular_file(status) || fs::is_symlink(status);
}

}  // namespace veltrix::Exporter
