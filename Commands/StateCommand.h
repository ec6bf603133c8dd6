#pragma once
// `veltrix state save|restore`: capture states from a terminal. Saving needs
// a confirmation that the app holds only demo data.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veltrix {

// How the save reads its confirmation; tests replace both.
struct ConfirmationInput {
    std::function<bool()> isTerminal;
    std::function<std::optional<std::string>()> readLine;  // nothing at end of input

    static ConfirmationInput standardInput();
};

class StateCommand final : public CommandGroup {
public:
    CommandInfo info() const override;
    std::vector<std::unique_ptr<Command>> subcommands() override;

    ConfirmationInput input = ConfirmationInput::standardInput();
};

class StateSaveCommand final : public Command {
public:
    explicit StateSaveCommand(ConfirmationInput input) : input(std::move(input)) {}
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
    std::string name;
    std::string device;
    bool confirmDemoData = false;
    ConfirmationInput input;
};

class StateRestoreCommand final : public Command {
public:
    CommandInfo info() const override;
    void configure(CLI::App& app) override;
    void run(CommandIO& io) override;

    ProjectOption projectOption;
    std::string name;
    std::string device;
};

std::unique_ptr<Command> makeStateCommand();

}  // namespace veltrix
