#include "VeltrixKit/Simulator/ToolPaths.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace veltrix::ToolPaths {

namespace {

constexpr std::array<std::string_view, 6> mappedPaths{
    "/usr/bin/xcrun",    "/usr/bin/xcode-select", "/usr/bin/ditto",
    "/usr/bin/codesign", "/opt/homebrew/bin/axe", "/usr/local/bin/axe",
};

}  // namespace

std::optional<std::filesystem::path> standInFolder() {
    if (const char* tools = std::getenv("LUMENO_TOOLS"); tools && *tools) return std::filesystem::path(tools);
    std::error_code error;
    // /proc/self/exe resolves links, so a program reached through a link finds its own build folder.
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return (self.parent_path() / ".." / "standins" / "bin").lexically_normal();
}

std::string resolve(const std::string& path) {
    bool mapped = false;
    for (auto candidate : mappedPaths) mapped = mapped || candidate == path;
    if (!mapped) return path;
    std::error_code error;
    if (std::filesystem::exists(path, error)) return path;
    auto folder = standInFolder();
    if (!folder) return path;
    auto standIn = *folder / std::filesystem::path(path).filename();
    return isExecutable(standIn) ? standIn.string() : path;
}

bool isExecutable(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace veltrix::ToolPaths
