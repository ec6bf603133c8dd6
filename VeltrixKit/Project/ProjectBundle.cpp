/*
 * Opens a project from a path the user typed and answers questions about the paths written inside
 * it. ProjectBundle::load runs in stages: expand and normalise the path, find the file, read it
 * under a size cap, decode it, then validate it against the template names beside it; a failing
 * stage throws before a bundle exists. Relative paths in the project are joined to root through
 * resolve, on which outputRoot, stateFolder and appBuild build, so they follow later changes to
 * root or project.
 */
#include "VeltrixKit/Project/ProjectBundle.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Core/ReadableFile.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <QByteArray>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace fs = std::filesystem;

namespace veltrix {

// Only an unset HOME leads to the password database; a HOME set to nothing gives an empty path.
// The root folder is the last resort.
fs::path homeFolder() {
    if (const char* home = std::getenv("HOME")) return fs::path(home);
    // getpwuid_r: the plain call's static buffer is not safe across threads.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The lookup can succeed and still find no entry, so found is tested besides the result.
    // pw_dir points into buffer, so it is copied into a path before buffer goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return fs::path(found->pw_dir);
    }
    return fs::path("/");
}

namespace {

// "~" and "~/rest" name the home folder; any other text is left alone.
std::string expandTilde(std::string_view path) {
    if (path.empty() || path.front() != '~') return std::string(path);
    // Text such as "~backup/x" is not a home path here; callers then treat it as relative.
    if (path.size() > 1 && path[1] != '/') return std::string(path);
    // The slashes after "~" must go: joining home with "/rest" would drop home and yield "/rest".
    std::string_view rest = path.substr(1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    fs::path home = homeFolder();
    return (rest.empty() ? home : home / fs::path(rest)).string();
}

// Removes "." and ".." components and any trailing separator.
fs::path standardised(const fs::path& path) {
    // Works on the text alone, without following links: "/a/b/../c/" becomes "/a/c/" and then
    // "/a/c". The size test below keeps "/" whole.
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

// Reads the whole file without blocking on a FIFO or device that happens to
// carry the name, and refuses one too large before reading it. Failures are
// the file system's own.
QByteArray readWholeFile(const fs::path& path) {
    ReadableFile file(path, ReadableFile::Links::follow);
    const auto failure = [&](int code) {
        return ProjectFileError(path, std::error_code(code, std::generic_category()));
    };
    if (!file.isOpen()) throw failure(file.error());
    if (file.size() > ProjectBundle::largestFile) throw ProjectFileError::tooLarge(path, file.size());
    QByteArray bytes;
    if (!file.readAll(bytes)) throw failure(file.error());
    // The size is tested again on what was really read, since the file may have grown after the
    // first test.
    if (bytes.size() > ProjectBundle::largestFile) throw ProjectFileError::tooLarge(path, bytes.size());
    return bytes;
}

// "16 MB", "32.4 MB": megabytes of 1,048,576 bytes, to one decimal rounded
// up, so a size just over the limit never reads as the limit.
std::string megabytes(std::int64_t bytes) {
    // Adding one less than a megabyte before dividing rounds up: 16,777,216 bytes give 160 tenths,
    // "16 MB", and one byte more gives 161, "16.1 MB".
    const std::int64_t tenths = (bytes * 10 + (1 << 20) - 1) / (1 << 20);
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " MB";
}

}  // namespace

ProjectFileError::ProjectFileError(const fs::path& file, std::error_code code)
    : ProjectFileError(file, code, ReadableFile::reason(code.value())) {}

ProjectFileError::ProjectFileError(const fs::path& file, std::error_code code, const std::string& reason)
    : fs::filesystem_error("Could not read the project file", file, code),
      sentence_("Couldn't read the project file " + file.string() + ": " + reason + ".") {}

ProjectFileError ProjectFileError::tooLarge(const fs::path& file, std::int64_t size) {
    return ProjectFileError(
        file, std::make_error_code(std::errc::file_too_large),
        "it is " + megabytes(size) + ", and a project file may hold at most " + megabytes(ProjectBundle::largestFile));
}

std::string ProjectBundle::describe(const json::DecodingError& error) {
    std::string joined;
    for (const json::CodingKey& key : error.codingPath()) {
        if (key.isIndex()) {
            joined += "[" + std::to_string(std::get<int>(key.key)) + "]";
        } else {
            joined += "." + std::get<std::string>(key.key);
        }
    }
    std::string location;
    if (joined.empty()) {
        location = std::string(fileName);
    } else {
        // Keys are joined with a dot in front, so the first one leaves a leading dot to drop:
        // ".sets.store" becomes "sets.store".
        const auto firstKept = joined.find_first_not_of('.');
        location = firstKept == std::string::npos ? std::string() : joined.substr(firstKept);
    }
    switch (error.kind()) {
    case json::DecodingError::Kind::KeyNotFound: return location + ": missing \"" + error.missingKey() + "\"";
    case json::DecodingError::Kind::TypeMismatch:
    case json::DecodingError::Kind::ValueNotFound:
    case json::DecodingError::Kind::DataCorrupted: return location + ": " + error.description();
    }
    return error.what();
}

ProjectBundle ProjectBundle::load(const std::string& from) {
    fs::path path = fs::path(expandTilde(from));
    // Made absolute before normalising, so that a leading ".." has a folder to cancel against.
    if (path.is_relative()) path = fs::current_path() / path;
    path = standardised(path);

    std::error_code ec;
    // A failed test counts as "not a folder" and leaves path alone; the status call below then
    // tells missing from unreadable. It follows links, so a dangling link counts as missing.
    if (fs::is_directory(path, ec)) path /= fileName;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) throw VeltrixError::projectNotFound(path.string());
    // A file we may not even look at is there, but unreadable: say so, not "missing".
    if (status.type() == fs::file_type::none) throw ProjectFileError(path, ec);

    const QByteArray bytes = readWholeFile(path);
    Project project;
    try {
        project = Project::decoded(bytes);
    } catch (const json::DecodingError& error) {
        // Text that isn't JSON at all is found by where it stops, in the file the user named.
        if (error.offset())
            throw VeltrixError::invalidProject({json::placed(error, path.string(), bytes).description()});
        throw VeltrixError::invalidProject({describe(error)});
    }
    // Validation gathers all its messages before the throw, so the user sees them together.
    if (auto messages = project.validate(templateNames(path.parent_path())); !messages.empty()) {
        throw VeltrixError::invalidProject(std::move(messages));
    }
    return ProjectBundle{path.parent_path(), std::move(project)};
}

std::vector<std::string> ProjectBundle::templateNames(const fs::path& root) {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing folder sets ec and the loop never starts; an error midway ends it and keeps the
    // names found so far.
    for (fs::directory_iterator it(root / "templates", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& file = it->path();
        // Hidden files are skipped. Only the last extension goes, so "a.b.json" is the template
        // "a.b".
        if (file.extension() == ".json" && !file.stem().empty() && file.filename().string().front() != '.')
            names.push_back(file.stem().string());
    }
    // Directory order is unspecified, and the folder rules report in the order given.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path ProjectBundle::resolve(std::string_view path) const { return resolve(root, path); }

// With root "/work/app", "../shots" gives "/work/shots" and empty text gives root itself. An
// absolute path comes back without normalising.
fs::path ProjectBundle::resolve(const fs::path& root, std::string_view path) {
    const std::string expanded = expandTilde(path);
    if (!expanded.empty() && expanded.front() == '/') return fs::path(expanded);
    return standardised(root / fs::path(expanded));
}

fs::path ProjectBundle::outputRoot() const { return resolve(project.output); }

fs::path ProjectBundle::stateFolder(std::string_view name) const {
    const auto state = project.states.find(std::string(name));
    if (state == project.states.end()) throw VeltrixError::unknownName("state", std::string(name));
    return resolve(state->second.path);
}

std::optional<fs::path> ProjectBundle::appBuild() const {
    if (!project.app.build) return std::nullopt;
    const fs::path buildFolder = resolve(*project.app.build);
    std::error_code ec;
    // Following links is the point: a link inside the folder may lead out of it.
    const fs::path buildPath = fs::canonical(buildFolder, ec);
    if (ec) return std::nullopt;
    const fs::path rootPath = fs::canonical(standardised(root), ec);
    if (ec) return std::nullopt;
    std::string prefix = rootPath.string();
    // The closing slash keeps a sibling out: without it "/work/app2/X.app" would pass as inside
    // "/work/app".
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    if (!buildPath.string().starts_with(prefix)) return std::nullopt;
    if (!fs::is_regular_file(buildFolder / "Info.plist", ec)) return std::nullopt;
    // The path as resolved is returned, not the canonical one used for the test.
    return buildFolder;
}

}  // namespace veltrix
