#pragma once
// What may be read, written or deleted below a folder: one rule for a stored
// relative path, the lock that keeps two writers out of one folder, and (in
// ReadableFile) the open that reads only a regular file.

#include "VeltrixKit/Core/ReadableFile.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrix {

// The path split at every '/', empty pieces kept.
std::vector<std::string_view> pathPieces(std::string_view relative);

// How the pieces "." and "" (from "a//b", "./a" or "a/") are taken.
enum class DotPieces {
    refuse,  // a stored path never holds them: one that does was not written by us
    skip     // names from other programs (a zip's entries) may, and mean nothing
};

// Why `relative` cannot name something below a folder, as a sentence's end:
// empty, absolute, a ".." piece, or (unless skipped) a "." or empty one.
// None when it can.
std::optional<std::string> whyPathLeaves(std::string_view relative, DotPieces dots = DotPieces::refuse);
inline bool staysBelow(std::string_view relative, DotPieces dots = DotPieces::refuse) {
    return !whyPathLeaves(relative, dots);
}

// How the last piece is judged on disk.
enum class LastPiece {
    noLink,     // a symbolic link there is refused like one on the way
    linkItself  // a link there is the item itself: the caller moves or removes it and never follows it
};

// `relative` below `root`, checked once on disk: it stays below (as above)
// and no piece that is there is a symbolic link. Missing pieces are fine; the
// root itself is the caller's and may be a link.
struct PathBelow {
    std::filesystem::path path;                 // root / relative
    std::optional<std::filesystem::path> link;  // the first piece that is a link, when one refused it
    std::string refusal;                        // why not, a whole sentence; empty when allowed

    explicit operator bool() const { return refusal.empty(); }
};
PathBelow checkPathBelow(const std::filesystem::path& root, std::string_view relative,
                         LastPiece last = LastPiece::noLink);
// The path when allowed, nothing otherwise: a hostile stored path is never
// read, moved or deleted.
std::optional<std::filesystem::path> pathBelow(const std::filesystem::path& root, std::string_view relative,
                                               LastPiece last = LastPiece::noLink);

// Whether anything has this name, judged on the item itself: a dangling link counts.
bool entryExists(const std::filesystem::path& path);
// Removes the item and all below it; a link goes itself, never what it points
// to. Nothing there and any failure are ignored: for staging left-overs.
void removeQuietly(const std::filesystem::path& item);
// A regular file, or a symbolic link itself (not followed).
bool isFileOrLink(const std::filesystem::path& item);

// The same rule for many paths below one root. A path is resolved in one
// step with no link allowed anywhere on the way; where the kernel cannot, each
// folder on the way is looked at once, and the last piece only when asked
// whether the item is there.
class PathsBelow {
public:
    enum class Place { outside, absent, present };

    explicit PathsBelow(const std::filesystem::path& root);
    ~PathsBelow();
    PathsBelow(const PathsBelow&) = delete;
    PathsBelow& operator=(const PathsBelow&) = delete;

    // Whether the path stays below through no link, and whether an item (no link) is there.
    Place of(const std::string& relative, bool look = true);

private:
    std::optional<Place> resolve(const std::string& relative);
    bool folder(const std::string& relative);

    std::string root_;
    int rootDescriptor_;
    bool resolveBeneath_ = true;
    std::string verifiedFolder_;  // the folder of the last item found present in one step
    std::unordered_map<std::string, bool> folders_;
};

// Whether a missing lock file is made.
enum class LockFileMaking { create, existingOnly };
// Opens a lock file without following a symbolic link, close-on-exec; -1
// with errno set on failure. A new one takes the mode the umask leaves, as
// every other file does, so the users of a shared project share its locks.
// One this user may not write (another's, made under a tighter umask) is
// opened for reading: flock takes either lock on any open descriptor.
int openLockFile(const std::filesystem::path& file, LockFileMaking making = LockFileMaking::create);
// flock, repeated while interrupted; 0 or -1 with errno set.
int flockRetrying(int descriptor, int operation);
// Unlocks (retrying on interruption) and closes; ignores errors.
void unlockAndClose(int descriptor);

class Cancellation;

// An flock, let go (unlocked, its descriptor closed) when this goes or is
// moved from. A folder's is taken on the folder itself, so every holder
// (another process too) takes the same lock; a lock file that stands for
// something else (a simulator, a save's journal) is taken the same way.
class FolderLock {
public:
    enum class Mode { exclusive, shared };
    // Whether a symbolic link in the folder's place is followed or refused.
    enum class Link { follow, refuse };

    // On the folder, tried once without waiting. By default exclusive, and
    // the folder is the caller's: a link to it is followed.
    explicit FolderLock(const std::filesystem::path& folder, Mode mode = Mode::exclusive, Link link = Link::follow);
    FolderLock() = default;
    // On an open descriptor that this owns from now on (a negative one, with
    // errno set, is a file that could not be opened), tried once. Refused, it
    // stays open until this goes, so what the holder wrote can still be read.
    static FolderLock tried(int descriptor, Mode mode);
    // The same, but while another holds it: tells `waiting`, sleeps 50 ms and
    // tries again; throws Cancelled when cancelled. Any other refusal ends the
    // wait unheld.
    static FolderLock waited(int descriptor, Mode mode, const Cancellation& cancellation,
                             const std::function<void()>& waiting = {});
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;

    bool held() const { return held_; }
    // Another holds it.
    bool busy() const { return error_ == EWOULDBLOCK; }
    // Whether the folder could be opened at all.
    bool opened() const { return opened_; }
    // The errno when not held; 0 when held.
    int error() const { return error_; }
    // The open file, held or refused; -1 once let go.
    int descriptor() const { return descriptor_; }
    void release();

private:
    explicit FolderLock(int descriptor);
    bool tryOnce(Mode mode);

    int descriptor_ = -1;
    bool held_ = false;
    int error_ = 0;
    bool opened_ = false;
};

}  // namespace veltrix
