#pragma once
// File plumbing shared by the record files: the writer options, whole-file
// reads, atomic replacement and confinement of stored paths.

#include "VeltrixKit/Core/Json.h"

#include <QByteArray>
#include <QFile>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

namespace veltrix {

// A record file that could not be read, written or moved; the text names the path.
class RecordFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Pretty, keys sorted at every level, slashes as they are, no final newline.
inline constexpr json::WriteOptions recordWriteOptions{true, true, false, false};

// Opens a file read back from the output folder for reading. A symbolic
// link is not followed, a FIFO or device cannot block the open, and anything
// but a regular file is refused: all as RecordFileError naming the file.
std::unique_ptr<QFile> openRecordFile(const std::filesystem::path& file);
// The whole file, opened as above; throws RecordFileError when it cannot be read.
QByteArray readWholeFile(const std::filesystem::path& file);
// Creates the parent folders, then writes a temporary file and renames it
// over `file`, so a reader sees the old bytes or the new, never a part.
// Throws RecordFileError; the previous file stays intact on failure.
void writeAtomically(const std::filesystem::path& file, const QByteArray& bytes);

// `relative` joined to `outputRoot` when it stays inside it: not absolute,
// no ".." step, and no symbolic link on the way out of the folder. Nothing
// otherwise, so a hostile stored path is never read, moved or deleted.
std::optional<std::filesystem::path> confinedPath(const std::filesystem::path& outputRoot, std::string_view relative);

// confinedPath for many files. A file is resolved in one step from the
// output folder with no link allowed anywhere on the way; where the kernel
// cannot, each folder on the way is looked at once, and the file's own name
// only when it is asked whether the file is there.
class ConfinedPaths {
public:
    enum class Place { outside, absent, present };

    explicit ConfinedPaths(const std::filesystem::path& root);
    ~ConfinedPaths();
    ConfinedPaths(const ConfinedPaths&) = delete;
    ConfinedPaths& operator=(const ConfinedPaths&) = delete;

    // Whether the path stays inside through no link, and whether a file (no link) is there.
    Place of(const std::string& relative, bool look = true);

private:
    static bool plainSteps(std::string_view folders);
    std::optional<Place> resolve(const std::string& relative);
    bool folder(const std::string& relative);

    std::string root_;
    int rootDescriptor_;
    bool resolveBeneath_ = true;
    std::string verifiedFolder_;  // the folder of the last file found present in one step
    std::unordered_map<std::string, bool> folders_;
};

// Opens (creating with `mode`) a lock file without following a symbolic
// link, close-on-exec; -1 with errno set on failure.
int openLockFile(const std::filesystem::path& file, int mode);
// flock, repeated while interrupted; 0 or -1 with errno set.
int flockRetrying(int descriptor, int operation);
// Unlocks (retrying on interruption) and closes; ignores errors.
void unlockAndClose(int descriptor);

}  // namespace veltrix
