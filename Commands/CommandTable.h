#pragma once
// The root command's subcommands, in the order help lists them.

#include "Commands/Command.h"

#include <memory>
#include <vector>

namespace veltrix {

std::vector<std::unique_ptr<Command>> rootSubcommands();

}  // namespace veltrix
