/*
 * Takes the marks by which a file or folder can later be recognised as the same one, and words the
 * messages for when it isn't. A folder is marked by its identity on the device and a file by a
 * digest of its content; comparing the marks is left to the caller.
 */
#include "VeltrixUI/ProjectStore/DiskMarks.h"

#include "VeltrixKit/Core/Digest.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <sys/stat.h>

namespace veltrix::ui::DiskMarks {

namespace fs = std::filesystem;

std::optional<Folder> folder(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return Folder{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<std::string> file(const fs::path& path) {
    try {
        // Goes through of(), so a digest from disk compares directly with one from bytes in
        // memory. Only RecordFileError turns into none; other exceptions pass through.
        return of(readWholeFile(path));
    } catch (const RecordFileError&) {
        return std::nullopt;
    }
}

std::optional<std::string> of(const QByteArray& bytes) { return sha256Hex(bytes); }

bool isLink(const fs::path& path) {
    struct stat status {};
    // lstat describes the link itself, so a link with a missing target still counts, while a path
    // with nothing there gives false.
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::string changedByAnother(const std::string& shown) {
    return shown + " was changed by another program since it was opened.";
}

std::string takenFromAnother() {
    return "project.json was changed by another program, and the window now shows its version.";
}

std::string unreadableFromAnother(const std::string& why) {
    return "project.json was changed by another program, and it can't be read: " + why;
}

std::string folderGone(const fs::path& folder) {
    return "The project folder " + folder.string() + " was moved or deleted, so your changes weren't saved.";
}

namespace {
// Following the link, a save would replace a file outside the folder that
// the journal of an interrupted save cannot put back.
constexpr const char* linkReason =
    "Veltrix saves a project only into its own folder, never through a link. Put the file itself in place of the link.";
}  // namespace

std::string linkAtOpen(const fs::path& file) {
    return "Couldn't open " + file.string() + ": it is a symbolic link. " + linkReason;
}

std::string linkAtSave(const fs::path& file) {
    return file.string() + " is a symbolic link now, so your changes weren't saved. " + linkReason;
}

}  // namespace veltrix::ui::DiskMarks
