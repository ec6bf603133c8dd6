#pragma once
// While one of these lives, SIGINT and SIGTERM cancel its token instead of
// ending the process, so the work can clean up after itself; a second signal
// ends the process at once. One at a time per process.

#include "VeltrixKit/Core/Cancellation.h"

#include <signal.h>

#include <stop_token>
#include <thread>

namespace veltrix {

class SignalCancellation {
public:
    SignalCancellation();
    ~SignalCancellation();
    SignalCancellation(const SignalCancellation&) = delete;
    SignalCancellation& operator=(const SignalCancellation&) = delete;

    Cancellation cancellation() const { return Cancellation(stop_.get_token()); }

private:
    std::stop_source stop_;
    int wake_[2] = {-1, -1};
    std::thread watcher_;
    struct sigaction previousInterrupt_ {};
    struct sigaction previousTerminate_ {};
};

}  // namespace veltrix
