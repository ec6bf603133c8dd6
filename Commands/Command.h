#pragma once
// One command of the `veltrix` tool. Each command lives in its own file pair
// Commands/<Name>Command.{h,cpp}; the header declares its maker,
//
//     std::unique_ptr<veltrix::Command> veltrix::make<Name>Command();
//
// (makeCheckCommand, makeDevicesCommand, makeStateCommand, ...). The build
// lists every such header for the command table (CommandTable.cpp), which
// puts the command in the place the root command gives it; no table edit is
// needed. Until a command's header exists the table keeps a stand-in that
// knows the command's options and help but says, when called, that it is not
// built yet.

#include <CLI/CLI.hpp>

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// Where a command writes. Injectable, so tests run commands in-process and
// read what they printed. Every call is one whole block under one lock, so
// lines written from several threads never interleave within a line.
class CommandIO {
public:
    CommandIO(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    CommandIO(const CommandIO&) = delete;
    CommandIO& operator=(const CommandIO&) = delete;

    // Results: the text and one line feed on standard output. Control
    // characters other than line feeds are written out (terminalText).
    void print(std::string_view text);
    // Progress, warnings and hints: the text and one line feed on standard error, as print.
    void log(std::string_view text);
    // Raw text on either stream, written as given (help, completion scripts).
    void writeOut(std::string_view text);
    void writeErr(std::string_view text);

    // Why standard output failed to take a write (closed, disk full), once
    // one did; a pipe whose reader went is no failure and says nothing here.
    std::optional<std::string> outputFailure() const;

private:
    void write(std::ostream& stream, std::string_view text, bool lineFeed);

    std::ostream& out_;
    std::ostream& err_;
    mutable std::mutex mutex_;
    std::optional<std::string> outputFailure_;
    bool outputClosed_ = false;  // the reader of a pipe went; what is written after goes nowhere
};

struct CommandInfo {
    std::string name;        // as typed on the command line
    std::string abstract;    // one line, shown in lists and at the top of help
    std::string discussion;  // shown below the options; empty for none
};

class Command {
public:
    virtual ~Command() = default;

    virtual CommandInfo info() const = 0;

    // Declares the options and arguments on the command's own parser node,
    // bound to members of this object. Called once, before parsing.
    virtual void configure(CLI::App& app) { (void)app; }

    // A group's subcommands, in the order help lists them. A group that is
    // called without one prints its help and succeeds; its run is never called.
    virtual std::vector<std::unique_ptr<Command>> subcommands() { return {}; }

    // The command's own checks of its option values, after parsing and before
    // run. Throw ValidationError to refuse the call as a usage error.
    virtual void validate() {}

    // Does the work. Return normally for success (status 0); throw CheckFailed
    // after printing a failed check's report (status 1, nothing more printed);
    // throw CLIError, VeltrixError or anything else for a failure (its
    // sentence after "Error: ", status 1).
    virtual void run(CommandIO& io) = 0;
};

// A group of subcommands with no action of its own.
class CommandGroup : public Command {
public:
    void run(CommandIO&) final {}
};

// An error that is one sentence for the user.
class SentenceError : public std::exception {
public:
    explicit SentenceError(std::string sentence) : sentence_(std::move(sentence)) {}
    const char* what() const noexcept override { return sentence_.c_str(); }

protected:
    const std::string& sentence() const { return sentence_; }

private:
    std::string sentence_;
};

// A failure that belongs to the command line rather than to the engine.
class CLIError : public SentenceError {
public:
    using SentenceError::SentenceError;
    const std::string& description() const { return sentence(); }
};

// A value the parser accepted but the command refuses ("--appearance must be
// light or dark"): reported like any usage error, status 64.
class ValidationError : public SentenceError {
public:
    using SentenceError::SentenceError;
    const std::string& message() const { return sentence(); }
};

// Work that a signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) stopped: the
// sentence says what was and wasn't written; the status is 128 + the signal,
// as a shell reports a process that signal ended (130 for Ctrl-C, 143 for
// SIGTERM, 129 for SIGHUP).
class Interrupted : public SentenceError {
public:
    Interrupted(int signal, std::string sentence) : SentenceError(std::move(sentence)), signal_(signal) {}
    const std::string& description() const { return sentence(); }
    int signal() const { return signal_; }

private:
    int signal_;
};

// A check that failed after its full report was printed: status 1, no message.
class CheckFailed : public std::exception {
public:
    const char* what() const noexcept override { return "check failed"; }
};

// The exit statuses of the tool.
namespace exitStatus {
inline constexpr int success = 0;
inline constexpr int failure = 1;
inline constexpr int usage = 64;
inline constexpr int signalled(int signal) { return 128 + signal; }
}  // namespace exitStatus

}  // namespace veltrix
