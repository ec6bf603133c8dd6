#pragma once
// The root of the `veltrix` command tree: which process arguments select the
// command line, and the parse-run-report cycle every command goes through.

#include "Commands/Command.h"
#include "Commands/CommandEnvironment.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

class CommandTree;

class Veltrix {
public:
    static constexpr std::string_view commandName = "veltrix";
    static constexpr std::string_view abstract =
        "Capture clean, repeatable App Store screenshots from the iOS Simulator.";

    // Every subcommand name of the root, plus "help", "--help", "-h",
    // "--version" and "--generate-completion-script".
    static const std::set<std::string>& commandNames();

    // Whether these process arguments (argument 0 first) ask for the command
    // line: argument 0's file name is exactly "veltrix" or "lumeno", or
    // argument 1 is one of commandNames().
    static bool isCommandLine(const std::vector<std::string>& arguments);

    // Installs the environment, parses the arguments (those after argument 0),
    // runs the chosen command and reports its outcome on `io`. Returns the exit
    // status: 0 success and help, 1 a failed check or an error, 64 a usage error.
    static int main(const std::vector<std::string>& arguments, const CommandEnvironment& environment, CommandIO& io);
    // The same over a given tree (tests run their own commands through it).
    static int main(const std::vector<std::string>& arguments, const CommandEnvironment& environment, CommandIO& io,
                    CommandTree& tree);

    // The parsed-but-not-run tree, for the completion scripts and tests.
    static std::unique_ptr<CommandTree> makeTree();

private:
    // Parses and runs; main adds the check that the output was written.
    static int dispatch(const std::vector<std::string>& arguments, const CommandEnvironment& environment, CommandIO& io,
                        CommandTree& tree);
};

// The parser nodes of the whole tree with the commands behind them.
class CommandTree {
public:
    // The root over the tool's command table.
    CommandTree();
    // The root over these subcommands instead.
    explicit CommandTree(std::vector<std::unique_ptr<Command>> subcommands);
    ~CommandTree();
    CommandTree(const CommandTree&) = delete;
    CommandTree& operator=(const CommandTree&) = delete;

    CLI::App& root() { return *root_; }
    const CLI::App& root() const { return *root_; }
    // The command behind a parser node; null for the root and "help".
    Command* commandFor(const CLI::App* app) const;
    CLI::App* helpCommand() const { return help_; }

    // Filled by parsing.
    std::string completionShell;
    std::vector<std::string> helpTopic;

private:
    void attach(CLI::App& parent, std::unique_ptr<Command> command);

    std::unique_ptr<CLI::App> root_;
    CLI::App* help_ = nullptr;
    std::vector<std::unique_ptr<Command>> commands_;
    std::vector<std::pair<const CLI::App*, Command*>> nodes_;
};

// "veltrix state save" for the node of save.
std::string commandPath(const CLI::App& app);

}  // namespace veltrix
