#pragma once
// The macOS tool paths stay as they are in command lines and messages. Where
// such a path does not exist on this machine and the stand-in folder holds a
// program of that name, the program in the stand-in folder runs instead.

#include <filesystem>
#include <optional>
#include <string>

namespace veltrix::ToolPaths {

// LUMENO_TOOLS when set, otherwise ../standins/bin beside the real executable.
std::optional<std::filesystem::path> standInFolder();

// The path to execute for `path`: unchanged unless it is one of the mapped
// tool paths, missing here, and present in the stand-in folder.
std::string resolve(const std::string& path);

// Whether `path` names an executable regular file, after the mapping.
bool isExecutableFile(const std::string& path);
// The same test on the path as given, without the mapping.
bool isExecutable(const std::filesystem::path& path);

}  // namespace veltrix::ToolPaths
