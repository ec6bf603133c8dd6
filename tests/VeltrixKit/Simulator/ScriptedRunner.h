#pragma once
// A process runner that answers from a script and records every call, so
// tests can assert the exact command lines. The code under test may run two
// commands at once (a listing beside another), so a call takes a lock.

#include "VeltrixKit/Simulator/ProcessRunner.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace veltrix::fixtures {

struct Call {
    std::string executable;
    std::vector<std::string> arguments;
    Environment environment;

    std::string line() const { return commandLine(executable, arguments); }
};

class ScriptedRunner : public ProcessRunner {
public:
    using ProcessRunner::run;

    // Answers for one command line, in turn; the last answer repeats.
    void on(const std::string& line, ProcessResult result) { answers_[line].push_back(std::move(result)); }
    void on(const std::string& line, int exitCode, std::string out = {}, std::string err = {}) {
        on(line, ProcessResult{exitCode, std::move(out), std::move(err)});
    }
    // Replaces every answer for the line.
    void set(const std::string& line, int exitCode, std::string out = {}, std::string err = {}) {
        answers_[line] = {ProcessResult{exitCode, std::move(out), std::move(err)}};
    }
    // Called instead of the script for a line; may throw.
    void onCall(const std::string& line, std::function<ProcessResult(const Call&)> action) {
        actions_[line] = std::move(action);
    }

    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      const Environment& environment, const Cancellation& cancellation) override {
        cancellation.check();
        Call call{executable, arguments, environment};
        std::unique_lock lock(mutex_);
        calls.push_back(call);
        // An action or the fallback may block or call again: they run unlocked.
        if (auto action = actions_.find(call.line()); action != actions_.end()) {
            const auto act = action->second;
            lock.unlock();
            return act(call);
        }
        auto found = answers_.find(call.line());
        if (found == answers_.end()) {
            const auto answer = fallback;
            lock.unlock();
            return answer ? answer(call) : ProcessResult{0, {}, {}};
        }
        ProcessResult result = found->second.front();
        if (found->second.size() > 1) found->second.pop_front();
        return result;
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& call : calls) out.push_back(call.line());
        return out;
    }

    std::vector<Call> calls;
    // Answers every line that has no script of its own.
    std::function<ProcessResult(const Call&)> fallback;

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<ProcessResult>> answers_;
    std::map<std::string, std::function<ProcessResult(const Call&)>> actions_;
};

}  // namespace veltrix::fixtures
