#pragma once
// `veltrix check`: the setup report of a whole project, one line per row.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"

#include <memory>

namespace veltrix {

class CheckCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
};

std::unique_ptr<Command> makeCheckCommand();

}  // namespace veltrix
