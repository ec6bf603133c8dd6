/*
 * Puts an export's pictures into a folder so that a failed or cut-off export can be undone. write
 * copies them into a staging folder inside the destination; commit then moves the earlier files
 * aside, moves the new ones in and writes the marker, at which point the export counts as done. A
 * journal in the staging carries the same id as that marker, so a later run can tell a finished
 * swap from a cut-off one and put the earlier files back. The destination's lock comes before
 * these steps, and ExportEnd releases it after cleaning up.
 */
#include "VeltrixKit/Export/ExportWriter.h"

#include "VeltrixKit/Core/FolderOwner.h"
#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Core/TextOrder.h"
#include "VeltrixKit/Export/ExportMarker.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// Gives two listings one order, so that stillTheSame doesn't take a mere reordering for a change.
// The items need their layout set, as their paths depend on it.
std::vector<ExportItem> sortedByPath(std::vector<ExportItem> items) {
    std::stable_sort(items.begin(), items.end(), [](const ExportItem& a, const ExportItem& b) {
        return textLess(a.relativePath(), b.relativePath());
    });
    return items;
}

// Lists again and throws ListingChanged when the result differs. A new listing that fails with
// ExportFailed counts as a change too, with its messages as the reasons; other errors pass through
// unchanged. Without a callback nothing is compared.
void stillTheSame(const std::vector<ExportItem>& items, const std::function<std::vector<ExportItem>()>& revalidate) {
    if (!revalidate) return;
    std::vector<ExportItem> fresh;
    try {
        fresh = revalidate();
    } catch (const VeltrixError& error) {
        if (const auto* failed = error.as<VeltrixError::ExportFailed>())
            throw ExportWriter::ListingChanged(failed->messages);
        throw;
    }
    if (sortedByPath(std::move(fresh)) != sortedByPath(items)) throw ExportWriter::ListingChanged();
}

// Ends an export: the staging folder (unless kept), a destination this export
// created and left empty, then the lock.
class ExportEnd {
public:
    ExportEnd(const fs::path& destination, bool existed, FolderOwner owner, FolderLock lock)
        : destination_(destination), existed_(existed), owner_(owner), lock_(std::move(lock)) {}
    ~ExportEnd() {
        std::error_code ignored;
        // The staging goes before the rmdir, which would otherwise find the folder not empty. It
        // is kept when it still holds earlier files that couldn't be put back.
        if (staging && !keepsStaging) fs::remove_all(*staging, ignored);
        // rmdir refuses a folder that holds anything, so after a successful export the new folder
        // stays.
        if (!existed_) ::rmdir(destination_.c_str());
        // Under sudo, what the export left root's would shut the folder's owner out of the next one;
        // a folder it refused is none of its business.
        if (handsOver && entryExists(destination_)) owner_.hand(destination_, true);
        lock_.release();
    }
    ExportEnd(const ExportEnd&) = delete;
    ExportEnd& operator=(const ExportEnd&) = delete;

    // Unset until write has picked a name, so an export refused before that has no staging to
    // remove.
    std::optional<fs::path> staging;
    bool keepsStaging = false;
    // Set once the folder holds nothing or an earlier export of ours.
    bool handsOver = false;

private:
    fs::path destination_;
    bool existed_;
    FolderOwner owner_;
    FolderLock lock_;
};

}  // namespace

ExportWriter::ListingChanged::ListingChanged(std::vector<std::string> reasons)
    : reasons_(std::move(reasons)), description_(sentence) {
    for (const std::string& reason : reasons_) description_ += " " + reason;
}

ExportWriter::Summary ExportWriter::write(const std::vector<ExportItem>& items, const fs::path& destination,
                                          const std::function<std::vector<ExportItem>()>& revalidate,
                                          const Cancellation& cancellation) const {
    if (items.empty()) throw VeltrixError::exportFailed({"nothing to export"});
    // The listing and the pictures are checked before the destination is touched, so a refusal
    // here leaves no folder behind.
    stillTheSame(items, revalidate);
    const std::vector<std::string> found = ExportListing::problems(items, cancellation);
    // A cancel takes precedence over any problems found.
    cancellation.check();
    if (!found.empty()) throw VeltrixError::exportFailed(found);

    std::error_code error;
    // Must be asked before create_directories, after which the folder is there in any case and
    // ExportEnd couldn't tell that this export made it.
    const bool existed = fs::exists(fs::symlink_status(destination, error));
    FolderOwner owner = FolderOwner::of(destination);
    fs::create_directories(destination);
    FolderLock lock(destination);
    if (!lock.opened() || lock.busy()) {
        throw VeltrixError::exportFailed(
            {"Another export is writing to " + destination.string() + "; try again when it's finished"});
    }
    // Other refusals (file systems that lock no read-only descriptor) let the export go on.
    ExportEnd end(destination, existed, owner, std::move(lock));

    const fs::path markerFile = destination / ExportMarker::fileName;
    // Comes before the marker and the folder are looked at, because the steps below must see the
    // earlier export's files back in their places.
    recoverInterruptedSwaps(destination, markerFile);
    if (checkpoint) checkpoint("recovered");

    const std::vector<std::string> previous = previousExport(destination, markerFile);
    end.handsOver = true;

    // written follows the same order, so written[i] is the path of sorted[i] in the copy loop.
    const std::vector<ExportItem> sorted = sortedByPath(items);
    std::vector<std::string> written;
    for (const ExportItem& item : sorted) written.push_back(item.relativePath());
    refuseUnplaceable(destination, written, previous);

    // The staging lies inside the destination, where recoverInterruptedSwaps looks for it, and its
    // name must pass isStagingName or a cut-off export would not be found.
    end.staging = destination / (std::string(ExportJournal::stagingPrefix) + freshUUID());
    const fs::path newFolder = *end.staging / "new";
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Up to commit, nothing of the earlier export has been moved, so a cancel only costs the
        // staging folder, which ExportEnd removes.
        cancellation.check();
        const fs::path target = newFolder / written[i];
        fs::create_directories(target.parent_path());
        copy(sorted[i].source, target);
    }
    cancellation.check();
    // The captures may have changed while they were being copied, so the listing is compared once
    // more. The cancel check after it is the last one: commit doesn't look for a cancel, so the
    // swap isn't stopped halfway by one.
    stillTheSame(items, revalidate);
    cancellation.check();

    std::vector<std::string> kept;
    // keepsStaging goes in by reference, so commit can set it before it throws and ExportEnd still
    // sees it.
    std::vector<std::string> removed =
        commit(written, previous, destination, *end.staging, markerFile, end.keepsStaging, kept);
    return {written, std::move(removed), std::move(kept)};
}

// Gives the picture paths of the earlier export, which commit will move aside; entries that don't
// look like a picture's path are dropped. A marker that can't be read or decoded counts as none,
// and then the folder is refused if it holds anything.
std::vector<std::string> ExportWriter::previousExport(const fs::path& destination, const fs::path& markerFile) {
    std::vector<std::string> previous;
    std::optional<ExportMarker> marker;
    try {
        marker = ExportMarker::decoded(readWholeFile(markerFile));
    } catch (const RecordFileError&) {}
    if (marker) {
        std::copy_if(marker->files.begin(), marker->files.end(), std::back_inserter(previous),
                     ExportMarker::isUsablePath);
    } else if (holdsAnything(destination)) {
        throw VeltrixError::exportFailed(
            {destination.string() + " isn't empty and wasn't written by veltrix; export into an empty folder."});
    }
    return previous;
}

void ExportWriter::refuseUnplaceable(const fs::path& destination, const std::vector<std::string>& written,
                                     const std::vector<std::string>& previous) {
    // Earlier paths are tested along with the new ones, because commit moves files from those too.
    // A path in both lists is tested once.
    std::set<std::string, decltype(&textLess)> paths(written.begin(), written.end(), &textLess);
    paths.insert(previous.begin(), previous.end());
    std::vector<std::string> linked;
    for (const std::string& path : paths) {
        if (!pathBelow(destination, path, LastPiece::linkItself)) linked.push_back(path);
    }
    if (!linked.empty()) {
        throw VeltrixError::exportFailed({destination.string() +
                                          " has a link where these go, which could lead anywhere: " +
                                          text::joined(linked, ", ") + ". Export into an empty folder."});
    }
    // A picture is never put where a folder of the user's is: the swap
    // leaves those alone, so it could not place it.
    std::vector<std::string> blocked;
    // Earlier paths aren't tested here: commit leaves a folder found at one where it is and
    // reports it in keptInPlace.
    for (const std::string& path : written) {
        if (entryExists(destination / path) && !isFileOrLink(destination / path)) blocked.push_back(path);
    }
    if (!blocked.empty()) {
        throw VeltrixError::exportFailed({destination.string() + " has something that isn't a file where these go: " +
                                          text::joined(blocked, ", ") + ". Move it away and export again."});
    }
}

// Swaps the new pictures in and returns the earlier paths that are gone. The order is the rule:
// journal, earlier files aside, new files in, marker last. With "a" and "b" from before and "b"
// and "c" new, "a" and "b" are set aside, "b" and "c" placed, and "a" is returned. Any failure up
// to the marker undoes the moves and throws.
std::vector<std::string> ExportWriter::commit(const std::vector<std::string>& written,
                                              const std::vector<std::string>& previous, const fs::path& destination,
                                              const fs::path& staging, const fs::path& markerFile, bool& keepsStaging,
                                              std::vector<std::string>& keptInPlace) const {
    const ExportJournal journal{freshUUID(), written};
    if (checkpoint) checkpoint("journal");
    // Must be on disk before the first move; without it, recovery couldn't tell which files in the
    // destination are new.
    writeAtomically(staging / "journal.json", journal.encoded());

    const fs::path previousFolder = staging / "previous";
    const fs::path newFolder = staging / "new";
    std::vector<std::string> movedAside;
    std::vector<std::string> placed;
    try {
        // Earlier paths come first, then the new ones, each once. The new paths are included
        // because a file can lie at one that the marker doesn't list, and it too must be able to
        // come back.
        std::set<std::string> seen;
        std::vector<std::string> aside;
        for (const auto* list : {&previous, &written}) {
            for (const std::string& path : *list) {
                if (seen.insert(path).second) aside.push_back(path);
            }
        }
        for (const std::string& path : aside) {
            if (!entryExists(destination / path)) continue;
            // Only files are ours to set aside: a folder (or anything else)
            // at a marker path is the user's now, and stays where it is.
            if (!isFileOrLink(destination / path)) {
                keptInPlace.push_back(path);
                continue;
            }
            fs::create_directories((previousFolder / path).parent_path());
            move(destination / path, previousFolder / path);
            // Noted only after the move has worked, so undoing touches just the files that were
            // really moved; the same goes for placed.
            movedAside.push_back(path);
        }
        for (const std::string& path : written) {
            fs::create_directories((destination / path).parent_path());
            move(newFolder / path, destination / path);
            placed.push_back(path);
        }
        if (checkpoint) checkpoint("marker");
        // Once this is written the marker carries the journal's id, and recovery deletes the
        // staging instead of undoing the swap.
        writeAtomically(markerFile, ExportMarker{written, journal.id}.encoded());
    } catch (...) {
        const std::exception_ptr first = std::current_exception();
        std::error_code ignored;
        // The new pictures go first, to free the paths for the earlier files.
        for (const std::string& path : placed) fs::remove(destination / path, ignored);
        try {
            // The journal has to go before anything is put back. A path listed in it but no longer
            // in "new" counts as a placed picture, so a recovery that still found the journal
            // would delete the restored files.
            removeJournal(staging / "journal.json");
        } catch (...) {
            // With the journal still there nothing is put back now; the staging is kept so that a
            // later recovery can do it.
            keepsStaging = true;
            throw VeltrixError::exportFailed(
                {"Export failed, and the previous export couldn't be put back yet. It's in " + previousFolder.string() +
                 ", and the next export to this folder puts it back."});
        }
        const std::vector<std::string> left = putBack(movedAside, previousFolder, destination);
        // Runs after putBack, so a folder that has its earlier files again isn't empty and stays.
        removeEmptyFolders(written, destination);
        if (!left.empty()) {
            keepsStaging = true;
            throw VeltrixError::exportFailed(
                {"Export failed, and these couldn't be put back: " + text::joined(left, ", ") + ". They're in " +
                 previousFolder.string() + ", and the next export to this folder tries again."});
        }
        std::rethrow_exception(first);
    }

    std::error_code ignored;
    // The export is already done, so an error here is ignored; ExportEnd removes the staging as a
    // whole.
    fs::remove_all(previousFolder, ignored);
    const std::set<std::string> writtenSet(written.begin(), written.end());
    const std::set<std::string> asideSet(movedAside.begin(), movedAside.end());
    std::vector<std::string> removed;
    for (const std::string& path : previous) {
        // An earlier file that was already gone, or whose place is now a folder, was never set
        // aside and isn't reported as removed.
        if (!writtenSet.contains(path) && asideSet.contains(path)) removed.push_back(path);
    }
    removeEmptyFolders(removed, destination);
    return removed;
}

// Undoes a cut-off export without starting a new one. True means a staging folder was found and
// the lock was held, even if not everything could be put back.
bool ExportWriter::recoverCutOff(const fs::path& destination) const {
    bool staged = false;
    std::error_code error;
    for (fs::directory_iterator it(destination, error), end; !error && it != end; it.increment(error))
        staged = staged || ExportJournal::isStagingName(it->path().filename().string());
    if (!staged) return false;
    FolderLock lock(destination);
    // Without the lock the staging may belong to an export still at work, so it is left alone.
    // write is less strict and goes on when a lock is refused for other reasons.
    if (!lock.held()) return false;
    try {
        recoverInterruptedSwaps(destination, destination / ExportMarker::fileName);
    } catch (const std::exception&) {
        // What could not be put back stays in its staging, for the next export to try again.
        return true;
    }
    // No marker and nothing left: the cut-off export made the folder.
    if (!entryExists(destination / ExportMarker::fileName) && !holdsAnything(destination)) {
        lock.release();
        ::rmdir(destination.c_str());
    }
    return true;
}

// Settles each staging folder by its journal. If the journal's id is the marker's, the swap had
// finished and the staging is just deleted; with another id the placed pictures are removed and
// the earlier ones put back; without a journal only the putting back is done.
void ExportWriter::recoverInterruptedSwaps(const fs::path& destination, const fs::path& markerFile) const {
    std::optional<std::string> markerID;
    try {
        if (const auto marker = ExportMarker::decoded(readWholeFile(markerFile))) markerID = marker->id;
    } catch (const RecordFileError&) {}
    // The names are gathered first because the loop below adds and removes entries in this folder,
    // and whether a running directory_iterator sees such changes is unspecified.
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(destination, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    for (const std::string& name : names) {
        if (!ExportJournal::isStagingName(name)) continue;
        const fs::path staging = destination / name;
        std::error_code statusError;
        // A link with a staging name isn't followed, so nothing in the folder it points to is
        // moved or deleted.
        if (fs::is_symlink(fs::symlink_status(staging, statusError))) continue;
        const fs::path newFolder = staging / "new";
        const fs::path previousFolder = staging / "previous";

        std::optional<ExportJournal> journal;
        try {
            journal = ExportJournal::decoded(readWholeFile(staging / "journal.json"));
        } catch (const RecordFileError&) {}
        if (journal) {
            if (markerID && *markerID == journal->id) {
                fs::remove_all(staging, statusError);
                continue;
            }
            std::vector<std::string> placed;
            for (const std::string& path : journal->files) {
                // Files at these paths are about to be removed, so the journal's entries are
                // filtered like the marker's and must also stay below the destination.
                if (!ExportMarker::isUsablePath(path) || !pathBelow(destination, path, LastPiece::linkItself)) continue;
                // A path gone from "new" had been moved into place. With "a" and "b" in the
                // journal and "b" still in "new", "a" is removed from the destination, while a
                // file at "b" is an earlier one and stays.
                if (!entryExists(newFolder / path)) placed.push_back(path);
            }
            for (const std::string& path : placed) {
                if (isFileOrLink(destination / path)) fs::remove(destination / path, statusError);
            }
            removeEmptyFolders(placed, destination);
            // Before putBack for the same reason as in commit. If this throws, the earlier files
            // are still in the staging for another try.
            removeJournal(staging / "journal.json");
        }
        std::vector<std::string> left;
        if (!fs::is_symlink(fs::symlink_status(previousFolder, statusError))) {
            left = putBack(files(previousFolder), previousFolder, destination);
        }
        if (!left.empty()) {
            // Leaves this staging as it is and stops a new export before it has moved anything.
            throw VeltrixError::exportFailed(
                {"An earlier export to this folder was interrupted, and these couldn't be "
                 "put back: " +
                 text::joined(left, ", ") + ". They're in " + previousFolder.string() + "."});
        }
        fs::remove_all(staging, statusError);
    }
}

// Tries each path and returns those that failed, so one bad file doesn't keep the others from
// going back.
std::vector<std::string> ExportWriter::putBack(const std::vector<std::string>& paths, const fs::path& previousFolder,
                                               const fs::path& destination) const {
    std::vector<std::string> left;
    for (const std::string& path : paths) {
        // Needed here because recovery takes its paths from a listing of the "previous" folder,
        // and they haven't been checked before.
        if (!pathBelow(destination, path, LastPiece::linkItself)) {
            left.push_back(path);
            continue;
        }
        std::error_code error;
        fs::create_directories((destination / path).parent_path(), error);
        if (error) {
            left.push_back(path);
            continue;
        }
        try {
            move(previousFolder / path, destination / path);
        } catch (...) {
            left.push_back(path);
        }
    }
    return left;
}

// Removes the parent folders of the given paths when they hold nothing, but never the destination
// itself. "en/iPhone/home-01.png" gives "en" at depth 1 and "en/iPhone" at depth 2.
void ExportWriter::removeEmptyFolders(const std::vector<std::string>& paths, const fs::path& folder) {
    std::set<std::string> seen;
    std::vector<std::pair<std::size_t, std::string>> folders;
    for (const std::string& path : paths) {
        std::vector<std::string_view> pieces = pathPieces(path);
        // Empty pieces would give prefixes with doubled slashes, so one folder could be listed
        // under two names.
        std::erase(pieces, std::string_view{});
        std::string prefix;
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
            prefix += (k == 0 ? "" : "/") + std::string(pieces[k]);
            if (seen.insert(prefix).second) folders.emplace_back(k + 1, prefix);
        }
    }
    // Deepest first: "en" can only be empty once "en/iPhone" is gone.
    std::stable_sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [depth, relative] : folders) {
        const fs::path at = folder / relative;
        std::error_code error;
        if (!pathBelow(folder, relative)) continue;
        bool empty = true;
        std::vector<fs::path> litter;
        fs::directory_iterator it(at, error);
        // A folder that is already gone or can't be opened is passed over.
        if (error) continue;
        for (const fs::directory_iterator end; it != end; it.increment(error)) {
            // A ".DS_Store" folder is the user's like any other.
            if (error || it->path().filename() != ".DS_Store" || !isFileOrLink(it->path())) {
                empty = false;
                break;
            }
            // Deleted only once the whole folder has been looked through, so a folder that stays
            // keeps its ".DS_Store".
            litter.push_back(it->path());
        }
        if (!empty) continue;
        for (const fs::path& file : litter) fs::remove(file, error);
        // Whatever came in meanwhile keeps the folder.
        ::rmdir(at.c_str());
    }
}

}  // namespace veltrix
