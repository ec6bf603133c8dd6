#pragma once

#include <string>
#include <vector>

namespace veltrix {

// Runs one command on its own thread while the main thread serves the event
// loop; returns the command's exit status once it has finished.
int runCommandLine(int argc, char** argv, const std::vector<std::string>& arguments);

}  // namespace veltrix
