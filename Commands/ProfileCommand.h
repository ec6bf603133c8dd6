#pragma once
// `veltrix profile apply`: boots a simulator if needed and applies a profile
// the way a capture run does, optionally with an appearance.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"

#include <memory>
#include <optional>
#include <string>

namespace veltrix {

class ProfileCommand final : public CommandGroup {
public:
    CommandInfo info() const override;
    std::vector<std::unique_ptr<Command>> subcommands() override;
};

class ProfileApplyCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
    std::string name;
    std::string device;
    std::optional<std::string> appearance;
};

std::unique_ptr<Command> makeProfileCommand();

}  // namespace veltrix
