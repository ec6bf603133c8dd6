#pragma once
// Finds the AXe accessibility tool: LUMENO_AXE alone when set, else the usual
// install places (mapped to the stand-ins where they are missing), else the npx cache.

#include "VeltrixKit/Simulator/ProcessRunner.h"

#include <optional>
#include <string>

namespace veltrix::AXeLocator {

std::optional<std::string> locate(const Environment& environment);
// This process's environment as a map.
Environment processEnvironment();

}  // namespace veltrix::AXeLocator
