#pragma once
// The per-set, cross-process lock that keeps capture runs (shared) and
// release-reference saves and comparisons (exclusive) apart.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace veltrix {

namespace CaptureSnapshotAccess {

inline constexpr std::string_view symlinkedFolderMessage = "The capture lock folder is a symbolic link.";
inline constexpr std::string_view notRegularMessage = "Capture/review lock is not a regular file.";
inline constexpr std::string_view busyMessage =
    "Captures or release references are being updated. Wait for that work to finish, then try again.";

}  // namespace CaptureSnapshotAccess

// The lock's refusal: why, and that as one finished sentence.
class CaptureLockError : public std::runtime_error {
public:
    enum class Kind {
        busy,             // another process holds it
        symlinkedFolder,  // the lock folder is a symbolic link
        notRegular,       // the lock file is something else than a file
    };

    explicit CaptureLockError(Kind kind) : std::runtime_error(std::string(sentence(kind))), kind_(kind) {}
    Kind kind() const { return kind_; }
    std::string message() const { return what(); }

    static std::string_view sentence(Kind kind) {
        switch (kind) {
        case Kind::busy: return CaptureSnapshotAccess::busyMessage;
        case Kind::symlinkedFolder: return CaptureSnapshotAccess::symlinkedFolderMessage;
        case Kind::notRegular: return CaptureSnapshotAccess::notRegularMessage;
        }
        return CaptureSnapshotAccess::busyMessage;
    }

private:
    Kind kind_;
};

namespace CaptureSnapshotAccess {

// output root / ".lumeno" / "snapshot-<sha256 of the set name>.lock"; creates
// the folder, refuses a symbolically linked one. Does not open the file.
// Throws CaptureLockError or std::filesystem::filesystem_error.
std::filesystem::path lockFile(std::string_view set, const std::filesystem::path& outputRoot);

// Opens the lock file (as openLockFile does, never through a symbolic link) and applies
// the flock operation; answers the descriptor that holds the lock. Throws
// CaptureLockError or std::system_error; no descriptor stays open then.
int acquire(const std::filesystem::path& lockFile, int operation);

// LOCK_UN (repeated while interrupted), then close.
void release(int descriptor);

}  // namespace CaptureSnapshotAccess
}  // namespace veltrix
