/*
 * Carries a changed name through the output folder in two stages: plan, then act. For a set or its
 * frames, the busy test and the manifest lock come first, then a killed run's journal is folded in
 * and the manifest loaded. New paths are worked out and obstacles looked for while the disk is
 * still as it was. Only then do files move, and the manifests are written last, under their new
 * places. Nothing here commits or rolls back: a throw midway leaves the finished steps in the
 * RenameJournal for the caller to undo.
 */
#include "VeltrixKit/Records/RenameCaptures.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenderManifest.h"
#include "VeltrixKit/Records/RunLease.h"
#include "VeltrixKit/Records/RunManifest.h"
#include "VeltrixKit/Records/SetUse.h"

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <unordered_map>

namespace veltrix {

namespace fs = std::filesystem;

// Thrown by renameFrames while it is still planning, which is what makes the sentence about
// nothing being moved true.
OutsideOutputFolder::OutsideOutputFolder(std::string_view set, std::string_view path)
    : std::runtime_error(std::string(set) + "'s manifest names " + std::string(path) +
                         ", which is outside the output folder, so nothing was moved.") {}

namespace CaptureRenames {

namespace {

// A set has records once its manifest or a run's journal beside it is there.
bool recorded(const fs::path& runFile) { return entryExists(runFile) || entryExists(RunManifest::journalOf(runFile)); }

// Changes the start of the text only. Callers pass prefixes that end in a slash, so renaming
// "store/" leaves "store2/home" alone.
void replacePrefix(std::string& text, const std::string& from, const std::string& to) {
    if (text.starts_with(from)) text = to + text.substr(from.size());
}

void replacePrefix(std::optional<std::string>& text, const std::string& from, const std::string& to) {
    if (text) replacePrefix(*text, from, to);
}

// The output folder's own name, as the in-the-way sentence shows it.
std::string rootLabel(const fs::path& outputRoot) {
    fs::path root = outputRoot;
    // A path with a trailing slash has an empty filename: "/out/captures/" first becomes
    // "/out/captures", which then gives "captures".
    if (root.filename().empty()) root = root.parent_path();
    return root.filename().string();
}

[[noreturn]] void inTheWay(const fs::path& outputRoot, const std::string& relative) {
    throw VeltrixError::folderInTheWay(rootLabel(outputRoot) + "/" + relative);
}

// Held while the set's captures move, so no render or export starts reading them meanwhile.
[[nodiscard]] SetUse refuseBusy(const std::string& set, const fs::path& outputRoot) {
    // The result must be kept in a local for as long as files move; dropping it at once would end
    // the hold before the work starts.
    if (RunLease::isHeld(set, outputRoot)) throw VeltrixError::setBusy(set);
    return SetUse::moving(set, outputRoot);
}

RenderManifest readRenderManifest(const fs::path& folder) {
    return RenderManifest::decoded(readWholeFile(folder / std::string(RenderManifest::fileName)));
}

// Turns a file that can't be read or decoded into nothing, for callers that are only asking
// whether a folder is a framed one. Other exceptions still pass through.
std::optional<RenderManifest> renderManifestIfReadable(const fs::path& folder) {
    try {
        return readRenderManifest(folder);
    } catch (const RecordFileError&) {
    } catch (const json::DecodingError&) {}
    return std::nullopt;
}

// Going through journal.wrote keeps the former bytes, so a rollback can write them back or remove
// a manifest that was not there before.
void writeRenderManifest(const RenderManifest& manifest, const fs::path& folder, RenameJournal& journal) {
    journal.wrote(RenderManifest::encoded(manifest), folder / std::string(RenderManifest::fileName));
}

void writeRunManifest(const RunManifest& manifest, const fs::path& outputRoot, const std::string& set,
                      RenameJournal& journal) {
    journal.wrote(RunManifest::encoded(manifest), RunManifest::file(outputRoot, set));
}

// Moves one item and notes it, after making the folder it goes into.
void moveNoted(const fs::path& source, const fs::path& target, RenameJournal& journal) {
    journal.files().createFolders(target.parent_path());
    journal.move(source, target);
}

// One planned rename, with both paths relative to the output folder as the manifest writes them.
// Moves without a file are kept in the plan too, because framed manifests may still name those
// paths as sources.
struct Move {
    std::string from;
    std::string to;
    bool exists;  // the file is there when its turn comes
};

// One capture file to its new name in the same folder: a single rename in
// the usual case; the disk is asked only when that fails. A missing capture
// is passed over; a file no record owns goes aside until commit.
void moveCapture(fs::path source, fs::path target, RenameJournal& journal) {
    // Uses files.rename with journal.moved rather than journal.move, since journal.moving has
    // already put the planned moves in the log. The bare rename refuses a taken name instead of
    // replacing what is there.
    RenameFileSystem& files = journal.files();
    try {
        files.rename(source, target);
        journal.moved(std::move(source), std::move(target));
        return;
    } catch (const NameTaken&) {
    } catch (const RecordFileError&) {
        // If the source is still there the failure was a real one and must reach the caller;
        // otherwise there was nothing to move.
        if (entryExists(source)) throw;
        return;
    }
    // Both spellings name one file when only letter case changes on a case-insensitive disk.
    // Setting the target aside would then take away the source itself, so journal.move goes
    // through a hidden name in between.
    if (sameFile(source, target)) {
        journal.move(source, target);
        return;
    }
    // The set-aside enters the undo list before the move does. Rolling back newest first therefore
    // takes the capture off this name before the file that was here returns to it.
    journal.setAside(target);
    files.rename(source, target);
    journal.moved(source, target);
}

// Holds the old name's manifest lock and, unless the new name's lock file is
// the same file (one name on a case-insensitive disk), the new name's too.
class SetRenameLocks {
public:
    SetRenameLocks(const fs::path& outputRoot, const std::string& oldName, const std::string& newName)
        : old_(outputRoot, oldName) {
        if (!sameFile(ManifestLock::lockFile(outputRoot, oldName), ManifestLock::lockFile(outputRoot, newName))) {
            new_.emplace(outputRoot, newName);
        }
    }

private:
    // Declared first, so it is constructed before the constructor's body compares the lock files,
    // and it is destroyed after new_.
    ManifestLock old_;
    std::optional<ManifestLock> new_;
};

}  // namespace

std::vector<fs::path> setFolders(const std::string& set, const fs::path& outputRoot) {
    std::vector<fs::path> folders;
    for (const fs::path& own : {fs::path(set), fs::path("_failures") / set, fs::path("_trees") / set}) {
        if (entryExists(outputRoot / own)) folders.push_back(own);
    }
    std::vector<std::string> names;
    // With an error code the scan ends quietly on a failure: an output folder that is missing or
    // can't be listed adds no framed folders instead of throwing.
    std::error_code ec;
    for (fs::directory_iterator it(outputRoot, ec), end; !ec && it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    // A directory is listed in no set order, so sorting makes the result the same from one call to
    // the next.
    std::sort(names.begin(), names.end());
    const std::string framedPrefix = set + ".";
    for (const std::string& name : names) {
        if (!name.starts_with(framedPrefix)) continue;
        // The name alone proves nothing: "shop.v2" may be a framed folder of "shop" or the folder
        // of a set called "shop.v2". The set named inside the manifest decides, and a folder
        // without a readable one is left out.
        const std::optional<RenderManifest> manifest = renderManifestIfReadable(outputRoot / name);
        if (manifest && manifest->set == set) folders.emplace_back(name);
    }
    return folders;
}

// With from "login" and to "signin", "home/03-login.png" splits into folder "home/", digits "03"
// and rest "login.png", and comes back as "home/03-signin.png". A path of another shape gives
// nothing, and the caller then leaves it as it is.
std::optional<std::string> renamedPath(std::string_view path, std::string_view from, std::string_view to) {
    const std::size_t slash = path.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The first dash ends the position, so a frame name may hold dashes of its own:
    // "03-sign-in.png" gives "03" and "sign-in.png".
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view digits = name.substr(0, dash);
    // Any Unicode number character counts, as the position may be written in another script.
    const bool ascii = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!ascii) {
        // A digit of another script takes several bytes in UTF-8, so the text is decoded to whole
        // code points before each is tested.
        for (char32_t c : QString::fromUtf8(digits.data(), static_cast<qsizetype>(digits.size())).toUcs4()) {
            if (!QChar::isNumber(c)) return std::nullopt;
        }
    }
    const std::string_view rest = name.substr(dash + 1);
    // The dot right after the name keeps a longer name from matching: "login" fits "03-login.png"
    // but neither "03-login2.png" nor "03-login-dark.png".
    if (!rest.starts_with(from) || rest.substr(from.size()).substr(0, 1) != ".") return std::nullopt;
    return std::string(folder) + std::string(digits) + "-" + std::string(to) + std::string(rest.substr(from.size()));
}

std::string replacingName(std::string_view relativeFolder, std::string_view oldName, std::string_view newName) {
    const std::string old(oldName);
    const std::string renamed(newName);
    if (relativeFolder == old) return renamed;
    if (relativeFolder == "_failures/" + old) return "_failures/" + renamed;
    if (relativeFolder == "_trees/" + old) return "_trees/" + renamed;
    // What remains is a framed folder: "store.phone" with "store" renamed to "shop" keeps its tail
    // and becomes "shop.phone". The min keeps substr from throwing when the folder is shorter than
    // the old name.
    return renamed + std::string(relativeFolder.substr(std::min(oldName.size(), relativeFolder.size())));
}

// Takes the record by value and returns the changed copy. Capture paths begin with the set's name,
// while evidence and trees carry it below "_failures/" and "_trees/", so each group needs its own
// prefix.
CellRecord movedToSet(CellRecord record, std::string_view oldName, std::string_view newName) {
    const std::string from = std::string(oldName) + "/";
    const std::string to = std::string(newName) + "/";
    replacePrefix(record.id, from, to);
    if (record.signedOut) replacePrefix(record.signedOut->foundBy, from, to);
    for (CellRecord::Output& output : record.outputs) replacePrefix(output.path, from, to);
    replacePrefix(record.failureScreenshot, "_failures/" + from, "_failures/" + to);
    replacePrefix(record.failureAccessibilityTree, "_failures/" + from, "_failures/" + to);
    replacePrefix(record.accessibilityTree, "_trees/" + from, "_trees/" + to);
    return record;
}

void renameSet(const std::string& oldName, const std::string& newName, const fs::path& outputRoot,
               RenameJournal& journal) {
    if (oldName == newName) return;
    // Both locals live until the function returns, so the hold on the set and the manifest locks
    // cover the moves and the writes after them.
    const SetUse moving = refuseBusy(oldName, outputRoot);
    const SetRenameLocks locks(outputRoot, oldName, newName);

    struct Step {
        fs::path source;
        fs::path target;
        std::string targetName;
        std::optional<RenderManifest> render{};
    };
    // All folders are planned before the first one moves, so that an obstacle to the last is found
    // while nothing has changed.
    std::vector<Step> steps;
    for (const fs::path& folder : setFolders(oldName, outputRoot)) {
        const std::string target = replacingName(folder.generic_string(), oldName, newName);
        steps.push_back({outputRoot / folder, outputRoot / target, target});
    }
    // Another set's folder under the new name is never replaced; the same
    // folder under a second spelling (a case-insensitive disk) is no obstacle.
    for (const Step& step : steps) {
        if (entryExists(step.target) && !sameFile(step.source, step.target)) inTheWay(outputRoot, step.targetName);
    }
    std::optional<RunManifest> runManifest;
    const fs::path runFile = RunManifest::file(outputRoot, oldName);
    // A journal a killed run left goes in first: moved with the folder, its
    // records would come back under their old names.
    RunManifest::foldJournal(runFile, oldName);
    // Loaded from the old place before the folders move; a set may have folders but no run
    // manifest, and then none is written.
    if (entryExists(runFile)) runManifest = RunManifest::load(runFile, oldName);
    const std::string framedPrefix = newName + ".";
    for (Step& step : steps) {
        // Read from the source before the moves, so a manifest that fails to load stops the rename
        // while the folders are still in place. Plain set, failure and tree folders don't match
        // the prefix and stay without one.
        if (step.target.filename().string().starts_with(framedPrefix)) step.render = readRenderManifest(step.source);
    }

    for (const Step& step : steps) moveNoted(step.source, step.target, journal);

    if (runManifest) {
        runManifest->set = newName;
        for (CellRecord& record : runManifest->cells) record = movedToSet(std::move(record), oldName, newName);
        writeRunManifest(*runManifest, outputRoot, newName, journal);
    }
    const std::string from = oldName + "/";
    const std::string to = newName + "/";
    for (Step& step : steps) {
        if (!step.render) continue;
        RenderManifest& manifest = *step.render;
        // Rebuilds the framed folder's old name from its new one: for "store" to "shop",
        // "shop.phone" loses its first four characters and the tail ".phone" joins "store", giving
        // "store.phone/".
        const std::string formerFolder = oldName + step.targetName.substr(newName.size()) + "/";
        manifest.set = newName;
        for (RenderManifest::Record& record : manifest.frames) {
            replacePrefix(record.id, from, to);
            replacePrefix(record.output, formerFolder, step.targetName + "/");
            replacePrefix(record.keptOutput, formerFolder, step.targetName + "/");
            // A frame's sources are captures in the set's own folder, so they take the plain set
            // prefix, while its outputs take the framed folder's.
            for (std::string& source : record.sources) replacePrefix(source, from, to);
        }
        writeRenderManifest(manifest, step.target, journal);
    }
}

void renameFrame(const std::string& oldName, const std::string& newName, const std::string& set,
                 const std::string& displacing, const fs::path& outputRoot, RenameJournal& journal) {
    renameFrames(set, {{oldName, newName, displacing}}, outputRoot, journal);
}

void renameFrames(const std::string& set, const std::vector<FrameRename>& renames, const fs::path& outputRoot,
                  RenameJournal& journal) {
    std::vector<FrameRename> steps;
    for (const FrameRename& rename : renames)
        if (rename.from != rename.to) steps.push_back(rename);
    if (steps.empty()) return;
    const fs::path runFile = RunManifest::file(outputRoot, set);
    // A set without records has no paths to follow, so it is left before the busy test and the
    // lock.
    if (!recorded(runFile)) return;
    const SetUse moving = refuseBusy(set, outputRoot);
    const ManifestLock lock(outputRoot, set);
    RunManifest::foldJournal(runFile, set);
    RunManifest manifest = RunManifest::load(runFile, set);

    // These point into manifest.cells, so nothing below may add, remove or reorder cells while
    // they are in use.
    std::vector<CellRecord*> signedOut;  // the records that name a finder
    for (CellRecord& record : manifest.cells)
        if (record.signedOut) signedOut.push_back(&record);
    std::vector<Move> moves;
    const bool chained = steps.size() > 1;
    std::unordered_map<std::string, bool> moved;  // whether a path holds a file once the earlier moves are made
    PathsBelow confined(outputRoot);
    for (const FrameRename& step : steps) {
        const std::string& oldName = step.from;
        const std::string& newName = step.to;
        // Gathered anew for each step, since the step before may have changed both the frames and
        // the paths. Records of the two frames concerned are left out, because their files are
        // about to give up their names.
        std::set<std::string> taken;
        for (const CellRecord& record : manifest.cells) {
            if (record.frame == oldName || record.frame == newName) continue;
            for (const auto* path :
                 {&record.failureScreenshot, &record.failureAccessibilityTree, &record.accessibilityTree}) {
                if (*path) taken.insert(**path);
            }
            for (const CellRecord::Output& output : record.outputs) taken.insert(output.path);
        }
        // Plans one path's move and puts the new path in the record in memory. Its checks all
        // throw before the disk is touched.
        const auto renamePath = [&](std::string& path, const std::string& from, const std::string& to) {
            std::optional<std::string> renamed = renamedPath(path, from, to);
            if (!renamed) return;
            if (taken.contains(*renamed)) throw VeltrixError::folderInTheWay(*renamed);
            const PathsBelow::Place source = confined.of(path);
            if (source == PathsBelow::Place::outside) throw OutsideOutputFolder(set, path);
            // A link under the new name is set aside like any file in the way, never followed.
            if (confined.of(*renamed, false) == PathsBelow::Place::outside) throw OutsideOutputFolder(set, *renamed);
            // Within one rename a path moves at most once; over several, a
            // path may be where an earlier one left or arrived.
            const auto earlier = chained ? moved.find(path) : moved.end();
            // The disk shows only the state before the first move. With a to b and then b to c,
            // "x/01-b.png" may not exist yet, but the map already says that a file will have
            // arrived there.
            const bool exists = earlier != moved.end() ? earlier->second : source == PathsBelow::Place::present;
            if (exists && chained) {
                moved[path] = false;
                moved[*renamed] = true;
            }
            moves.push_back({path, *renamed, exists});
            path = std::move(*renamed);
        };
        // The order matters: records holding the new name leave for the displacing name first. The
        // other way round, the newly renamed records would be taken for old holders and displaced
        // as well.
        for (const auto& [from, to] : {std::pair{newName, step.displacing}, std::pair{oldName, newName}}) {
            const std::string ending = "/" + from;
            for (CellRecord& record : manifest.cells) {
                if (record.frame != from) continue;
                // Copied before the id changes, because other records' foundBy still holds the old
                // text and is matched against it below.
                const std::string formerId = record.id;
                record.frame = to;
                // Only an id whose last part is the frame's name changes: from "login" to
                // "signin", "shop/phone/login" loses its last five characters and gains the new
                // name.
                if (record.id.ends_with(ending)) record.id = record.id.substr(0, record.id.size() - from.size()) + to;
                for (CellRecord::Output& output : record.outputs) renamePath(output.path, from, to);
                for (auto* path :
                     {&record.failureScreenshot, &record.failureAccessibilityTree, &record.accessibilityTree}) {
                    if (*path) renamePath(**path, from, to);
                }
                for (CellRecord* other : signedOut) {
                    if (other->signedOut->foundBy == formerId) other->signedOut->foundBy = record.id;
                }
            }
        }
    }

    RenameJournal::Moves planned;
    for (const Move& move : moves)
        if (move.exists) planned.emplace_back(outputRoot / move.from, outputRoot / move.to);
    // Puts all the moves in the log in one append before the first is made, so an interrupted save
    // can be undone wherever it stopped.
    journal.moving(planned);
    {
        // Keeps the output folder open so the renames can start from its descriptor; the block
        // ends this before the manifest is written.
        const RenameFileSystem::Beneath beneath(journal.files(), outputRoot);
        for (auto& [source, target] : planned) moveCapture(std::move(source), std::move(target), journal);
    }
    writeRunManifest(manifest, outputRoot, set, journal);

    std::vector<fs::path> framed;
    for (const fs::path& folder : setFolders(set, outputRoot))
        if (folder.generic_string().starts_with(set + ".")) framed.push_back(folder);
    if (framed.empty()) return;
    // Where each moved file now lies, following a file through every step.
    std::map<std::string, std::string> now;  // present path to first path
    // For b to "tmp" and then a to b, the first move leaves tmp from b, and the second adds b from
    // a. When a later move starts at a present path, extract takes that entry out and its first
    // path is carried on.
    for (const Move& move : moves) {
        auto node = now.extract(move.from);
        std::string first = node ? std::move(node.mapped()) : move.from;
        now[move.to] = std::move(first);
    }
    std::map<std::string, std::string> finalPath;
    // Turned round to go from first path to last, leaving out a file that ended where it began.
    // Each source then needs a single lookup, so a swapped pair can't be renamed twice.
    for (auto& [present, first] : now)
        if (present != first) finalPath.emplace(first, present);
    for (const fs::path& folder : framed) {
        const RenderManifest read = readRenderManifest(outputRoot / folder);
        RenderManifest rewritten = read;
        for (RenderManifest::Record& record : rewritten.frames) {
            for (std::string& source : record.sources) {
                if (auto found = finalPath.find(source); found != finalPath.end()) source = found->second;
            }
        }
        // Comparing with what was read spares a framed folder that uses none of the moved captures
        // a needless write and backup.
        if (rewritten != read) writeRenderManifest(rewritten, outputRoot / folder, journal);
    }
}

void renameRecordNames(const NameMap& states, const NameMap& profiles, const NameMap& flows,
                       const std::vector<std::string>& sets, const fs::path& outputRoot, RenameJournal& journal) {
    // Looks each name up once and doesn't follow the result, so a map that swaps two names works:
    // a becomes b and is not turned back into a.
    const auto rename = [](std::optional<std::string>& name, const NameMap& map) {
        if (!name) return;
        if (auto found = map.find(*name); found != map.end()) name = found->second;
    };
    for (const std::string& set : sets) {
        const fs::path runFile = RunManifest::file(outputRoot, set);
        if (!recorded(runFile)) continue;
        // Taken anew for each set and released at the end of its turn, so one set's manifest isn't
        // locked while another's is rewritten.
        const ManifestLock lock(outputRoot, set);
        RunManifest::foldJournal(runFile, set);
        const RunManifest loaded = RunManifest::load(runFile, set);
        RunManifest manifest = loaded;
        for (CellRecord& record : manifest.cells) {
            rename(record.state, states);
            rename(record.profile, profiles);
            if (record.failure) {
                // Of the kinds of failure, only an element wait has its flow name rewritten here;
                // others are left as they are.
                if (auto* wait = std::get_if<FailureReason::ElementWait>(&record.failure->value)) {
                    rename(wait->failure.flow, flows);
                }
            }
        }
        // An unchanged manifest is neither written nor noted in the journal.
        if (manifest != loaded) writeRunManifest(manifest, outputRoot, set, journal);
    }
}

void renameTemplate(const std::string& oldName, const std::string& newName, const fs::path& templateFile,
                    const std::vector<std::string>& sets, const fs::path& outputRoot, RenameJournal& journal) {
    if (oldName == newName) return;
    for (const std::string& set : sets) {
        const std::string sourceName = set + "." + oldName;
        const std::string targetName = set + "." + newName;
        const fs::path source = outputRoot / sourceName;
        const fs::path target = outputRoot / targetName;
        std::optional<RenderManifest> manifest = renderManifestIfReadable(source);
        // Skips a set that has no framed folder for this template, and a folder of the same name
        // whose manifest belongs to another set.
        if (!manifest || manifest->set != set) continue;
        // Sets are tested and moved one by one, so an obstacle met at a later set leaves the
        // earlier ones moved until the caller rolls the journal back.
        if (entryExists(target) && !sameFile(source, target)) inTheWay(outputRoot, targetName);
        journal.move(source, target);
        manifest->templatePath = templateFile.string();
        for (RenderManifest::Record& record : manifest->frames) {
            replacePrefix(record.output, sourceName + "/", targetName + "/");
            replacePrefix(record.keptOutput, sourceName + "/", targetName + "/");
        }
        // Written after the move and into the new folder; the manifest was read above, while it
        // still lay under the old name.
        writeRenderManifest(*manifest, target, journal);
    }
}

}  // namespace CaptureRenames

}  // namespace veltrix
