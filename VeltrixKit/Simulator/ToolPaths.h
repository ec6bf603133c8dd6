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

// Whether `path`, as given, names an executable regular file.
bool isExecutable(const std::filesystem::path& path);

}  // namespace veltrix::ToolPaths
