#include "Commands/SignalCancellation.h"

#include "VeltrixKit/Core/Text.h"

#include <fcntl.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <system_error>

namespace veltrix {
namespace {

// What the handler may touch: lock-free values and a pipe's write end.
std::atomic<bool> handling{false};
std::atomic<int> arrived{0};
std::atomic<int> wakeDescriptor{-1};

constexpr char stopByte = 1;
constexpr char quitByte = 0;

void onSignal(int number) {
    if (handling.exchange(true)) {
        // The second one: end now, as the signal itself would.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(number, &fallback, nullptr);
        ::raise(number);
        return;
    }
    arrived = number;
    const int saved = errno;
    (void)!::write(wakeDescriptor.load(), &stopByte, 1);
    errno = saved;
}

}  // namespace

SignalCancellation::SignalCancellation() {
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    handling = false;
    arrived = 0;
    wakeDescriptor = wake_[1];
    // Stopping the token wakes waits and ends child programs, which is not for a signal handler to do.
    watcher_ = std::thread([this] {
        char byte = quitByte;
        for (;;) {
            const ssize_t n = ::read(wake_[0], &byte, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n != 1 || byte == quitByte) return;
            stop_.request_stop();
        }
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(handled); ++i) ::sigaction(handled[i], &action, &previous_[i]);
}

SignalCancellation::~SignalCancellation() {
    for (std::size_t i = 0; i < std::size(handled); ++i) ::sigaction(handled[i], &previous_[i], nullptr);
    (void)!::write(wake_[1], &quitByte, 1);
    watcher_.join();
    wakeDescriptor = -1;
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::optional<int> SignalCancellation::signal() const {
    const int number = arrived.load();
    if (number == 0) return std::nullopt;
    return number;
}

Interrupted SignalCancellation::stopped(const std::string& what) const {
    // Only this token's signal cancels a command's work, so a Cancelled always comes after one.
    const int number = signal().value_or(SIGINT);
    return Interrupted(number, "Stopped by " + text::signalName(number) + ": " + what);
}

}  // namespace veltrix
