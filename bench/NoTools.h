#pragma once
// A process runner under which every tool call fails at once: an environment
// refresh or a listing of simulators finds nothing and takes no time from
// what a benchmark measures.

#include "VeltrixKit/Simulator/ProcessRunner.h"

namespace bench {

class NoTools final : public veltrix::ProcessRunner {
public:
    using veltrix::ProcessRunner::run;
    veltrix::ProcessResult run(const std::string&, const std::vector<std::string>&, const veltrix::Environment&,
                               const veltrix::Cancellation&) override {
        return {127, "", "not here"};
    }
};

}  // namespace bench
