#pragma once
// `veltrix usage-data`: turns sharing of basic usage on or off, or shows it.
// The setting is the application's own.

#include "Commands/Command.h"

namespace veltrix {

class UsageDataCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    std::string choice = "status";
};

std::unique_ptr<Command> makeUsageDataCommand();

}  // namespace veltrix
