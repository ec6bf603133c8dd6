#include "VeltrixKit/Simulator/ProcessRunner.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/ChildProcess.h"
#include "VeltrixKit/Simulator/ToolPaths.h"

#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace veltrix {

namespace {

std::string utf8Text(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// Reads what is available; false at end-of-file.
bool drain(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return true;
        return false;
    }
}

}  // namespace

std::string ProcessResult::stdoutText() const { return utf8Text(stdout); }
std::string ProcessResult::stderrText() const { return utf8Text(stderr); }

LaunchError::LaunchError(int error, const std::string& executable)
    : std::system_error(error, std::generic_category(), "Couldn't start " + executable) {}

std::string commandLine(const std::string& executable, const std::vector<std::string>& arguments) {
    std::string line = executable;
    for (const auto& argument : arguments) line += " " + argument;
    return line;
}

ProcessResult ProcessRunner::checked(const std::string& executable, const std::vector<std::string>& arguments,
                                     const Environment& environment, const Cancellation& cancellation) {
    ProcessResult result = run(executable, arguments, environment, cancellation);
    if (result.exitCode != 0)
        throw VeltrixError::commandFailed(commandLine(executable, arguments), result.exitCode,
                                          std::string(text::trimmedOfWhiteSpace(result.stderrText())),
                                          result.signalled);
    return result;
}

ProcessResult SystemProcessRunner::run(const std::string& executable, const std::vector<std::string>& arguments,
                                       const Environment& environment, const Cancellation& cancellation) {
    // An eventfd wakes the wait loop when cancellation is asked.
    FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake.get() < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    std::stop_callback onCancel(cancellation.token(), [fd = wake.get()] {
        std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
    });
    cancellation.check();

    ChildProcess child = ChildProcess::spawn(executable, arguments, environment, true);
    FileDescriptor& outRead = child.stdoutRead;
    FileDescriptor& errRead = child.stderrRead;
    FileDescriptor& pidfd = child.pidfd;
    ::fcntl(outRead.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(errRead.get(), F_SETFL, O_NONBLOCK);

    using Clock = std::chrono::steady_clock;
    const ToolBound limits = bound ? bound(executable, arguments) : standardToolBound(executable, arguments);
    const Clock::time_point started = Clock::now();
    const bool notices = limits.notice.count() > 0;
    Clock::time_point noticeAt = started + limits.notice;
    const Clock::time_point limitAt = started + limits.limit;

    ProcessResult result;
    bool outOpen = true, errOpen = true, exited = false, cancelled = false, timedOut = false;
    bool killPending = false;
    Clock::time_point killAt{};
    // Asks the child to end, then kills it after the grace; a stopped child is woken to hear it.
    const auto end = [&] {
        child.signal(SIGTERM);
        child.signal(SIGCONT);
        killAt = Clock::now() + terminationGrace;
        killPending = true;
    };
    const auto timedOutError = [&] { return ToolTimedOut(toolName(executable, arguments), limits.limit); };

    auto reap = [&] {
        siginfo_t info{};
        if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd.get()), &info, WEXITED) != 0) return;
        exited = true;
        result.exitCode = info.si_status;
        result.signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
    };

    while (!(exited && !outOpen && !errOpen)) {
        if (cancelled && exited) throw Cancelled();
        if (timedOut && exited) throw timedOutError();
        pollfd fds[4];
        int count = 0;
        int outIndex = -1, errIndex = -1, pidIndex = -1, wakeIndex = -1;
        if (outOpen) fds[outIndex = count++] = {outRead.get(), POLLIN, 0};
        if (errOpen) fds[errIndex = count++] = {errRead.get(), POLLIN, 0};
        if (!exited) fds[pidIndex = count++] = {pidfd.get(), POLLIN, 0};
        if (!cancelled) fds[wakeIndex = count++] = {wake.get(), POLLIN, 0};
        // The next moment something is due: the kill, the next notice, the limit.
        std::optional<Clock::time_point> due;
        const auto consider = [&](Clock::time_point at) { due = due ? std::min(*due, at) : at; };
        if (killPending) consider(killAt);
        if (!cancelled && !timedOut) {
            if (notices) consider(noticeAt);
            consider(limitAt);
        }
        int timeout = -1;
        if (due) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
            timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 60'000));
        }
        int ready = ::poll(fds, static_cast<nfds_t>(count), timeout);
        if (ready < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "poll");
        const Clock::time_point now = Clock::now();
        if (killPending && now >= killAt) {
            child.signal(SIGKILL);
            killPending = false;
        }
        if (!cancelled && !timedOut && now >= limitAt) {
            // Past the bound: a child still running is ended; one that exited
            // but whose pipes a descendant holds is waited for no longer.
            timedOut = true;
            if (exited) throw timedOutError();
            end();
        } else if (!cancelled && !timedOut && notices && now >= noticeAt) {
            const auto passed = (now - started) / limits.notice;
            if (onWaiting) onWaiting(stillWaitingLine(toolName(executable, arguments), limits.notice * passed));
            noticeAt = started + limits.notice * (passed + 1);
        }
        if (ready <= 0) continue;
        if (wakeIndex >= 0 && fds[wakeIndex].revents) {
            cancelled = true;
            if (exited) throw Cancelled();
            if (!timedOut) end();
        }
        if (outIndex >= 0 && fds[outIndex].revents) outOpen = drain(outRead.get(), result.stdout);
        if (errIndex >= 0 && fds[errIndex].revents) errOpen = drain(errRead.get(), result.stderr);
        if (pidIndex >= 0 && fds[pidIndex].revents) reap();
    }
    if (cancelled) throw Cancelled();
    if (timedOut) throw timedOutError();
    return result;
}

}  // namespace veltrix
