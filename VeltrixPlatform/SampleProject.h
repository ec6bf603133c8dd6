#pragma once
// Where the application installs its copy of the sample project.

#include <filesystem>

namespace veltrix {

struct SampleProject {
    // "Sample Project" in the application's own data folder (named by its
    // bundle identifier) under $XDG_DATA_HOME, else ~/.local/share.
    static std::filesystem::path installed();
};

}  // namespace veltrix
