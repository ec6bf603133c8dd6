#pragma once
// Where the application installs its copy of the sample project.

#include <filesystem>
#include <optional>

namespace veltrix {

struct Cell;
struct Project;

struct SampleProject {
    // "Sample Project" in the application's own data folder (named by its
    // bundle identifier) under $XDG_DATA_HOME, else ~/.local/share.
    static std::filesystem::path installed();
    // The Today screen in English on iphone-6.9, light, of the set "app-store".
    static std::optional<Cell> firstCapture(const Project& project);
};

}  // namespace veltrix
