#include "VeltrixKit/Core/FolderOwner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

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

namespace {

// Everything below the open folder `folder`, each entry by its name in its
// own folder's descriptor: the user it goes to may swap a folder for a link
// meanwhile, and a link is handed itself, never followed.
void handBelow(int folder, uid_t user, gid_t group, int depth) {
    const int listed = ::dup(folder);
    if (listed < 0) return;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        (void)::fchownat(folder, entry->d_name, user, group, AT_SYMLINK_NOFOLLOW);
        if (depth == 0) continue;
        const int child = ::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) continue;
        handBelow(child, user, group, depth - 1);
        ::close(child);
    }
    ::closedir(listing);
}

}  // namespace

void FolderOwner::hand(const fs::path& item, bool below) const {
    if (!user_) return;
    if (!below) {
        (void)::lchown(item.c_str(), *user_, group_);
        return;
    }
    const int folder = ::open(item.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        (void)::lchown(item.c_str(), *user_, group_);
        return;
    }
    (void)::fchown(folder, *user_, group_);
    handBelow(folder, *user_, group_, 64);
    ::close(folder);
}

}  // namespace veltrix
