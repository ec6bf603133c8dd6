#include "VeltrixKit/Simulator/AXeLocator.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/ToolPaths.h"

#include <algorithm>
#include <filesystem>
#include <vector>

extern char** environ;

namespace veltrix::AXeLocator {

namespace fs = std::filesystem;

std::optional<std::string> locate(const Environment& environment) {
    if (auto given = environment.find("LUMENO_AXE"); given != environment.end())
        return ToolPaths::isExecutable(given->second) ? std::optional(given->second) : std::nullopt;
    for (const char* place : {"/opt/homebrew/bin/axe", "/usr/local/bin/axe"}) {
        std::string path = ToolPaths::resolve(place);
        if (ToolPaths::isExecutable(path)) return path;
    }
    fs::path npx = homeFolder() / ".npm/_npx";
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(npx, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        fs::path candidate = npx / name / "node_modules/xcodebuildmcp/bundled/axe";
        if (ToolPaths::isExecutable(candidate)) return candidate.string();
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
