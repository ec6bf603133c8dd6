#include "Commands/PlannedCommand.h"

namespace veltrix {

PlannedCommand::PlannedCommand(CommandSpec spec, std::string path) : spec_(std::move(spec)), path_(std::move(path)) {}

void PlannedCommand::configure(CLI::App& app) {
    if (spec_.projectOption) projectOption_.addTo(app);
    for (const OptionSpec& option : spec_.options) {
        CLI::Option* added = nullptr;
        switch (option.kind) {
        case OptionSpec::Kind::flag:
            added = app.add_flag(option.names, flags_.emplace_back(false), option.help);
            break;
        case OptionSpec::Kind::value:
        case OptionSpec::Kind::positional:
            added = app.add_option(option.names, values_.emplace_back(option.defaultValue.value_or("")), option.help);
            if (option.defaultValue) added->capture_default_str();
            break;
        case OptionSpec::Kind::list:
        case OptionSpec::Kind::positionals:
            added = app.add_option(option.names, lists_.emplace_back(), option.help);
            break;
        }
        if (option.required) added->required();
    }
}

std::vector<std::unique_ptr<Command>> PlannedCommand::subcommands() {
    std::vector<std::unique_ptr<Command>> list;
    for (const CommandSpec& sub : spec_.subcommands)
        list.push_back(std::make_unique<PlannedCommand>(sub, path_ + " " + sub.info.name));
    return list;
}

void PlannedCommand::run(CommandIO&) {
    throw CLIError("The " + path_ + " command is not built yet.");
}

}  // namespace veltrix
