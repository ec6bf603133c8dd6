#pragma once
// A command whose options and help are known but whose work is not built yet:
// it parses like the real one (so help, completion and usage errors are
// right) and, when called, fails with a sentence saying so.

#include "Commands/Command.h"
#include "Commands/ProjectOption.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct OptionSpec {
    enum class Kind { flag, value, list, positional, positionals };

    OptionSpec(std::string names, Kind kind, std::string help, bool required = false,
               std::optional<std::string> defaultValue = std::nullopt)
        : names(std::move(names)), kind(kind), help(std::move(help)), required(required),
          defaultValue(std::move(defaultValue)) {}

    std::string names;  // "-s,--set", or the name of a positional
    Kind kind = Kind::value;
    std::string help;
    bool required = false;
    std::optional<std::string> defaultValue;
};

struct CommandSpec {
    CommandInfo info;
    bool projectOption = false;  // takes the shared -p/--project
    std::vector<OptionSpec> options;
    std::vector<CommandSpec> subcommands;
};

class PlannedCommand final : public Command {
public:
    // `path` is the command as typed after the tool's name ("state save").
    PlannedCommand(CommandSpec spec, std::string path);

    CommandInfo info() const override { return spec_.info; }
    void configure(CLI::App& app) override;
    std::vector<std::unique_ptr<Command>> subcommands() override;
    void run(CommandIO& io) override;

private:
    CommandSpec spec_;
    std::string path_;
    ProjectOption projectOption_;
    // The parser writes into these; deques keep their addresses stable.
    std::deque<std::string> values_;
    std::deque<std::vector<std::string>> lists_;
    std::deque<bool> flags_;
};

}  // namespace veltrix
