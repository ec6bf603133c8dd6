#pragma once
// `veltrix validate`: opens a project (which validates it) and prints how many
// captures each set would make, then "OK".

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"

#include <memory>

namespace veltrix {

class ValidateCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
};

std::unique_ptr<Command> makeValidateCommand();

}  // namespace veltrix
