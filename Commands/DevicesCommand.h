#pragma once
// `veltrix devices`: the available simulators, one per line.

#include "Commands/Command.h"

#include <memory>

namespace veltrix {

class DevicesCommand final : public Command {
public:
    CommandInfo info() const override;
    void run(CommandIO& io) override;
};

std::unique_ptr<Command> makeDevicesCommand();

}  // namespace veltrix
