#pragma once
// Blocking engine operations take a Cancellation and check it between steps
// and inside waits; a cancelled operation throws Cancelled.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stop_token>

namespace veltrix {

class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The operation was cancelled."; }
};

class Cancellation {
public:
    // A token that is never cancelled.
    Cancellation() = default;
    explicit Cancellation(std::stop_token token) : token_(std::move(token)) {}

    bool isCancelled() const { return token_.stop_requested(); }
    void check() const {
        if (isCancelled()) throw Cancelled();
    }
    const std::stop_token& token() const { return token_; }

    // Sleeps for `duration` on the steady clock; throws Cancelled as soon as
    // cancellation is asked, also before the sleep starts.
    template <class Rep, class Period>
    void sleep(std::chrono::duration<Rep, Period> duration) const {
        check();
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        std::stop_token token = token_;
        wake.wait_for(lock, token, duration, [] { return false; });
        check();
    }

private:
    std::stop_token token_;
};

}  // namespace veltrix
