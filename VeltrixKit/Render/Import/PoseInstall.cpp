// Installing a candidate into a poses folder, and putting right what an
// interrupted install left there.

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Core/Trash.h"
#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Import/PoseImporter.h"
#include "VeltrixKit/Render/Poses/Pose.h"

#include <QFile>
#include <QString>
#include <QUuid>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

using poseimport::refuse;

// A real folder (not a link) holding a pose.json: a pose, if perhaps a damaged one.
bool isPoseFolder(const fs::path& path) {
    std::error_code error;
    // Links aren't followed, so a link to a pose folder doesn't count. Errors go into `error`
    // instead of being thrown, and an entry that can't be looked at reads as no pose.
    return fs::is_directory(fs::symlink_status(path, error)) &&
           fs::exists(fs::symlink_status(path / "pose.json", error));
}

// Copies one level: subfolders are left out. The copy can be half done when this throws, so the
// caller removes `to`.
void copyFolder(const fs::path& from, const fs::path& to) {
    fs::create_directory(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), to / entry.path().filename());
    }
}

// Why the Trash refused, in words: the library's reason, and the Trash's own
// folder when that was what failed.
std::string trashFailure(const std::exception& error, const fs::path& item) {
    // Only a filesystem error carries a path. That path is left out when it's the item itself, and
    // put in front of the reason when something else failed.
    const auto* file = dynamic_cast<const fs::filesystem_error*>(&error);
    if (!file) return error.what();
    const std::string why = text::firstLetterLowered(file->code().message());
    if (file->path1().empty() || file->path1() == item) return why;
    return file->path1().string() + ": " + why;
}

}  // namespace

// A rename within one folder is a single step, but it fails between file systems. That is why
// install first copies the pose into the destination.
void PoseImporter::renameEntry(const fs::path& from, const fs::path& to) { fs::rename(from, to); }

void PoseImporter::moveToTrash(const fs::path& entry) {
    // A replaced pose goes under its own name, from where it was, not under
    // the hidden name it waited under.
    const std::string name = entry.filename().string();
    if (const auto pose = replacedPoseName(name)) {
        moveToTrashAs(entry, *pose, entry.parent_path() / *pose);
    } else {
        moveToTrashAs(entry, name, entry);
    }
}

// Splits at the last dot, so ".replaced.desk.4242-<uuid>" gives "desk" and dots inside a name stay
// with the name. A name that checkedName refuses gives none, and recovery then leaves the entry
// alone.
std::optional<std::string> PoseImporter::replacedPoseName(std::string_view entryName) {
    constexpr std::string_view prefix = ".replaced.";
    if (entryName.rfind(prefix, 0) != 0) return std::nullopt;
    const std::string_view rest = entryName.substr(prefix.size());
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    try {
        return checkedName(std::string(rest.substr(0, dot)));
    } catch (const ImportError&) {
        return std::nullopt;
    }
}

// The process number lets ownerIsRunning tell whether the install's process is gone; the UUID
// keeps two installs of one process apart.
std::string PoseImporter::leftoverTag() { return std::to_string(::getpid()) + "-" + freshUUID(); }

// Reads the tag back out of an entry's name. None means there's no readable tag, which callers
// must keep apart from false, a process known to be gone.
std::optional<bool> PoseImporter::ownerIsRunning(std::string_view entryName) {
    std::string tag;
    const std::string name(entryName);
    if (name.rfind(".import-", 0) == 0) {
        tag = name.substr(8);
    } else {
        std::size_t end = name.size();
        while (end > 0 && name[end - 1] == '.') --end;
        const std::size_t dot = name.rfind('.', end == 0 ? 0 : end - 1);
        tag = dot == std::string::npos ? name.substr(0, end) : name.substr(dot + 1, end - dot - 1);
    }
    const std::size_t dash = tag.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::string pid = tag.substr(0, dash);
    // The text after the first dash must be a plain 36-character UUID; the length check turns away
    // the longer form in braces, which QUuid also reads.
    if (QUuid::fromString(QString::fromStdString(tag.substr(dash + 1))).isNull() || tag.size() - dash - 1 != 36) {
        return std::nullopt;
    }
    // At most ten digits get through, so stoll can neither fail nor overflow.
    if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const long long number = std::stoll(pid);
    // Zero and negative numbers must not reach kill, where they stand for groups of processes.
    if (number < 1 || number > INT_MAX) return std::nullopt;
    // Signal 0 sends nothing and only asks whether the process exists. EPERM means it does, but
    // belongs to another user.
    return ::kill(static_cast<pid_t>(number), 0) == 0 || errno == EPERM;
}

// Finishes or undoes what a stopped install left. Half-made copies are removed; an old pose set
// aside goes back when its name is free, and is discarded when a pose or anything else now has the
// name.
void PoseImporter::recoverInterrupted(const fs::path& folder, double olderThan, const Discard& discard) {
    std::vector<std::string> names;
    std::error_code error;
    // The names are gathered before anything changes, since the loop below removes and renames
    // entries in this same folder. If listing fails, nothing is touched.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    if (error) return;
    const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (const std::string& name : names) {
        const bool copy = name.rfind(".import-", 0) == 0;
        const bool aside = name.rfind(".replaced.", 0) == 0;
        if (!copy && !aside) continue;
        const fs::path entry = folder / name;
        // None also differs from false, so an entry with a running or unknown owner must be at
        // least `olderThan` seconds old. With the default of 300, one changed 20 seconds ago
        // stays. An entry whose process is gone is handled at once.
        if (ownerIsRunning(name) != false) {
            struct stat info {};
            double time = -INFINITY;
            if (::lstat(entry.c_str(), &info) == 0) {
                // The later of the two times counts: moving a folder aside keeps its old
                // modification time, while the change time usually shows the move. If lstat fails,
                // the time stays minus infinity and the entry counts as old.
                time = std::max(static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9,
                                static_cast<double>(info.st_ctim.tv_sec) + info.st_ctim.tv_nsec / 1e9);
            }
            if (now - time < olderThan) continue;
        }
        if (copy) {
            removeQuietly(entry);
            continue;
        }
        const std::optional<std::string> named = replacedPoseName(name);
        if (!named) continue;
        const std::string& pose = *named;
        if (entryExists(folder / pose)) {
            try {
                if (discard) discard(entry);
            } catch (...) {
                // Tried again by the next recovery.
            }
        } else {
            std::error_code ignored;
            fs::rename(entry, folder / pose, ignored);
        }
    }
}

// Everything that can be refused beforehand is checked before the old pose moves. Then the new
// pose is copied in under a hidden name, the old one is set aside, the new one is renamed into
// place and the old one is discarded. Each failure after that first copy undoes the steps before
// it as far as it can.
std::string PoseImporter::install(const PoseCandidate& candidate, const std::optional<std::string>& name,
                                  const std::optional<Points>& corners, bool replace) const {
    fs::path installing = candidate.staged;
    if (corners && candidate.detection) {
        if (!FrameDetector::makesAScreen(*corners, 16)) refuse("Those corners don't make a screen.");
        // The corrected pose gets its own folder beside the staged one, so the candidate's staged
        // files stay as they were.
        const fs::path corrected = candidate.staged.parent_path() / ("pose-" + freshUUID());
        std::optional<QImage> overlay;
        if (entryExists(candidate.staged / "overlay.png"))
            overlay = Images::loadForDrawing(candidate.staged / "overlay.png");
        FrameDetection detection = *candidate.detection;
        detection.hasOverlay = false;
        FrameDetector::writePose(candidate.staged / "body.png", detection, *corners, overlay, candidate.label,
                                 corrected);
        try {
            checkedNumbers(Pose::load(corrected), candidate.label);
        } catch (const ImportError&) {
            throw;
        } catch (const VeltrixError& e) {
            refuse("Those corners don't make a pose Veltrix can use: " + e.description());
        } catch (const std::exception& e) {
            refuse(std::string("Those corners don't make a pose Veltrix can use: ") + e.what());
        }
        installing = corrected;
    }
    const std::string finalName = checkedName(name.value_or(candidate.name));
    fs::create_directories(destination);
    // This has to come before the look at the target: an old pose left aside may get its name back
    // here, and then counts as existing.
    recoverInterrupted(destination, leftoverAge, discard);
    const fs::path target = destination / finalName;
    const bool old = entryExists(target);
    if (old && !replace) throw ImportError::exists(finalName);
    // Only a pose is replaced: whatever else is there (a set's captures, say) goes nowhere.
    if (old && !isPoseFolder(target))
        refuse("There's already a folder called " + finalName + " in " + destination.string() +
               " that isn't a pose, so it isn't replaced; give the new pose another name.");

    const fs::path copy = destination / (".import-" + leftoverTag());
    try {
        copyFolder(installing, copy);
    } catch (...) {
        removeQuietly(copy);
        throw;
    }
    // If the process stops after this move, the name is free and recovery puts the old pose back.
    // If it stops after the next one, the name is taken and recovery discards the old pose.
    const fs::path aside = destination / (".replaced." + finalName + "." + leftoverTag());
    if (old) {
        try {
            move(target, aside);
        } catch (...) {
            removeQuietly(copy);
            throw;
        }
    }
    try {
        // A rename doesn't overwrite a folder that has files in it, so a pose that arrived under
        // this name since the check makes this fail.
        move(copy, target);
    } catch (...) {
        if (old) {
            try {
                move(aside, target);
            } catch (...) {
                removeQuietly(copy);
                refuse("The new pose couldn't go in, and the old " + finalName + " couldn't go back: it's in " +
                       aside.string() + ".");
            }
        }
        removeQuietly(copy);
        // Another import of the same name got there first.
        if (!old && entryExists(target)) throw ImportError::exists(finalName);
        // The inner try is over by now, so this passes on the failure of moving the new pose in.
        throw;
    }
    if (!old) return finalName;
    try {
        discard(aside);
        return finalName;
    } catch (const std::exception& error) {
        // A pose that can't go to the Trash would only wait hidden beside the
        // new one: the old one goes back and nothing is replaced.
        const std::string why =
            "The old " + finalName + " couldn't go to the Trash (" + trashFailure(error, aside) + ")";
        try {
            // The new pose steps back to its hidden name to free the target for the old one. If
            // even that fails, the new pose stays installed and the old one stays aside, where the
            // message says it is.
            move(target, copy);
        } catch (...) {
            refuse(why + ", so it's in " + aside.string() + ".");
        }
        try {
            move(aside, target);
        } catch (...) {
            // The new one back in its place; a later import's recovery puts the old one back otherwise.
            try {
                move(copy, target);
            } catch (...) {}
            refuse(why + ", so it's in " + aside.string() + ".");
        }
        // The old pose is back under its name, so the new copy can go. The call still ends in an
        // error, because nothing was replaced.
        removeQuietly(copy);
        refuse(why + ", so it wasn't replaced; remove it from " + destination.string() +
               " yourself, or import the new one under another name.");
    }
}

}  // namespace veltrix
