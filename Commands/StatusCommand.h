#pragma once
// `veltrix status`: how each capture of one set stands, read from what runs
// saved and from the simulators' disks; exits 1 unless every cell is current.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"

#include <memory>
#include <optional>
#include <string>

namespace veltrix {

class StatusCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    // The fraction as a whole percentage, halves away from zero: 0.125 is "13%".
    static std::string percent(double fraction);

    ProjectOption projectOption;
    std::optional<std::string> set;
};

std::unique_ptr<Command> makeStatusCommand();

}  // namespace veltrix
