#pragma once
// The undo log of one save: every step that changes files under the project
// notes how to undo itself; commit deletes what was set aside, roll-back
// undoes every step, newest first.

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// Every change a rename makes to the disk goes through one of these calls,
// so a test can make any single step fail. Failures throw RecordFileError.
class RenameFileSystem {
public:
    virtual ~RenameFileSystem() = default;

    // One rename(2) that never replaces an existing item.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual void createFolders(const std::filesystem::path& folder);
    // Temporary file beside `file`, then one rename over it.
    virtual void write(const std::filesystem::path& file, const QByteArray& bytes);
    // The item and everything inside it.
    virtual void remove(const std::filesystem::path& item);
    // A copy of the item and everything inside it at `to`, which must not
    // exist; links are copied as links. A failed copy leaves nothing at `to`.
    virtual void copy(const std::filesystem::path& from, const std::filesystem::path& to);
    // Moves the item to the user's Trash; where it went, or none when the
    // system does not say.
    virtual std::optional<std::filesystem::path> trash(const std::filesystem::path& item);

    // Moves one item. When `to` already names the same file as `from` (two
    // spellings of one name on a case-insensitive disk), it passes through a
    // hidden ".lumeno-rename-" name; if the second step fails the item is put
    // back under `from` before the error is passed on.
    void move(const std::filesystem::path& from, const std::filesystem::path& to);
};

// Whether both paths exist and are one file (device and inode), without
// following a final symbolic link.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

class RenameJournal {
public:
    using Undo = std::function<void()>;

    explicit RenameJournal(std::shared_ptr<RenameFileSystem> files = std::make_shared<RenameFileSystem>());
    RenameJournal(const RenameJournal&) = delete;
    RenameJournal& operator=(const RenameJournal&) = delete;

    RenameFileSystem& files() { return *files_; }

    // The caller has just moved an item; the undo moves it back.
    void moved(const std::filesystem::path& source, const std::filesystem::path& target);
    // Replaces the file atomically; the undo restores its former bytes or
    // removes it when it was absent. A file that exists but cannot be read is
    // refused, so an undo never loses contents. Throws RecordFileError, and
    // then nothing is noted.
    void wrote(const QByteArray& contents, const std::filesystem::path& file);
    // Moves an existing item to ".lumeno-aside-<UUID>-<name>" beside it.
    // Throws RecordFileError, and then nothing is noted.
    void setAside(const std::filesystem::path& item);
    void record(Undo undo);

    // Runs every undo newest first; each ignores its own failure.
    void rollBack();
    // Deletes the set-aside items (a failed deletion leaves the item); undoes nothing.
    void commit();

private:
    std::shared_ptr<RenameFileSystem> files_;
    std::vector<Undo> undo_;
    std::vector<std::filesystem::path> asides_;
};

// ".lumeno-rename-" or the like followed by a fresh upper-case UUID.
std::string uniqueName(std::string_view prefix);

}  // namespace veltrix
