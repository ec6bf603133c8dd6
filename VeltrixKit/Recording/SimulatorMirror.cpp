/*
 * Runs the streaming tool as a child process and passes its pictures from a reader thread to a
 * consumer through a single slot. The reader polls the tool's output and an eventfd, feeds the
 * bytes to the parser and stores the newest picture; the consumer waits on a condition variable
 * for a picture or the end. One mutex guards the slot, the ended flag and the error. Stopping
 * marks the stream ended first, then signals the tool, wakes the reader and joins it.
 */
#include "VeltrixKit/Recording/SimulatorMirror.h"

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/AXeLocator.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#ifndef P_PIDFD
// For system headers that don't define this waitid type; the value is the one Linux uses.
#define P_PIDFD 3
#endif

namespace veltrix {

// The stream's constructor, start and end are private; this friend lets the free function below
// reach them.
struct SimulatorMirrorAccess {
    static std::unique_ptr<MirrorStream> make() { return std::unique_ptr<MirrorStream>(new MirrorStream()); }
    static void fail(MirrorStream& stream, std::exception_ptr error) { stream.end(std::move(error)); }
    static void start(MirrorStream& stream, ChildProcess child) { stream.start(std::move(child)); }
};

MirrorStream::~MirrorStream() { stop(); }

void MirrorStream::start(ChildProcess child) {
    child_ = std::move(child);
    wake_.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    ::fcntl(child_.stdoutRead.get(), F_SETFL, O_NONBLOCK);
    // The thread comes last because it uses the child and the eventfd from its first moment.
    reader_ = std::thread([this] { read(); });
}

// The first end wins, so an error that arrives after a stop is discarded.
void MirrorStream::end(std::exception_ptr error) {
    {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        ended_ = true;
        error_ = std::move(error);
    }
    changed_.notify_all();
}

// Runs until the output closes, even after a stop request, so the tool is never blocked on a full
// pipe and its exit can be collected.
void MirrorStream::read() {
    bool stopping = false;
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{child_.stdoutRead.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
        // Once asked to stop, a tool that lingers is killed after half a second.
        const int ready = ::poll(fds, 2, stopping ? 500 : -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0 && stopping) {
            child_.signal(SIGKILL);
            continue;
        }
        if (fds[1].revents) {
            std::uint64_t count = 0;
            // Reading resets the counter; otherwise poll would return at once each time and the
            // half second would never run out.
            [[maybe_unused]] auto n = ::read(wake_.get(), &count, sizeof count);
            stopping = true;
        }
        if (!fds[0].revents) continue;
        const ssize_t n = ::read(child_.stdoutRead.get(), buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        std::vector<QByteArray> pictures;
        {
            std::lock_guard lock(parser_.lock);
            pictures = parser_.parser.feed(std::string_view(buffer, std::size_t(n)));
        }
        if (pictures.empty()) continue;
        {
            std::lock_guard lock(mutex_);
            if (ended_) continue;  // the consumer has gone; pictures are dropped
            // When one read completes several pictures, the earlier ones are given up here.
            newest_ = std::move(pictures.back());
        }
        changed_.notify_all();
    }
    siginfo_t info{};
    std::exception_ptr error;
    // Waits for the exit through the pidfd. Only a normal exit with a nonzero status is an error;
    // a tool ended by a signal just ends the stream.
    if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(child_.pidfd.get()), &info, WEXITED) == 0 &&
        info.si_code == CLD_EXITED && info.si_status != 0)
        error = std::make_exception_ptr(VeltrixError::commandFailed("axe stream-video", info.si_status, ""));
    end(error);
}

// A picture still in the slot is handed out before the end or the error is reported. The error
// stays stored, so later calls throw it again.
std::optional<QByteArray> MirrorStream::next(const Cancellation& cancellation) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, cancellation.token(), [&] { return newest_.has_value() || ended_; });
    cancellation.check();
    if (newest_) {
        QByteArray picture = std::move(*newest_);
        newest_.reset();
        return picture;
    }
    if (error_) std::rethrow_exception(error_);
    return std::nullopt;
}

void MirrorStream::stop() {
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        newest_.reset();
    }
    changed_.notify_all();
    // Without a reader there is nothing to end: the tool never started, or an earlier stop has
    // already joined it.
    if (!reader_.joinable()) return;
    child_.signal(SIGTERM);
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake_.get(), &one, sizeof one);
    reader_.join();
}

namespace SimulatorMirror {

// A whole number comes out as "1" and becomes "1.0". Text with a point or an exponent stays as it
// is, and the "n" in the search keeps "inf" and "nan" unchanged.
std::string scaleText(double scale) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, scale);
    std::string out(text, error == std::errc() ? end : text);
    if (out.find_first_of(".en") == std::string::npos) out += ".0";
    return out;
}

// A missing tool or a failed spawn doesn't throw here: the stream comes back already ended, and
// its error appears at the first request for a picture.
std::unique_ptr<MirrorStream> frames(const std::string& udid, const std::optional<std::string>& axe, int fps,
                                     double scale) {
    std::unique_ptr<MirrorStream> stream = SimulatorMirrorAccess::make();
    const std::optional<std::string> executable = axe ? axe : AXeDriver::locate(AXeLocator::processEnvironment());
    if (!executable) {
        SimulatorMirrorAccess::fail(*stream, std::make_exception_ptr(VeltrixError::accessibilityReaderMissing()));
        return stream;
    }
    try {
        SimulatorMirrorAccess::start(
            *stream, ChildProcess::spawn(*executable,
                                         {"stream-video", "--udid", udid, "--format", "mjpeg", "--fps",
                                          std::to_string(fps), "--quality", "70", "--scale", scaleText(scale)},
                                         {}, false));
    } catch (...) {
        SimulatorMirrorAccess::fail(*stream, std::current_exception());
    }
    return stream;
}

}  // namespace SimulatorMirror

}  // namespace veltrix
