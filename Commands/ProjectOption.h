#pragma once
// What every command that works on a project shares: the -p/--project option
// and the choice of the capture set.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace veltrix {

struct Project;

struct ProjectOption {
    std::string project = ".";

    // Declares -p/--project on the command's parser node.
    void addTo(CLI::App& app);
};

// The given set name unchanged (whether the project has it is the matrix's
// check), else the project's only set; with several sets and none given a
// CLIError lists them.
std::string setName(const std::optional<std::string>& given, const Project& project);

}  // namespace veltrix
