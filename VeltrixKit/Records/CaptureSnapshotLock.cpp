/*
 * Holds a set's lock through flock on a file under the output root: lockFile() names it and makes
 * its folder, acquire() opens and locks it, and release() takes the descriptor acquire() returned.
 * The caller owns that descriptor and keeps it open for as long as the lock is needed.
 */
#include "VeltrixKit/Records/CaptureSnapshotLock.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <system_error>

namespace veltrix::CaptureSnapshotAccess {

namespace fs = std::filesystem;

fs::path lockFile(std::string_view set, const fs::path& outputRoot) {
    const fs::path folder = outputRoot / ".lumeno";
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(folder, ec))) throw CaptureLockError(CaptureLockError::Kind::symlinkedFolder);
    fs::create_directories(folder);
    // Hashing gives a valid file name of fixed length even when the set's name holds slashes.
    return folder / ("snapshot-" + sha256Hex(set.data(), set.size()) + ".lock");
}

int acquire(const fs::path& lockFile, int operation) {
    const int descriptor = openLockFile(lockFile);
    if (descriptor < 0) {
        const int code = errno != 0 ? errno : EIO;
        throw std::system_error(code, std::generic_category(), "Could not open " + lockFile.string());
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        throw CaptureLockError(CaptureLockError::Kind::notRegular);
    }
    if (flockRetrying(descriptor, operation) == 0) return descriptor;
    // Read before close(), which may overwrite errno.
    const int code = errno != 0 ? errno : EIO;
    ::close(descriptor);
    // flock reports this only when operation includes LOCK_NB; otherwise the call waits for the
    // holder.
    if (code == EWOULDBLOCK) throw CaptureLockError(CaptureLockError::Kind::busy);
    throw std::system_error(code, std::generic_category(), "Could not lock " + lockFile.string());
}

void release(int descriptor) { unlockAndClose(descriptor); }

}  // namespace veltrix::CaptureSnapshotAccess
