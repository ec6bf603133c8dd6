#include "VeltrixKit/Simulator/SimulatorLock.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/NameRules.h"

#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

std::string busySentence(const std::string& simulator, std::optional<pid_t> holder) {
    const std::string by =
        holder ? "another Veltrix command (process " + std::to_string(*holder) + ")" : "another Veltrix command";
    return simulator + " is in use by " + by + "; try again when it's finished.";
}

// The number the holder wrote into the file, if it reads as one.
std::optional<pid_t> writtenHolder(int descriptor) {
    char text[32] = {};
    const ssize_t length = ::pread(descriptor, text, sizeof text - 1, 0);
    if (length <= 0) return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text, text + length, pid);
    if (error != std::errc() || end != text + length || pid <= 0) return std::nullopt;
    return pid;
}

// A holder writes its number just after it takes the lock, so a contender
// that came in between finds the file empty: it looks again for a moment.
std::optional<pid_t> holderOf(int descriptor, const std::function<void()>& betweenLooks) {
    for (int look = 0;; ++look) {
        if (const auto pid = writtenHolder(descriptor)) return pid;
        if (look == 100) return std::nullopt;
        betweenLooks();
    }
}

[[noreturn]] void fail(const std::string& what, const fs::path& file) {
    throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), what + " " + file.string());
}

}  // namespace

SimulatorBusy::SimulatorBusy(const std::string& simulator, std::optional<pid_t> holder)
    : std::runtime_error(busySentence(simulator, holder)), holder_(holder) {}

fs::path SimulatorLock::folder() {
    std::error_code ignored;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && fs::path(runtime).is_absolute() && fs::is_directory(runtime, ignored))
        return fs::path(runtime) / "veltrix";
    return fs::path(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString()) / "veltrix";
}

fs::path SimulatorLock::file(const std::string& udid) {
    // Simulator udids are UUIDs; anything else is hashed so it never becomes a path of its own.
    const std::string name = isPathSafe(udid) ? udid : sha256Hex(udid.data(), udid.size());
    return folder() / ("simulator-" + name + ".lock");
}

SimulatorLock SimulatorLock::take(const SimulatorDevice& device) {
    return take(device, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}

SimulatorLock SimulatorLock::take(const SimulatorDevice& device, const std::function<void()>& betweenLooks) {
    const fs::path path = file(device.udid);
    std::error_code created;
    fs::create_directories(path.parent_path(), created);
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) fail("Could not open", path);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        errno = EINVAL;
        fail("Not a lock file:", path);
    }
    FolderLock lock = FolderLock::tried(descriptor, FolderLock::Mode::exclusive);
    if (!lock.held()) {
        const int error = lock.error();
        const std::optional<pid_t> holder = lock.busy() ? holderOf(lock.descriptor(), betweenLooks) : std::nullopt;
        lock.release();
        if (error == EWOULDBLOCK) throw SimulatorBusy(device.name, holder);
        errno = error;
        fail("Could not lock", path);
    }
    // Who holds it, for the sentence another process shows; the lock works without it.
    const std::string pid = std::to_string(::getpid());
    if (::ftruncate(lock.descriptor(), 0) == 0) (void)!::pwrite(lock.descriptor(), pid.data(), pid.size(), 0);
    return SimulatorLock(std::move(lock));
}

SimulatorLock& SimulatorLock::operator=(SimulatorLock&& other) noexcept {
    if (this != &other) {
        release();
        lock_ = std::move(other.lock_);
    }
    return *this;
}

SimulatorLock::~SimulatorLock() { release(); }

void SimulatorLock::release() {
    // The number goes first, so a reader never names a process that has let go.
    if (lock_.held()) (void)!::ftruncate(lock_.descriptor(), 0);
    lock_.release();
}

}  // namespace veltrix
