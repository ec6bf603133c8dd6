#include "VeltrixKit/Simulator/AXeLocator.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/ToolPaths.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

extern char** environ;

namespace veltrix::AXeLocator {

namespace fs = std::filesystem;

namespace {

bool executable(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> locate(const Environment& environment) {
    if (auto given = environment.find("LUMENO_AXE"); given != environment.end())
        return executable(given->second) ? std::optional(given->second) : std::nullopt;
    for (const char* place : {"/opt/homebrew/bin/axe", "/usr/local/bin/axe"}) {
        std::string path = ToolPaths::resolve(place);
        if (executable(path)) return path;
    }
    fs::path npx = homeFolder() / ".npm/_npx";
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(npx, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        fs::path candidate = npx / name / "node_modules/xcodebuildmcp/bundled/axe";
        if (executable(candidate)) return candidate.string();
    }
    return std::nullopt;
}

Environment processEnvironment() {
    Environment out;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        auto eq = text.find('=');
        if (eq == std::string::npos) continue;
        out.emplace(text.substr(0, eq), text.substr(eq + 1));
    }
    return out;
}

}  // namespace veltrix::AXeLocator
