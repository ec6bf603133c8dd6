#pragma once
// While one of these lives, SIGINT, SIGTERM, SIGHUP (a closed terminal or a
// dropped session) and SIGQUIT cancel its token instead of ending the
// process, so the work can clean up after itself; a second signal ends the
// process at once. One at a time per process.

#include "Commands/Command.h"
#include "VeltrixKit/Core/Cancellation.h"

#include <signal.h>

#include <iterator>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace veltrix {

class SignalCancellation {
public:
    SignalCancellation();
    ~SignalCancellation();
    SignalCancellation(const SignalCancellation&) = delete;
    SignalCancellation& operator=(const SignalCancellation&) = delete;

    Cancellation cancellation() const { return Cancellation(stop_.get_token()); }

    // The signal that came, known as soon as its handler ran (the token is
    // stopped a moment later, by another thread); none before one came.
    std::optional<int> signal() const;
    bool signalled() const { return signal().has_value(); }
    // The command's ending after a signal: "Stopped by SIGINT: " (or the
    // signal that came) and what was and wasn't written; status 128 + the signal.
    Interrupted stopped(const std::string& what) const;

private:
    std::stop_source stop_;
    int wake_[2] = {-1, -1};
    std::thread watcher_;
    static constexpr int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction previous_[std::size(handled)]{};
};

}  // namespace veltrix
