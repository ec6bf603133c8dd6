#include "VeltrixKit/Records/SetUse.h"

#include "VeltrixKit/Core/SafePaths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// The lock file opened, or -1; .lumeno is made on the way, never followed as a link.
int openUse(SetUse::Work work, std::string_view set, const fs::path& outputRoot) {
    const fs::path file = SetUse::lockFile(work, set, outputRoot);
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error || fs::is_symlink(fs::symlink_status(file.parent_path(), error))) return -1;
    return openLockFile(file, 0600);
}

}  // namespace

fs::path SetUse::lockFile(Work work, std::string_view set, const fs::path& outputRoot) {
    // Apart from the render's own "render-…" staging, which its sweep removes.
    const char* kind = work == Work::exporting ? "in-use-export-" : "in-use-render-";
    return outputRoot / ".lumeno" / (kind + std::string(set) + ".lock");
}

SetUse SetUse::reading(Work work, std::string_view set, const fs::path& outputRoot) {
    SetUse use;
    int descriptor = openUse(work, set, outputRoot);
    if (descriptor >= 0 && flockRetrying(descriptor, LOCK_SH) != 0) {
        unlockAndClose(descriptor);
        descriptor = -1;
    }
    (work == Work::exporting ? use.export_ : use.render_) = descriptor;
    return use;
}

SetUse SetUse::moving(std::string_view set, const fs::path& outputRoot) {
    SetUse use;
    for (const Work work : {Work::rendering, Work::exporting}) {
        // No file, no work: a rename through a passing name leaves no lock file behind.
        const int descriptor = ::open(lockFile(work, set, outputRoot).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) continue;
        (work == Work::exporting ? use.export_ : use.render_) = descriptor;
        if (flockRetrying(descriptor, LOCK_EX | LOCK_NB) == 0) continue;
        if (errno == EWOULDBLOCK) throw VeltrixError::setBusy(std::string(set), work);
    }
    return use;
}

SetUse::SetUse(SetUse&& other) noexcept
    : render_(std::exchange(other.render_, -1)), export_(std::exchange(other.export_, -1)) {}

SetUse& SetUse::operator=(SetUse&& other) noexcept {
    if (this != &other) {
        release();
        render_ = std::exchange(other.render_, -1);
        export_ = std::exchange(other.export_, -1);
    }
    return *this;
}

SetUse::~SetUse() { release(); }

void SetUse::release() {
    for (int* descriptor : {&render_, &export_}) {
        if (*descriptor >= 0) unlockAndClose(std::exchange(*descriptor, -1));
    }
}

}  // namespace veltrix
