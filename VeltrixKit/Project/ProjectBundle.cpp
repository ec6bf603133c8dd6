#include "VeltrixKit/Project/ProjectBundle.h"

#include "VeltrixKit/Project/VeltrixError.h"

#include <QByteArray>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace veltrix {

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME")) return fs::path(home);
    // getpwuid_r: the plain call's static buffer is not safe across threads.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return fs::path(found->pw_dir);
    }
    return fs::path("/");
}

namespace {

// "~" and "~/rest" name the home folder; any other text is left alone.
std::string expandTilde(std::string_view path) {
    if (path.empty() || path.front() != '~') return std::string(path);
    if (path.size() > 1 && path[1] != '/') return std::string(path);
    std::string_view rest = path.substr(1);
    while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    fs::path home = homeFolder();
    return (rest.empty() ? home : home / fs::path(rest)).string();
}

// Removes "." and ".." components and any trailing separator.
fs::path standardised(const fs::path& path) {
    std::string text = path.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

// Reads the whole file without blocking on a FIFO or device that happens to
// carry the name. Failures are the file system's own.
QByteArray readWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    const auto failure = [&](int code) { return ProjectFileError(path, std::error_code(code, std::generic_category())); };
    if (fd < 0) throw failure(errno);
    struct stat info {};
    const bool statFailed = ::fstat(fd, &info) != 0;
    if (statFailed || !S_ISREG(info.st_mode)) {
        const int code = statFailed ? errno : (S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        throw failure(code);
    }
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            ::close(fd);
            throw failure(code);
        }
        bytes.append(chunk, static_cast<qsizetype>(n));
    }
    ::close(fd);
    return bytes;
}

// "line 3, column 7" of a byte offset, counting characters, not bytes.
std::string lineAndColumn(const QByteArray& bytes, std::int64_t offset) {
    std::int64_t line = 1, column = 1;
    for (std::int64_t i = 0; i < offset && i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes.at(static_cast<qsizetype>(i)));
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;  // a continuation byte belongs to the character before it
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

ProjectFileError::ProjectFileError(const fs::path& file, std::error_code code)
    : fs::filesystem_error("Could not read the project file", file, code) {
    std::string reason;
    if (code.value() == EISDIR)
        reason = "it is a folder";
    else if (code.value() == EINVAL)
        reason = "it isn't a regular file";
    else
        reason = code.message();
    if (!reason.empty()) reason.front() = static_cast<char>(std::tolower(static_cast<unsigned char>(reason.front())));
    sentence_ = "Couldn't read the project file " + file.string() + ": " + reason + ".";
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
        const auto firstKept = joined.find_first_not_of('.');
        location = firstKept == std::string::npos ? std::string() : joined.substr(firstKept);
    }
    switch (error.kind()) {
        case json::DecodingError::Kind::KeyNotFound:
            return location + ": missing \"" + error.missingKey() + "\"";
        case json::DecodingError::Kind::TypeMismatch:
        case json::DecodingError::Kind::ValueNotFound:
        case json::DecodingError::Kind::DataCorrupted:
            return location + ": " + error.description();
    }
    return error.what();
}

ProjectBundle ProjectBundle::load(const std::string& from) {
    fs::path path = fs::path(expandTilde(from));
    if (path.is_relative()) path = fs::current_path() / path;
    path = standardised(path);

    std::error_code ec;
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
            throw VeltrixError::invalidProject(
                {path.string() + ", " + lineAndColumn(bytes, *error.offset()) + ": " + error.description()});
        throw VeltrixError::invalidProject({describe(error)});
    }
    if (auto messages = project.validate(); !messages.empty()) {
        throw VeltrixError::invalidProject(std::move(messages));
    }
    return ProjectBundle{path.parent_path(), std::move(project)};
}

fs::path ProjectBundle::resolve(std::string_view path) const { return resolve(root, path); }

fs::path ProjectBundle::resolve(const fs::path& root, std::string_view path) {
    const std::string expanded = expandTilde(path);
    if (!expanded.empty() && expanded.front() == '/') return fs::path(expanded);
    return standardised(root / fs::path(expanded));
}

fs::path ProjectBundle::outputRoot() const { return resolve(project.output); }

fs::path ProjectBundle::stateURL(std::string_view name) const {
    const auto state = project.states.find(std::string(name));
    if (state == project.states.end()) throw VeltrixError::unknownName("state", std::string(name));
    return resolve(state->second.path);
}

std::optional<fs::path> ProjectBundle::appBuild() const {
    if (!project.app.build) return std::nullopt;
    const fs::path buildURL = resolve(*project.app.build);
    std::error_code ec;
    // Following links is the point: a link inside the folder may lead out of it.
    const fs::path buildPath = fs::canonical(buildURL, ec);
    if (ec) return std::nullopt;
    const fs::path rootPath = fs::canonical(standardised(root), ec);
    if (ec) return std::nullopt;
    std::string prefix = rootPath.string();
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    if (!buildPath.string().starts_with(prefix)) return std::nullopt;
    if (!fs::is_regular_file(buildURL / "Info.plist", ec)) return std::nullopt;
    return buildURL;
}

}  // namespace veltrix
