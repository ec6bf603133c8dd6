#include "VeltrixKit/Core/SafePaths.h"

#include "VeltrixKit/Core/Cancellation.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace veltrix {

namespace fs = std::filesystem;

std::vector<std::string_view> pathPieces(std::string_view relative) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0;;) {
        const std::size_t slash = relative.find('/', start);
        out.push_back(relative.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return out;
        start = slash + 1;
    }
}

std::optional<std::string> whyPathLeaves(std::string_view relative, DotPieces dots) {
    if (dots == DotPieces::refuse && relative.empty()) return "it is empty";
    if (!relative.empty() && relative.front() == '/') return "it is absolute";
    for (const std::string_view piece : pathPieces(relative)) {
        if (piece == "..") return "it has a \"..\" piece";
        if (dots == DotPieces::refuse && (piece.empty() || piece == ".")) return "it has an empty or \".\" piece";
    }
    return std::nullopt;
}

namespace {

// The errors of a kernel or a sandbox that does not offer openat2.
bool openat2Refused(int code) { return code == ENOSYS || code == EPERM || code == EINVAL || code == E2BIG; }

// An O_PATH open of `path` that refuses every link on the way.
long openWithoutLinks(int folder, const char* path, LastPiece last, std::uint64_t resolve) {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC | (last == LastPiece::linkItself ? O_NOFOLLOW : 0);
    how.resolve = resolve | RESOLVE_NO_SYMLINKS;
    return ::syscall(SYS_openat2, folder, path, &how, sizeof how);
}

// Whether the kernel itself found no link on the way, in one open that
// refuses them: a lstat per piece walks the whole path again each time,
// which a large set's thousands of captures pay over and over. False when it
// can't tell (no openat2, a link met, another error): the walk piece by piece
// then decides, and names the link.
bool kernelFoundNoLink(const fs::path& root, const std::string& relative, LastPiece last) {
    static std::atomic<bool> offered{true};
    if (!offered.load(std::memory_order_relaxed)) return false;
    // A root whose own path holds no link is opened with its path in one
    // call: any link met is then below it. The last such root is kept; one
    // that has since gained a link fails the open, and the walk decides.
    thread_local std::string linkFreeRoot;
    long descriptor = -1;
    if (root.native() == linkFreeRoot) {
        descriptor = openWithoutLinks(AT_FDCWD, (root / relative).c_str(), last, 0);
    } else {
        const int rootDescriptor = ::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (rootDescriptor < 0) return false;
        descriptor = openWithoutLinks(rootDescriptor, relative.c_str(), last, RESOLVE_BENEATH);
        const int code = errno;
        const long itself = openWithoutLinks(AT_FDCWD, root.c_str(), LastPiece::noLink, 0);
        if (itself >= 0) {
            linkFreeRoot = root.native();
            ::close(static_cast<int>(itself));
        }
        ::close(rootDescriptor);
        errno = code;
    }
    if (descriptor >= 0) {
        ::close(static_cast<int>(descriptor));
        return true;
    }
    const int code = errno;
    // A missing piece ends the walk before any link, as it ends the lstats.
    if (code == ENOENT) return true;
    if (openat2Refused(code)) offered.store(false);
    return false;
}

}  // namespace

PathBelow checkPathBelow(const fs::path& root, std::string_view relative, LastPiece last) {
    PathBelow out{root / fs::path(std::string(relative)), std::nullopt, {}};
    if (const std::optional<std::string> why = whyPathLeaves(relative)) {
        out.refusal = "\"" + std::string(relative) + "\" can't be used below " + root.string() + ": " + *why + ".";
        return out;
    }
    if (kernelFoundNoLink(root, std::string(relative), last)) return out;
    const std::vector<std::string_view> pieces = pathPieces(relative);
    fs::path walked = root;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        walked /= std::string(pieces[i]);
        struct stat status {};
        // Nothing below a missing piece is there either.
        if (::lstat(walked.c_str(), &status) != 0) break;
        if (!S_ISLNK(status.st_mode) || (i + 1 == pieces.size() && last == LastPiece::linkItself)) continue;
        out.link = walked;
        out.refusal = std::string(relative) + " goes through " + walked.string() +
                      ", a symbolic link, which could lead anywhere.";
        break;
    }
    return out;
}

std::optional<fs::path> pathBelow(const fs::path& root, std::string_view relative, LastPiece last) {
    PathBelow checked = checkPathBelow(root, relative, last);
    if (!checked) return std::nullopt;
    return std::move(checked.path);
}

bool entryExists(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

void removeQuietly(const fs::path& item) {
    std::error_code ignored;
    fs::remove_all(item, ignored);
}

bool isFileOrLink(const fs::path& item) {
    struct stat status {};
    return ::lstat(item.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode));
}

PathsBelow::PathsBelow(const fs::path& root)
    : root_(root.native()), rootDescriptor_(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

PathsBelow::~PathsBelow() {
    if (rootDescriptor_ >= 0) ::close(rootDescriptor_);
}

PathsBelow::Place PathsBelow::of(const std::string& relative, bool look) {
    if (!staysBelow(relative)) return Place::outside;
    const std::size_t slash = relative.rfind('/');
    const std::string_view folderPart =
        slash == std::string::npos ? std::string_view{} : std::string_view(relative).substr(0, slash);
    // A new name goes into the folder its item was just found in.
    const bool folderKnown = !folderPart.empty() && folderPart == verifiedFolder_;
    if (look && !folderKnown) {
        if (const std::optional<Place> resolved = resolve(relative)) {
            if (*resolved == Place::present) verifiedFolder_ = folderPart;
            return *resolved;
        }
    }
    if (!folderKnown && slash != std::string::npos && !folder(relative.substr(0, slash))) return Place::outside;
    if (!look) return Place::absent;
    struct stat status {};
    if (::lstat((root_ + "/" + relative).c_str(), &status) != 0) return Place::absent;
    return S_ISLNK(status.st_mode) ? Place::outside : Place::present;
}

// The whole path in one openat2 beneath the root, refusing any link;
// nothing when the kernel does not offer it.
std::optional<PathsBelow::Place> PathsBelow::resolve(const std::string& relative) {
    if (rootDescriptor_ < 0 || !resolveBeneath_) return std::nullopt;
    const long descriptor = openWithoutLinks(rootDescriptor_, relative.c_str(), LastPiece::noLink, RESOLVE_BENEATH);
    if (descriptor >= 0) {
        ::close(static_cast<int>(descriptor));
        return Place::present;
    }
    const int code = errno;
    if (code == ELOOP || code == EXDEV) return Place::outside;
    if (openat2Refused(code)) resolveBeneath_ = false;
    return std::nullopt;  // missing, say: the walk below tells which
}

// The folder part has passed staysBelow, so each step is a plain name.
bool PathsBelow::folder(const std::string& relative) {
    if (auto known = folders_.find(relative); known != folders_.end()) return known->second;
    const std::size_t slash = relative.rfind('/');
    bool inside = slash == std::string::npos || folder(relative.substr(0, slash));
    if (inside) {
        struct stat status {};
        inside = ::lstat((root_ + "/" + relative).c_str(), &status) != 0 || !S_ISLNK(status.st_mode);
    }
    folders_.emplace(relative, inside);
    return inside;
}

int openLockFile(const fs::path& file, LockFileMaking making) {
    constexpr int flags = O_NOFOLLOW | O_CLOEXEC;
    const int create = making == LockFileMaking::create ? O_CREAT : 0;
    const int descriptor = ::open(file.c_str(), O_RDWR | create | flags, 0666);
    if (descriptor >= 0 || (errno != EACCES && errno != EROFS)) return descriptor;
    const int refused = errno;
    const int reading = ::open(file.c_str(), O_RDONLY | flags);
    // A file that isn't there to read was refused its making: that is the reason.
    if (reading < 0 && errno == ENOENT) errno = refused;
    return reading;
}

int flockRetrying(int descriptor, int operation) {
    int result = 0;
    do {
        result = ::flock(descriptor, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

void unlockAndClose(int descriptor) {
    if (descriptor < 0) return;
    flockRetrying(descriptor, LOCK_UN);
    ::close(descriptor);
}

FolderLock::FolderLock(int descriptor)
    : descriptor_(descriptor), error_(descriptor < 0 ? errno : 0), opened_(descriptor >= 0) {}

FolderLock::FolderLock(const fs::path& folder, Mode mode, Link link)
    : FolderLock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (link == Link::refuse ? O_NOFOLLOW : 0))) {
    if (opened_) tryOnce(mode);
}

FolderLock FolderLock::tried(int descriptor, Mode mode) {
    FolderLock lock(descriptor);
    if (lock.opened_) lock.tryOnce(mode);
    return lock;
}

FolderLock FolderLock::waited(int descriptor, Mode mode, const Cancellation& cancellation,
                              const std::function<void()>& waiting) {
    FolderLock lock(descriptor);
    while (lock.opened_ && !lock.tryOnce(mode) && lock.busy()) {
        if (waiting) waiting();
        cancellation.sleep(std::chrono::milliseconds(50));
    }
    return lock;
}

bool FolderLock::tryOnce(Mode mode) {
    held_ = flockRetrying(descriptor_, (mode == Mode::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
    error_ = held_ ? 0 : errno;
    return held_;
}

FolderLock::~FolderLock() { release(); }

FolderLock::FolderLock(FolderLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      held_(std::exchange(other.held_, false)),
      error_(other.error_),
      opened_(other.opened_) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        release();
        descriptor_ = std::exchange(other.descriptor_, -1);
        held_ = std::exchange(other.held_, false);
        error_ = other.error_;
        opened_ = other.opened_;
    }
    return *this;
}

void FolderLock::release() {
    if (std::exchange(held_, false)) flockRetrying(descriptor_, LOCK_UN);
    if (descriptor_ >= 0) ::close(std::exchange(descriptor_, -1));
}

}  // namespace veltrix
