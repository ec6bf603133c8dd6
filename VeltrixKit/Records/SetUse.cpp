#include "VeltrixKit/Records/SetUse.h"

#include "VeltrixKit/Core/FolderOwner.h"
#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Text.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// The lock file opened, or -1 with why not as the end of a sentence (empty
// on a read-only disk, where nothing moves the captures either); .lumeno is
// made on the way, never followed as a link.
int openUse(const fs::path& file, std::string& why) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (fs::is_symlink(fs::symlink_status(file.parent_path(), error))) {
        why = ".lumeno is a symbolic link";
        return -1;
    }
    const int descriptor = openLockFile(file);
    if (descriptor < 0 && errno != EROFS) why = text::firstLetterLowered(std::generic_category().message(errno));
    return descriptor;
}

}  // namespace

fs::path SetUse::lockFile(Work work, std::string_view set, const fs::path& outputRoot) {
    // Apart from the render's own "render-…" staging, which its sweep removes.
    const char* kind = work == Work::exporting ? "in-use-export-" : "in-use-render-";
    return outputRoot / ".lumeno" / (kind + std::string(set) + ".lock");
}

SetUse SetUse::reading(Work work, std::string_view set, const fs::path& outputRoot) {
    SetUse use;
    const fs::path file = lockFile(work, set, outputRoot);
    std::string why;
    int descriptor = openUse(file, why);
    if (descriptor >= 0 && flockRetrying(descriptor, LOCK_SH) != 0) {
        why = text::firstLetterLowered(std::generic_category().message(errno));
        unlockAndClose(descriptor);
        descriptor = -1;
    }
    if (!why.empty()) {
        const std::string refusal = " the lock " + file.string() +
                                    " that keeps its captures in place meanwhile couldn't be taken (" + why + ")";
        if (work == Work::exporting)
            throw VeltrixError::exportFailed({std::string(set) + " can't be exported:" + refusal});
        throw VeltrixError::renderFailed(std::string(set) + " can't be rendered:" + refusal + ".");
    }
    // Under sudo, a lock file left root's would shut its owner out.
    const FolderOwner owner = FolderOwner::of(outputRoot);
    owner.hand(file.parent_path());
    owner.hand(file);
    (work == Work::exporting ? use.export_ : use.render_) = descriptor;
    return use;
}

SetUse SetUse::moving(std::string_view set, const fs::path& outputRoot) {
    SetUse use;
    for (const Work work : {Work::rendering, Work::exporting}) {
        // No file, no work: a rename through a passing name leaves no lock file behind.
        const int descriptor = openLockFile(lockFile(work, set, outputRoot), LockFileMaking::existingOnly);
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
