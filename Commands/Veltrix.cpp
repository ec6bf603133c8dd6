#include "Commands/Veltrix.h"

#include "Commands/CommandTable.h"
#include "Commands/CompletionScript.h"
#include "Commands/DeviceResolution.h"
#include "VeltrixKit/Core/FileErrorText.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixPlatform/AppBundle.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <ranges>
#include <utility>

namespace veltrix {
namespace {

constexpr std::string_view completionOption = "--generate-completion-script";

// Qt's messages while a command runs. Its image readers' ("libpng error: Read
// Error" and the like) are left out: the command says in its own sentence
// which picture could not be read. So are its notes of each fallback font it
// passes over for a caption's script: a caption says itself which character
// no font draws. Every other message goes on as before.
std::atomic<QtMessageHandler> formerHandler{nullptr};

void commandMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg && context.category && std::string_view(context.category).starts_with("qt.gui.imageio"))
        return;
    if (type == QtWarningMsg && message.startsWith(QLatin1String("  OpenType support missing for "))) return;
    if (const QtMessageHandler former = formerHandler.load()) {
        former(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

class QtMessagesOfTheCommand {
public:
    QtMessagesOfTheCommand() { formerHandler.store(qInstallMessageHandler(commandMessages)); }
    ~QtMessagesOfTheCommand() { qInstallMessageHandler(formerHandler.load()); }
    QtMessagesOfTheCommand(const QtMessagesOfTheCommand&) = delete;
    QtMessagesOfTheCommand& operator=(const QtMessagesOfTheCommand&) = delete;
};

// The node the parser ended in: the last subcommand chosen on the way down.
const CLI::App* chosenNode(const CLI::App& root) {
    const CLI::App* node = &root;
    for (auto chosen = node->get_subcommands(); !chosen.empty(); chosen = node->get_subcommands())
        node = chosen.front();
    return node;
}

bool isGroup(const CLI::App& app) {
    return !app.get_subcommands([](const CLI::App*) { return true; }).empty();
}

std::string helpText(const CLI::App& app) {
    const CLI::App* parent = app.get_parent();
    return app.help(parent ? commandPath(*parent) : std::string());
}

int usageError(CommandIO& io, const CLI::App& app, std::string_view message) {
    std::string path = commandPath(app);
    std::string text = "Error: " + std::string(message) + "\n";
    text += CLI::Formatter().make_usage(&app, path);
    text += "See '" + path + " --help' for more information.\n";
    io.writeErr(text);
    return exitStatus::usage;
}

int failure(CommandIO& io, std::string_view description) {
    io.log("Error: " + std::string(description));
    return exitStatus::failure;
}

bool isHelpFlag(std::string_view word) { return word == "-h" || word == "--help"; }

int showHelpTopic(CommandTree& tree, CommandIO& io) {
    // "help" takes the help flags like any command: they ask for its own help.
    if (std::any_of(tree.helpTopic.begin(), tree.helpTopic.end(), isHelpFlag)) {
        io.writeOut(helpText(*tree.helpCommand()));
        return exitStatus::success;
    }
    const CLI::App* node = &tree.root();
    for (const std::string& name : tree.helpTopic) {
        auto children = node->get_subcommands([&](const CLI::App* child) { return child->get_name() == name; });
        if (children.empty())
            return usageError(io, *tree.helpCommand(),
                              "No command named \"" + name + "\" under " + commandPath(*node) + ".");
        node = children.front();
    }
    io.writeOut(helpText(*node));
    return exitStatus::success;
}

// The parser lists left-over words last first; this lists them as typed, from
// the first node on the chosen path that has any, which is where it stopped.
std::string notExpectedMessage(const CLI::App& root) {
    for (const CLI::App* node = &root; node;) {
        const std::vector<std::string> words = node->remaining(false);
        if (!words.empty()) {
            std::string text = words.size() > 1 ? "The following arguments were not expected:"
                                                : "The following argument was not expected:";
            for (const std::string& word : words) text += " " + word;
            return text;
        }
        auto chosen = node->get_subcommands();
        node = chosen.empty() ? nullptr : chosen.front();
    }
    return "Some arguments were not expected.";
}

// The option of `node` that a word names: "--to", "--to=out", "-p" or "-pout".
const CLI::Option* optionNamed(const CLI::App& node, std::string_view word) {
    std::string name;
    if (word.size() > 2 && word.starts_with("--")) {
        name = std::string(word.substr(2, word.find('=') - 2));
    } else if (word.size() >= 2 && word[0] == '-' && word[1] != '-') {
        name = std::string(1, word[1]);
    } else {
        return nullptr;
    }
    for (const CLI::Option* option : node.get_options()) {
        if (word[1] == '-' ? option->check_lname(name) : option->check_sname(name)) return option;
    }
    return nullptr;
}

// The parser takes whatever word follows an option that wants a value, so
// "--to --ignore-preflight" would export into a folder named after the flag.
// A value that is one of the command's own options is a value left out:
// this walks the words as the parser does and names the first such option in
// the parser's own sentence for a missing value, with the command it is of.
std::optional<std::pair<const CLI::App*, std::string>> valueLeftOut(const CLI::App& root,
                                                                    const std::vector<std::string>& arguments) {
    const CLI::App* node = &root;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == "--") break;
        if (const CLI::Option* option = optionNamed(*node, word)) {
            const bool attached = word[1] == '-' ? word.find('=') != std::string::npos : word.size() > 2;
            const int wanted = std::min(option->get_type_size_min(), option->get_items_expected_min());
            for (int taken = attached ? 1 : 0; taken < wanted && i + 1 < arguments.size(); ++taken) {
                if (optionNamed(*node, arguments[++i]))
                    return std::pair{node, std::string(CLI::ArgumentMismatch::TypedAtLeast(option->get_name(), wanted,
                                                                                           option->get_type_name())
                                                           .what())};
            }
            continue;
        }
        const auto chosen = node->get_subcommands([&](const CLI::App* sub) { return sub->check_name(word); });
        if (!chosen.empty()) node = chosen.front();
    }
    return std::nullopt;
}

int runCommand(Command& command, const CLI::App& node, CommandIO& io) {
    const ToolWaitLines waits(io);
    try {
        command.validate();
        command.run(io);
        return exitStatus::success;
    } catch (const CheckFailed&) {
        return exitStatus::failure;
    } catch (const Interrupted& stopped) {
        io.log(stopped.description());
        return exitStatus::signalled(stopped.signal());
    } catch (const ValidationError& error) {
        return usageError(io, node, error.message());
    } catch (const CLI::ParseError& error) {
        return usageError(io, node, error.what());
    } catch (const VeltrixError& error) {
        // The hint line comes first, then the error itself.
        if (auto hint = error.terminalHint()) io.log(*hint);
        return failure(io, error.description());
    } catch (const CLIError& error) {
        return failure(io, error.description());
    } catch (const std::filesystem::filesystem_error& error) {
        // The library's own text is "filesystem error: cannot ... [path]";
        // errors of ours that derive from it carry a sentence already.
        const std::string_view text = error.what();
        return failure(io, text.starts_with("filesystem error: ") ? fileErrorSentence(error) : std::string(text));
    } catch (const std::exception& error) {
        return failure(io, error.what());
    } catch (...) {
        return failure(io, "The command failed for an unknown reason.");
    }
}

}  // namespace

std::string commandPath(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* node = &app; node; node = node->get_parent()) names.push_back(node->get_name());
    return text::joined(names | std::views::reverse, " ");
}

CommandTree::CommandTree() : CommandTree(rootSubcommands()) {}

CommandTree::CommandTree(std::vector<std::unique_ptr<Command>> subcommands)
    : root_(std::make_unique<CLI::App>(std::string(Veltrix::abstract), std::string(Veltrix::commandName))) {
    // One command per call: a second command name is a stray word, not a
    // command run after the first.
    root_->require_subcommand(0, 1);
    for (auto& command : subcommands) attach(*root_, std::move(command));

    help_ = root_->add_subcommand("help", "Show the help of a command, such as: help state save.");
    help_->add_option("command", helpTopic, "The command, and its subcommands.");

    root_->set_version_flag("--version", AppBundle::built().text("CFBundleShortVersionString").value_or("unknown"),
                            "Print the version of Veltrix.");
    root_
        ->add_option(std::string(completionOption), completionShell, "Print a completion script for bash, zsh or fish.")
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
}

CommandTree::~CommandTree() = default;

void CommandTree::attach(CLI::App& parent, std::unique_ptr<Command> command) {
    CommandInfo info = command->info();
    CLI::App* node = parent.add_subcommand(info.name, info.abstract);
    if (!info.discussion.empty()) node->footer(info.discussion);
    command->configure(*node);
    std::vector<std::unique_ptr<Command>> subcommands = command->subcommands();
    if (!subcommands.empty()) node->require_subcommand(0, 1);
    for (auto& sub : subcommands) attach(*node, std::move(sub));
    nodes_.emplace_back(node, command.get());
    commands_.push_back(std::move(command));
}

Command* CommandTree::commandFor(const CLI::App* app) const {
    for (const auto& [node, command] : nodes_)
        if (node == app) return command;
    return nullptr;
}

std::unique_ptr<CommandTree> Veltrix::makeTree() { return std::make_unique<CommandTree>(); }

const std::set<std::string>& Veltrix::commandNames() {
    static const std::set<std::string> names = [] {
        std::set<std::string> all{"help", "--help", "-h", "--version", std::string(completionOption)};
        CommandTree tree;
        for (const CLI::App* sub : tree.root().get_subcommands([](const CLI::App*) { return true; }))
            all.insert(sub->get_name());
        return all;
    }();
    return names;
}

bool Veltrix::isCommandLine(const std::vector<std::string>& arguments) {
    if (!arguments.empty()) {
        std::string_view path = arguments.front();
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        auto slash = path.rfind('/');
        std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (file == "veltrix" || file == "lumeno") return true;
    }
    if (arguments.size() < 2) return false;
    return commandNames().count(arguments[1]) > 0;
}

int Veltrix::main(const std::vector<std::string>& arguments, const CommandEnvironment& environment, CommandIO& io) {
    std::unique_ptr<CommandTree> tree;
    try {
        tree = std::make_unique<CommandTree>();
    } catch (const std::exception& error) {
        // A command that declares its options wrongly is a fault of the build, not of the call.
        return failure(io, error.what());
    }
    return main(arguments, environment, io, *tree);
}

int Veltrix::main(const std::vector<std::string>& arguments, const CommandEnvironment& environment, CommandIO& io,
                  CommandTree& tree) {
    const QtMessagesOfTheCommand messages;
    const int status = dispatch(arguments, environment, io, tree);
    // A report that never reached standard output is a failure, whatever the command made of it.
    if (const auto reason = io.outputFailure()) return failure(io, "Could not write the output: " + *reason);
    return status;
}

int Veltrix::dispatch(const std::vector<std::string>& arguments, const CommandEnvironment& environment, CommandIO& io,
                      CommandTree& tree) {
    CommandEnvironment::install(environment);

    CLI::App& root = tree.root();
    // The topic of "help" is a path of command names, not arguments of those
    // commands, so it never reaches their parsers.
    if (!arguments.empty() && arguments.front() == "help") {
        tree.helpTopic.assign(arguments.begin() + 1, arguments.end());
        return showHelpTopic(tree, io);
    }
    if (const auto leftOut = valueLeftOut(root, arguments)) return usageError(io, *leftOut->first, leftOut->second);
    try {
        // The parser takes the arguments last first.
        root.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
    } catch (const CLI::CallForHelp&) {
        io.writeOut(root.help());
        return exitStatus::success;
    } catch (const CLI::CallForVersion& version) {
        io.print(version.what());
        return exitStatus::success;
    } catch (const CLI::ExtrasError&) {
        return usageError(io, *chosenNode(root), notExpectedMessage(root));
    } catch (const CLI::ParseError& error) {
        return usageError(io, *chosenNode(root), error.what());
    }

    if (!tree.completionShell.empty()) {
        io.writeOut(completionScript(root, tree.completionShell));
        return exitStatus::success;
    }
    const CLI::App* node = chosenNode(root);
    Command* command = tree.commandFor(node);
    if (!command || isGroup(*node)) {
        io.writeOut(helpText(*node));
        return exitStatus::success;
    }
    return runCommand(*command, *node, io);
}

}  // namespace veltrix
