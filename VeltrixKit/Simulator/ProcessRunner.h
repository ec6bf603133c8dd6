#pragma once
// How the engine runs an outside program to its end: an executable path and
// an argument list, never a shell. Both outputs are kept apart and complete.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Simulator/ToolBounds.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace veltrix {

using Environment = std::map<std::string, std::string>;

struct ProcessResult {
    std::int32_t exitCode = 0;  // the exit status, or the number of the signal that ended the program
    std::string stdout;         // bytes, as written
    std::string stderr;
    bool signalled = false;  // a signal ended the program

    // UTF-8 views; invalid sequences become U+FFFD, nothing is trimmed.
    std::string stdoutText() const;
    std::string stderrText() const;
    bool operator==(const ProcessResult&) const = default;
};

// A program that could not be started (missing, not executable).
class LaunchError : public std::system_error {
public:
    LaunchError(int error, const std::string& executable);
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // Runs the program with exactly these arguments and waits for its end. The
    // child inherits this process's environment with `environment` on top. A
    // non-zero exit is not an error; cancellation throws Cancelled.
    virtual ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                              const Environment& environment, const Cancellation& cancellation) = 0;

    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      const Cancellation& cancellation = {}) {
        return run(executable, arguments, Environment{}, cancellation);
    }

    // As run, but a non-zero exit throws VeltrixError::commandFailed with the
    // command line and the trimmed standard error.
    ProcessResult checked(const std::string& executable, const std::vector<std::string>& arguments,
                          const Environment& environment = {}, const Cancellation& cancellation = {});
};

// Starts real programs with posix_spawn; a pidfd keeps signals away from a
// reused process id. Every call is bounded by its kind: a tool that hangs
// (stopped, deadlocked) is ended past its bound, and the call throws
// ToolTimedOut naming it.
class SystemProcessRunner : public ProcessRunner {
public:
    std::chrono::milliseconds terminationGrace{500};
    // The bound of a call; standardToolBound unless replaced (a test's are short).
    std::function<ToolBound(const std::string& executable, const std::vector<std::string>& arguments)> bound =
        standardToolBound;
    // Told a stillWaitingLine each time a call outlasts another notice; may be
    // called on any thread that runs a call.
    std::function<void(const std::string&)> onWaiting;

    using ProcessRunner::run;
    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      const Environment& environment, const Cancellation& cancellation) override;
};

// Joins a command line for messages: the executable and arguments with single spaces.
std::string commandLine(const std::string& executable, const std::vector<std::string>& arguments);

}  // namespace veltrix
