#include "VeltrixKit/Records/RecordFiles.h"

#include "VeltrixKit/Core/ReadableFile.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

std::unique_ptr<QFile> openRecordFile(const fs::path& file) {
    const auto refused = [&](const std::string& reason) { return RecordFileError("Could not read " + file.string() + ": " + reason); };
    ReadableFile opened(file, ReadableFile::Links::refuse);
    if (!opened.isOpen()) {
        const int code = opened.error();
        if (code == ELOOP || code == EINVAL || code == EISDIR) throw refused(ReadableFile::reason(code == EISDIR ? EINVAL : code) + ".");
        throw refused(std::generic_category().message(code));
    }
    const int fd = opened.release();
    auto in = std::make_unique<QFile>();
    if (!in->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw refused(in->errorString().toStdString());
    }
    return in;
}

QByteArray readWholeFile(const fs::path& file) {
    const std::unique_ptr<QFile> in = openRecordFile(file);
    QByteArray bytes = in->readAll();
    if (in->error() != QFileDevice::NoError) {
        throw RecordFileError("Could not read " + file.string() + ": " + in->errorString().toStdString());
    }
    return bytes;
}

void writeAtomically(const fs::path& file, const QByteArray& bytes) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    if (ec) throw RecordFileError("Could not create the folder " + file.parent_path().string() + ": " + ec.message());
    QSaveFile out(QString::fromStdString(file.string()));
    out.setDirectWriteFallback(false);
    // flush() before commit(): commit renames even when the last buffered
    // bytes failed to reach the file (a full disk, the file-size limit).
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() || !out.commit()) {
        throw RecordFileError("Could not write " + file.string() + ": " + out.errorString().toStdString());
    }
}

std::optional<fs::path> confinedPath(const fs::path& outputRoot, std::string_view relative) {
    const fs::path rel{std::string(relative)};
    if (relative.empty() || rel.is_absolute() || rel.has_root_name()) return std::nullopt;
    fs::path walked = outputRoot;
    for (const fs::path& part : rel) {
        if (part == "..") return std::nullopt;
        if (part.empty() || part == ".") continue;
        walked /= part;
        // A link inside the output folder could lead anywhere; refuse it.
        std::error_code ec;
        if (fs::is_symlink(fs::symlink_status(walked, ec))) return std::nullopt;
    }
    return outputRoot / rel;
}

ConfinedPaths::ConfinedPaths(const fs::path& root)
    : root_(root.native()), rootDescriptor_(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

ConfinedPaths::~ConfinedPaths() {
    if (rootDescriptor_ >= 0) ::close(rootDescriptor_);
}

ConfinedPaths::Place ConfinedPaths::of(const std::string& relative, bool look) {
    const std::size_t slash = relative.rfind('/');
    const std::string_view name = std::string_view(relative).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name == "." || name == ".." || relative.front() == '/') return Place::outside;
    const std::string_view folderPart =
        slash == std::string::npos ? std::string_view{} : std::string_view(relative).substr(0, slash);
    if (!plainSteps(folderPart)) return Place::outside;
    // A new name goes into the folder its file was just found in.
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

// No empty or ".." step: the folder walk below refuses them too.
bool ConfinedPaths::plainSteps(std::string_view folders) {
    if (folders.empty()) return true;
    for (std::size_t start = 0;;) {
        const std::size_t end = folders.find('/', start);
        const std::string_view step = folders.substr(start, end == std::string_view::npos ? end : end - start);
        if (step.empty() || step == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

// The whole path in one openat2 beneath the output folder, refusing any
// link; nothing when the kernel does not offer it.
std::optional<ConfinedPaths::Place> ConfinedPaths::resolve(const std::string& relative) {
    if (rootDescriptor_ < 0 || !resolveBeneath_) return std::nullopt;
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const long descriptor = ::syscall(SYS_openat2, rootDescriptor_, relative.c_str(), &how, sizeof how);
    if (descriptor >= 0) {
        ::close(static_cast<int>(descriptor));
        return Place::present;
    }
    switch (errno) {
    case ELOOP:
    case EXDEV: return Place::outside;
    case ENOSYS:
    case EPERM:
    case EINVAL:
    case E2BIG: resolveBeneath_ = false; return std::nullopt;
    default: return std::nullopt;  // missing, say: the walk below tells which
    }
}

bool ConfinedPaths::folder(const std::string& relative) {
    if (auto known = folders_.find(relative); known != folders_.end()) return known->second;
    const std::size_t slash = relative.rfind('/');
    const std::string_view name = std::string_view(relative).substr(slash == std::string::npos ? 0 : slash + 1);
    bool inside = !name.empty() && name != "..";
    if (inside && slash != std::string::npos) inside = folder(relative.substr(0, slash));
    if (inside && name != ".") {
        struct stat status {};
        inside = ::lstat((root_ + "/" + relative).c_str(), &status) != 0 || !S_ISLNK(status.st_mode);
    }
    folders_.emplace(relative, inside);
    return inside;
}

int openLockFile(const fs::path& file, int mode) {
    return ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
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

}  // namespace veltrix
