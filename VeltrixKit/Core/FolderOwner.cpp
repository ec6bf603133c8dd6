#include "VeltrixKit/Core/FolderOwner.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace veltrix {

namespace fs = std::filesystem;

FolderOwner FolderOwner::of(const fs::path& folder) {
    FolderOwner owner;
    if (::geteuid() != 0) return owner;
    fs::path there = fs::absolute(folder).lexically_normal();
    struct stat info {};
    while (::stat(there.c_str(), &info) != 0) {
        if (there == there.parent_path()) return owner;
        there = there.parent_path();
    }
    if (info.st_uid == 0) return owner;
    owner.user_ = info.st_uid;
    owner.group_ = info.st_gid;
    return owner;
}

void FolderOwner::hand(const fs::path& item, bool below) const {
    if (!user_) return;
    (void)::lchown(item.c_str(), *user_, group_);
    if (!below) return;
    std::error_code error;
    // Links are handed themselves and never followed into.
    for (fs::recursive_directory_iterator it(item, error), end; !error && it != end; it.increment(error))
        (void)::lchown(it->path().c_str(), *user_, group_);
}

void FolderOwner::handUpTo(const fs::path& top, const fs::path& item) const {
    if (!user_) return;
    const fs::path relative = item.lexically_relative(top);
    if (relative.empty() || *relative.begin() == "..") return;
    fs::path walked = top;
    for (const fs::path& piece : relative) hand(walked /= piece);
}

}  // namespace veltrix
