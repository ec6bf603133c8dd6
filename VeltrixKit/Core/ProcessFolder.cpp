#include "VeltrixKit/Core/ProcessFolder.h"

#include "VeltrixKit/Core/FreshUUID.h"
#include "VeltrixKit/Core/SafePaths.h"

#include <QDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

int openFolder(const fs::path& folder) {
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether the descriptor still holds what the path names.
bool stillThere(int descriptor, const fs::path& folder) {
    struct stat held {
    }, there{};
    return ::fstat(descriptor, &held) == 0 && ::lstat(folder.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
           held.st_ino == there.st_ino;
}

// A folder of this form that no living process holds was left by one that
// was killed. It stays locked while it goes, so a maker that made it a moment
// ago and waits for its lock sees it gone and makes another.
void sweep(const fs::path& parent, std::string_view prefix) {
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const fs::path folder = it->path();
        if (!ProcessFolder::isNamed(folder.filename().string(), prefix)) continue;
        const int descriptor = openFolder(folder);
        if (descriptor < 0) continue;
        if (flockRetrying(descriptor, LOCK_EX | LOCK_NB) == 0 && stillThere(descriptor, folder)) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
        unlockAndClose(descriptor);
    }
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

fs::path temporaryFolder() {
    const char* given = std::getenv("TMPDIR");
    const std::string named = given && *given ? given : "/tmp";
    // Qt gives an empty path for a TMPDIR that names nothing.
    const std::string path = QDir::tempPath().toStdString();
    std::error_code error;
    if (!path.empty() && fs::is_directory(path, error)) return path;
    if (given && *given)
        throw std::runtime_error("TMPDIR names the folder " + named +
                                 ", which isn't there: make it, or point TMPDIR at a folder that is.");
    throw std::runtime_error("The temporary folder " + named + " isn't there.");
}

bool ProcessFolder::isNamed(std::string_view name, std::string_view prefix) {
    // What freshUUID writes: 8-4-4-4-12 upper-case hexadecimal digits.
    if (name.size() != prefix.size() + 36 || !name.starts_with(prefix)) return false;
    const std::string_view uuid = name.substr(prefix.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? uuid[i] != '-' : !isUpperHex(uuid[i])) return false;
    }
    return true;
}

ProcessFolder::ProcessFolder(const fs::path& parent, std::string_view prefix) {
    fs::create_directories(parent);
    sweep(parent, prefix);
    for (;;) {
        const fs::path folder = parent / (std::string(prefix) + freshUUID());
        fs::create_directory(folder);
        const int descriptor = openFolder(folder);
        if (descriptor < 0) {
            const int code = errno;
            std::error_code ignored;
            fs::remove(folder, ignored);
            throw fs::filesystem_error("cannot open directory", folder, std::error_code(code, std::generic_category()));
        }
        // Waits only for a sweep that took it between its making and now. A
        // file system without flock keeps it unheld, where no sweep takes it either.
        flockRetrying(descriptor, LOCK_EX);
        if (stillThere(descriptor, folder)) {
            path_ = folder;
            descriptor_ = descriptor;
            return;
        }
        unlockAndClose(descriptor);
    }
}

ProcessFolder::~ProcessFolder() { remove(); }

ProcessFolder::ProcessFolder(ProcessFolder&& other) noexcept
    : path_(std::exchange(other.path_, {})), descriptor_(std::exchange(other.descriptor_, -1)) {}

ProcessFolder& ProcessFolder::operator=(ProcessFolder&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

void ProcessFolder::remove() noexcept {
    // Removed while still held, so no sweep takes it half gone.
    if (!path_.empty()) {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        path_.clear();
    }
    if (descriptor_ >= 0) unlockAndClose(std::exchange(descriptor_, -1));
}

}  // namespace veltrix
