/*
 * Calls the program's main with string streams in place of the terminal, so a test can compare
 * status, output and errors without starting a process.
 */
#pragma once
// Runs the tool in-process and keeps what it wrote.

#include "Commands/Veltrix.h"
#include "tests/support/BuildPaths.h"

#include <sstream>
#include <string>
#include <vector>

namespace veltrix::testing {

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

// The tree is only borrowed; with null, the overload of main that takes no tree is called.
inline CommandResult runVeltrix(const std::vector<std::string>& arguments, CommandTree* tree = nullptr,
                                const CommandEnvironment& environment = CommandEnvironment::defaultEnvironment()) {
    std::ostringstream out;
    std::ostringstream err;
    CommandIO io(out, err);
    CommandResult result;
    result.status = tree ? Veltrix::main(arguments, environment, io, *tree) : Veltrix::main(arguments, environment, io);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// The name is appended as it is, so it must not start with a slash.
inline std::string fixture(const std::string& name) {
    return veltrix::testing::sourcePath("/tests/Commands/fixtures/") + name;
}

}  // namespace veltrix::testing
