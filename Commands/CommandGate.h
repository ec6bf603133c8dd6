#pragma once
// The command line's usage reporting: one event after a capture run or an
// export, handed to the environment's reporter, never for the shipped sample.

#include "Commands/CommandEnvironment.h"

namespace veltrix {

struct ProjectBundle;

struct CommandGate {
    // Returns once the reporter has; never fails the command.
    static void report(ProductEvent event, const ProjectBundle& bundle, const CommandEnvironment& environment) noexcept;
};

}  // namespace veltrix
