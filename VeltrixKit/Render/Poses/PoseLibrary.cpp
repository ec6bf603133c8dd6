/*
 * Finds poses by name in the project, the user's library and the built-in folder, in that order of
 * preference, and copies library poses into a project. An entry counts as a pose once it holds
 * "pose.json"; lookup and the listings share that test. copyLibraryPoses ties the parts together:
 * lookup picks the source, identity shows whether it changed during the copy, and Pose::load tries
 * the copy before a rename makes it visible. Most file tests take an error code, so a folder that
 * can't be read looks like an empty one.
 */
#include "VeltrixKit/Render/Poses/PoseLibrary.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixKit/Render/Runner/RenderPaths.h"
#include "VeltrixKit/Render/Templates/DecimalText.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#ifndef VELTRIX_POSES_SOURCE
#define VELTRIX_POSES_SOURCE ""
#endif

namespace veltrix::PoseLibrary {

namespace fs = std::filesystem;

namespace {

// A variable that is unset and one that is set to nothing look the same to callers.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool hasPoseFile(const fs::path& folder) {
    std::error_code error;
    return fs::exists(folder / Pose::fileName, error);
}

// Keeps folder / name a direct entry of that folder. An empty name or "." would mean the folder
// itself, and ".." its parent.
bool nameIsUsable(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name != "." && name != "..";
}

// Gathers the text of "pose" members at any depth. A "pose" that isn't a string is searched like
// other members, so {"pose": {"pose": "Desk"}} gives "Desk". Names with a slash are left out.
void collectPoseNames(const json::Value& value, std::set<std::string>& out) {
    if (value.isArray()) {
        for (const json::Value& item : value.array()) collectPoseNames(item, out);
    } else if (value.isObject()) {
        for (const auto& [key, member] : value.members()) {
            if (key == "pose" && member.isString()) {
                const std::string name = member.string();
                if (name.find('/') == std::string::npos) out.insert(name);
            } else {
                collectPoseNames(member, out);
            }
        }
    }
}

// Negative when a comes first. Runs of digits compare as numbers and other characters without
// regard to case, so "Pose 2" comes before "Pose 10".
int browserOrderOf(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i;
            qsizetype je = j;
            while (ie < a.size() && a[ie].isDigit()) ++ie;
            while (je < b.size() && b[je].isDigit()) ++je;
            // Leading zeros don't count; a pattern per comparison made sorting large folders slow.
            const auto digits = [](const QString& text, qsizetype from, qsizetype to) {
                while (from < to && text[from] == u'0') ++from;
                return QStringView(text).sliced(from, to - from);
            };
            const QStringView x = digits(a, i, ie);
            const QStringView y = digits(b, j, je);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit. Nothing is converted to an integer, so long runs can't
            // overflow.
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0) return c;
            i = ie;
            j = je;
            continue;
        }
        const QChar x = a[i].toCaseFolded();
        const QChar y = b[j].toCaseFolded();
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One text has run out, and the one with something left goes last.
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    // Reached by texts that differ at most in case or leading zeros, such as "Pose 07" and "pose
    // 7". An exact comparison gives them a fixed order, and 0 is left for equal texts.
    return a.compare(b);
}

}  // namespace

int browserOrder(const std::string& a, const std::string& b) {
    return browserOrderOf(QString::fromStdString(a), QString::fromStdString(b));
}

std::string_view rawValue(Source s) {
    switch (s) {
    case Source::project: return "project";
    case Source::library: return "library";
    case Source::builtIn: return "builtIn";
    }
    return {};
}

// The inverse of rawValue, matching case exactly. A new Source has to be added to this list as
// well as to the switch.
std::optional<Source> source(std::string_view raw) {
    for (Source s : {Source::project, Source::library, Source::builtIn}) {
        if (rawValue(s) == raw) return s;
    }
    return std::nullopt;
}

std::string_view label(Source s) { return s == Source::builtIn ? "built in" : rawValue(s); }

fs::path userFolder() {
    const std::string set = environment("LUMENO_POSE_LIBRARY");
    if (!set.empty()) return fs::path(expandTilde(set));
    const std::string xdg = environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory specification asks. The
    // resulting folder isn't created and may not exist.
    const fs::path data = !xdg.empty() && xdg.front() == '/' ? fs::path(xdg) : homeFolder() / ".local" / "share";
    return data / "Lumeno" / "Poses";
}

// Takes the first of three places that is a folder: the one set in the environment, "Poses" beside
// the program, and the path given at build time. A setting that points nowhere is passed over
// without an error.
std::optional<fs::path> builtInFolder() {
    const std::string set = environment("LUMENO_POSES");
    if (!set.empty() && isFolder(set)) return fs::path(set);
    std::error_code error;
    // On Linux this link leads to the running program, so the folder is found whatever the working
    // directory is.
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error && isFolder(program.parent_path() / "Poses")) return program.parent_path() / "Poses";
    const fs::path source = fs::path(VELTRIX_POSES_SOURCE);
    if (!source.empty() && isFolder(source)) return source;
    return std::nullopt;
}

std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code error;
    // A missing folder sets error at once and gives an empty list; an error on the way ends the
    // list early.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Skipping dot names also hides the ".import-" folders copyLibraryPoses works in and the
        // ".replaced." entries isBeingReplaced looks for.
        if (name.empty() || name.front() == '.') continue;
        if (hasPoseFile(it->path())) out.push_back(name);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const std::string& a, const std::string& b) { return browserOrder(a, b) < 0; });
    return out;
}

std::vector<std::string> builtInNames() {
    const auto folder = builtInFolder();
    return folder ? names(*folder) : std::vector<std::string>{};
}

std::vector<std::string> projectNames(const fs::path& projectRoot) { return names(projectRoot / "poses"); }

std::vector<std::string> libraryNames(const fs::path& library) { return names(library); }

std::vector<Entry> all(const fs::path& projectRoot, const fs::path& library) {
    std::vector<Entry> out;
    std::set<std::string> kept;
    auto add = [&](const std::vector<std::string>& list, Source s) {
        for (const std::string& name : list) {
            // insert reports whether the lower-cased name was new. A "Desk" in the project
            // therefore hides a "desk" in the library or among the built-in poses, and keeps its
            // own spelling.
            if (kept.insert(QString::fromStdString(name).toLower().toStdString()).second) out.push_back({name, s});
        }
    };
    add(projectNames(projectRoot), Source::project);
    add(libraryNames(library), Source::library);
    add(builtInNames(), Source::builtIn);
    return out;
}

// The name is joined to each folder as given, so whether case matters here is up to the file
// system, unlike in all.
std::optional<Found> lookup(std::string_view name, const fs::path& projectRoot, const fs::path& library) {
    if (!nameIsUsable(name)) return std::nullopt;
    std::vector<std::pair<fs::path, Source>> candidates{{projectRoot / "poses", Source::project},
                                                        {library, Source::library}};
    if (auto builtIn = builtInFolder()) candidates.emplace_back(*builtIn, Source::builtIn);
    for (const auto& [folder, s] : candidates) {
        if (hasPoseFile(folder / std::string(name))) return Found{folder / std::string(name), s};
    }
    return std::nullopt;
}

// When nothing is found, the answer is where the project would keep the pose, so the path need not
// exist.
fs::path folder(std::string_view name, const fs::path& projectRoot, const fs::path& library) {
    if (auto found = lookup(name, projectRoot, library)) return found->folder;
    return projectRoot / "poses" / std::string(name);
}

// Describes the folder and its three usual files by device, inode, size and modification time. Two
// equal results around a copy are taken to mean that nothing changed in between.
std::array<std::string, 4> identity(const fs::path& folder) {
    std::array<std::string, 4> out;
    const std::array<fs::path, 4> items{folder, folder / Pose::fileName, folder / "body.png", folder / "overlay.png"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        struct stat info {};
        if (::stat(items[i].c_str(), &info) != 0) {
            // A missing item has a text of its own, so a file that appears or vanishes changes the
            // result as well.
            out[i] = "none -1 0.0";
            continue;
        }
        const std::string id = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
        // The size of anything but a regular file is given as -1.
        const long long size = S_ISREG(info.st_mode) ? static_cast<long long>(info.st_size) : -1;
        const double time = static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9;
        out[i] = id + " " + std::to_string(size) + " " + decimalText(time);
    }
    return out;
}

// Works on the encoded JSON, so it needs no knowledge of where a template keeps its poses. A
// template that can't be encoded or parsed gives an empty set.
std::set<std::string> names(const Template& tmpl) {
    std::set<std::string> out;
    try {
        collectPoseNames(json::Value::parse(tmpl.encoded()), out);
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

bool isBeingReplaced(std::string_view name, const fs::path& library) {
    if (hasPoseFile(library / std::string(name))) return false;
    // The closing dot ends the name: for "Desk" the prefix is ".replaced.desk.", which fits
    // ".replaced.Desk.1" but not ".replaced.Desk 2.1".
    const std::string prefix = QString::fromStdString(".replaced." + std::string(name) + ".").toLower().toStdString();
    std::error_code error;
    for (fs::directory_iterator it(library, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = QString::fromStdString(it->path().filename().string()).toLower().toStdString();
        if (entry.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Returns the names it copied; those found in the project, built in or found nowhere are skipped.
// A failure throws and leaves the poses copied before it in place.
std::vector<std::string> copyLibraryPoses(const std::set<std::string>& wanted, const fs::path& projectRoot,
                                          const fs::path& library, const std::function<void(const fs::path&)>& copied,
                                          const std::function<void()>& midCopy) {
    std::vector<std::string> out;
    for (const std::string& name : wanted) {  // std::set: code-point order
        auto found = lookup(name, projectRoot, library);
        // A pose in the project wins over the library, so there is nothing to wait for. A built-in
        // one doesn't end the wait, because the library's would come before it.
        auto waiting = [&] { return (!found || found->source != Source::project) && isBeingReplaced(name, library); };
        // Waits up to 20 * 100 ms = 2 seconds, looking the pose up again after each pause.
        for (int i = 0; i < 20 && waiting(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            found = lookup(name, projectRoot, library);
        }
        if (waiting()) {
            throw VeltrixError::poseInvalid(name,
                                            "it's being replaced in your library right now; save again in a moment");
        }
        if (!found || found->source != Source::library) continue;

        const fs::path poses = projectRoot / "poses";
        fs::create_directories(poses);
        const fs::path destination = poses / name;
        // Lies next to the destination, so the final rename stays within one folder. The process
        // number and fresh UUID keep simultaneous imports apart.
        const fs::path staging = poses / (".import-" + std::to_string(::getpid()) + "-" + freshUUID());
        bool consistent = false;
        for (int attempt = 0; attempt < 3 && !consistent; ++attempt) {
            // Each attempt starts empty; otherwise an overlay copied earlier would stay after it
            // had vanished from the library.
            removeQuietly(staging);
            fs::create_directory(staging);
            const auto before = identity(found->folder);
            for (const char* file : {"pose.json", "body.png", "overlay.png"}) {
                std::error_code error;
                if (fs::exists(found->folder / file, error)) {
                    try {
                        fs::copy_file(found->folder / file, staging / file, fs::copy_options::overwrite_existing);
                    } catch (...) {
                        removeQuietly(staging);
                        throw;
                    }
                }
            }
            // Runs before the second identity, so a change made to the source during this call is
            // noticed and the copy is tried again.
            if (midCopy) midCopy();
            consistent = before == identity(found->folder);
        }
        if (!consistent) {
            removeQuietly(staging);
            throw VeltrixError::poseInvalid(name,
                                            "it kept changing in your library while it was being copied; save again");
        }
        // The copy is loaded just for the errors that may throw, and the pose itself is dropped.
        // Whatever fails in this block, the staging folder is removed before the error goes on.
        try {
            (void)Pose::load(staging);
            std::error_code error;
            // lookup passes over a project folder without "pose.json", so one of this name may
            // still be there. The test is needed because a POSIX rename silently replaces an empty
            // directory.
            if (fs::exists(destination, error)) {
                throw fs::filesystem_error("the pose is already there", destination,
                                           std::make_error_code(std::errc::file_exists));
            }
            fs::rename(staging, destination);
        } catch (...) {
            removeQuietly(staging);
            throw;
        }
        // Called once the pose is complete under its final name, and before the next one is begun.
        if (copied) copied(destination);
        out.push_back(name);
    }
    return out;
}

}  // namespace veltrix::PoseLibrary
