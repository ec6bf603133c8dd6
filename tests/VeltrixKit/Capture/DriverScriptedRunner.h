#pragma once
// A process runner that records every call and answers from a script.

#include "VeltrixKit/Simulator/ProcessRunner.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace veltrix::testing {

struct RecordedCall {
    std::string executable;
    std::vector<std::string> arguments;
    Environment environment;
};

class ScriptedRunner : public ProcessRunner {
public:
    std::vector<RecordedCall> calls;
    // Answers in order; the last one repeats.
    std::deque<std::function<ProcessResult(const RecordedCall&)>> answers;

    using ProcessRunner::run;
    ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                      const Environment& environment, const Cancellation& cancellation) override {
        cancellation.check();
        calls.push_back({executable, arguments, environment});
        if (answers.empty()) return {};
        auto answer = answers.front();
        if (answers.size() > 1) answers.pop_front();
        return answer(calls.back());
    }

    void reply(ProcessResult result) {
        answers.push_back([result](const RecordedCall&) { return result; });
    }
};

}  // namespace veltrix::testing
