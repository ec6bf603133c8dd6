#pragma once
// The undo log of one save: every step that changes files under the project
// notes how to undo itself; commit deletes what was set aside, roll-back
// undoes every step, newest first. A journal that keeps a log file also
// notes each step there before taking it, so a save killed part-way is
// undone (or, once committed, finished) by recover() the next time the
// project is opened, and no file stays under a hidden name.

#include "VeltrixKit/Records/RecordFiles.h"

#include <QByteArray>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace veltrix {

// A rename refused because an item already has the target name.
class NameTaken : public RecordFileError {
public:
    using RecordFileError::RecordFileError;
};

// Every change a rename makes to the disk goes through one of these calls,
// so a test can make any single step fail. Failures throw RecordFileError.
class RenameFileSystem {
public:
    virtual ~RenameFileSystem() = default;

    // One rename(2) that never replaces an existing item (NameTaken when one is there).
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
    // A second name `to` for the file `from` (a hard link), or a copy of its
    // `bytes` where the disk has no links.
    virtual void link(const std::filesystem::path& from, const std::filesystem::path& to, const QByteArray& bytes);

    // While one lives, renames of two items inside `folder` are made
    // relative to it, opened once: the same moves with shorter lookups.
    // Where the folder cannot be opened, renames go by their whole paths.
    class Beneath {
    public:
        Beneath(RenameFileSystem& files, const std::filesystem::path& folder);
        ~Beneath();
        Beneath(const Beneath&) = delete;
        Beneath& operator=(const Beneath&) = delete;

    private:
        RenameFileSystem& files_;
        int formerDescriptor_;
        std::filesystem::path formerFolder_;
    };

    // Moves one item. When `to` already names the same file as `from` (two
    // spellings of one name on a case-insensitive disk), it passes through a
    // hidden ".lumeno-rename-" name; if the second step fails the item is put
    // back under `from` before the error is passed on.
    void move(const std::filesystem::path& from, const std::filesystem::path& to);

private:
    int beneathDescriptor_ = -1;
    std::filesystem::path beneathFolder_;
};

// Whether both paths exist and are one file (device and inode), without
// following a final symbolic link.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

class RenameJournal {
public:
    using Undo = std::function<void()>;
    using Moves = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;

    explicit RenameJournal(std::shared_ptr<RenameFileSystem> files = std::make_shared<RenameFileSystem>());
    ~RenameJournal();
    RenameJournal(const RenameJournal&) = delete;
    RenameJournal& operator=(const RenameJournal&) = delete;

    RenameFileSystem& files() { return *files_; }

    // From now on every move, write and set-aside is noted in `log` before
    // it is taken; paths under `folder` or `outputRoot` are noted relative
    // to them. The log is made at the first step and held locked until
    // commit or roll-back, which remove it. That step throws RecordFileError
    // when the log cannot be made, or another save holds it.
    void keepLog(const std::filesystem::path& log, const std::filesystem::path& folder,
                 const std::filesystem::path& outputRoot);
    // Notes, in the log, moves the caller is about to make (one write for
    // them all); the caller still reports each one with moved().
    void moving(const Moves& moves);
    // Moves one item and notes it; two spellings of one name (a disk that
    // ignores case) pass through a hidden name, noted like any move.
    void move(const std::filesystem::path& source, const std::filesystem::path& target);
    // The caller has just moved an item; the undo moves it back.
    void moved(std::filesystem::path source, std::filesystem::path target);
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

    // Puts right the save whose log is at `log` when its process died: a
    // committed one loses its set-aside items, any other is undone, newest
    // step first, so every item is back under its old name and every
    // written file holds its former bytes (a file the save created stays).
    // The output folder the log names must be one of `outputRoots` (the
    // ones the project's files name). Only paths inside `folder` or that
    // output folder are touched, only by moves that replace nothing and by
    // the save's own hidden items. Nothing happens while a live save holds
    // the log. Answers a sentence for a log it could not use, which it then
    // leaves in place.
    static std::optional<std::string> recover(const std::filesystem::path& log, const std::filesystem::path& folder,
                                              const std::vector<std::filesystem::path>& outputRoots);

    // What recovering did.
    struct Recovery {
        enum class Outcome {
            nothing,   // no log, or a live save's
            undone,    // every step taken back
            finished,  // a committed save's set-aside items removed
            kept,      // the log could not be used, or not all of it put back: it stays
        };
        Outcome outcome = Outcome::nothing;
        std::optional<std::string> problem;  // with `kept`: the sentence, naming the log by its file name
        // With `undone`: what was put back, as the project names it
        // ("project.json", "templates/listing.json", "captures/app-store": a
        // capture folder's items by their top folder), sorted, each once.
        std::vector<std::string> putBack;
        bool operator==(const Recovery&) const = default;
    };
    // recover(), saying which of these it was.
    static Recovery recovered(const std::filesystem::path& log, const std::filesystem::path& folder,
                              const std::vector<std::filesystem::path>& outputRoots);

private:
    class Log;
    struct LogPlace {
        std::filesystem::path file;
        std::filesystem::path folder;
        std::filesystem::path outputRoot;
    };

    Log* log();  // made at the first step
    void note(std::string_view kind, const std::filesystem::path& first, const std::filesystem::path& second);
    void finish();

    // A move is undone by moving back; kept as its two paths, as a save
    // notes thousands of them.
    struct MoveBack {
        std::filesystem::path source;
        std::filesystem::path target;
    };

    std::shared_ptr<RenameFileSystem> files_;
    std::vector<std::variant<MoveBack, Undo>> undo_;
    std::vector<std::filesystem::path> asides_;
    std::vector<std::filesystem::path> backups_;
    std::optional<LogPlace> logPlace_;
    std::unique_ptr<Log> log_;
};

// ".lumeno-rename-" or the like followed by a fresh upper-case UUID.
std::string uniqueName(std::string_view prefix);

}  // namespace veltrix
