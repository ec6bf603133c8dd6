#pragma once
// `veltrix link-check`: looks for a deep link that opens, from a fresh launch,
// the screen a flow reaches by tapping, and prints the report as text or JSON.
// Exits 1 when no link opens it.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"

#include <memory>
#include <optional>
#include <string>

namespace veltrix {

class LinkCheckCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
    std::string flow;
    std::optional<std::string> device;
    bool json = false;
};

std::unique_ptr<Command> makeLinkCheckCommand();

}  // namespace veltrix
