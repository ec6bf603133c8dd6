#pragma once
// What the store remembers of the project folder and its project.json as it
// last loaded or saved them, so that a save never writes over what another
// program wrote, nor into a folder other than the one it opened, and the
// sentences that say so.

#include "VeltrixUI/ProjectStore/StoreFiles.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace veltrix::ui::DiskMarks {

// A folder by device and inode: another folder at the same path differs.
struct Folder {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Folder&) const = default;
};

// The folder at the path (a link to it followed); none when nothing is there.
std::optional<Folder> folder(const std::filesystem::path& path);
// The digest of the file's bytes; none when it is missing, unreadable or not
// a regular file (a link is not followed).
std::optional<std::string> file(const std::filesystem::path& path);
std::optional<std::string> of(const QByteArray& bytes);
// Whether the path itself is a symbolic link.
bool isLink(const std::filesystem::path& path);

// Refuse or write over a file changed on disk (StoreFiles.h).
using ChangedFile = ui::ChangedFile;

// "<shown> was changed by another program since it was opened."
std::string changedByAnother(const std::string& shown = "project.json");
// "project.json was changed by another program, and the window now shows its version."
std::string takenFromAnother();
// "project.json was changed by another program, and it can't be read: <why>"
std::string unreadableFromAnother(const std::string& why);
// "The project folder <path> was moved or deleted, so your changes weren't saved."
std::string folderGone(const std::filesystem::path& folder);
// Why a linked project.json is not opened, and why it is not saved.
std::string linkAtOpen(const std::filesystem::path& file);
std::string linkAtSave(const std::filesystem::path& file);

}  // namespace veltrix::ui::DiskMarks

namespace veltrix::ui {

// A save refused because one of the project's files (project.json, a
// template) is no longer the file as read or last written: another program
// wrote it meanwhile. `shown` names it in the sentence, as the project sees it.
class ProjectFileChanged : public PlainMessage {
public:
    explicit ProjectFileChanged(std::filesystem::path file, const std::string& shown = "project.json")
        : PlainMessage(DiskMarks::changedByAnother(shown)), file_(std::move(file)) {}
    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
};

}  // namespace veltrix::ui
