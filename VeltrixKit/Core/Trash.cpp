#include "VeltrixKit/Core/Trash.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& item, int code) {
    throw fs::filesystem_error("couldn't move it to the Trash", item, std::error_code(code, std::generic_category()));
}

// A folder of the Trash, made owner-only when missing; never a link, nor
// one another user made.
void makeOwnFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) return;
    const int error = errno;
    struct stat info {};
    if (error != EEXIST || ::lstat(folder.c_str(), &info) != 0) fail(folder, error);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) fail(folder, EACCES);
}

// The folder at the top of the file system that holds `folder`.
fs::path topFolderOf(fs::path folder, dev_t device) {
    for (;;) {
        const fs::path up = folder.parent_path();
        struct stat info {};
        if (up == folder || ::stat(up.c_str(), &info) != 0 || info.st_dev != device) return folder;
        folder = up;
    }
}

struct Place {
    fs::path trash;
    fs::path base;  // what the recorded path is relative to; empty: it is absolute
};

Place trashFor(const fs::path& item) {
    struct stat itemInfo {};
    if (::lstat(item.c_str(), &itemInfo) != 0) fail(item, errno);
    // Qt answers the working folder's path when the data folder can't be
    // made, so it is made first.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data)) fail(item, ENOENT);
    const fs::path home = fs::path(data.toStdString()) / "Trash";
    struct stat homeInfo {};
    if (::stat(data.toStdString().c_str(), &homeInfo) == 0 && homeInfo.st_dev == itemInfo.st_dev) return {home, {}};

    // Another file system: its own Trash at its top, shared (sticky, not a
    // link) or the user's own.
    const fs::path top = topFolderOf(fs::absolute(item).parent_path(), itemInfo.st_dev);
    const std::string uid = std::to_string(::getuid());
    struct stat shared {};
    if (::lstat((top / ".Trash").c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
        makeOwnFolder(top / ".Trash" / uid);
        return {top / ".Trash" / uid, top};
    }
    makeOwnFolder(top / (".Trash-" + uid));
    return {top / (".Trash-" + uid), top};
}

QByteArray infoFor(const fs::path& original, const fs::path& base) {
    fs::path recorded = fs::absolute(original).lexically_normal();
    if (!base.empty()) {
        const fs::path relative = recorded.lexically_relative(base);
        if (!relative.empty() && *relative.begin() != "..") recorded = relative;
    }
    return "[Trash Info]\nPath=" + QByteArray::fromStdString(recorded.string()).toPercentEncoding("/") +
           "\nDeletionDate=" + QDateTime::currentDateTime().toString("yyyy-MM-dd'T'HH:mm:ss").toUtf8() + "\n";
}

bool writeAll(int descriptor, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(descriptor, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// A rename that never replaces what is at the target.
int renameAlone(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

fs::path moveToTrashAs(const fs::path& item, const std::string& name, const fs::path& original) {
    const bool oneName = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
    const std::string base = oneName ? name : item.filename().string();
    const Place place = trashFor(item);
    makeOwnFolder(place.trash);
    makeOwnFolder(place.trash / "files");
    makeOwnFolder(place.trash / "info");
    const QByteArray info = infoFor(original, place.base);

    for (int n = 1; n <= 10000; ++n) {
        const std::string candidate = n == 1 ? base : base + " " + std::to_string(n);
        const fs::path target = place.trash / "files" / candidate;
        const fs::path infoFile = place.trash / "info" / (candidate + ".trashinfo");
        struct stat taken {};
        if (::lstat(target.c_str(), &taken) == 0) continue;
        // The info file comes first and claims the name.
        const int descriptor = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            fail(item, errno);
        }
        const bool written = writeAll(descriptor, info);
        const int writeError = errno;
        if (::close(descriptor) != 0 || !written) {
            ::unlink(infoFile.c_str());
            fail(item, written ? EIO : writeError);
        }
        const int moved = renameAlone(item, target);
        if (moved == 0) return target;
        ::unlink(infoFile.c_str());
        if (moved != EEXIST) fail(item, moved);
    }
    fail(item, EEXIST);
}

}  // namespace veltrix
