#pragma once
// Who owns what a command wrote: the items of a folder (it included, links
// themselves) that another user than the given one owns.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace veltrix::testing {

// A user and group no account of the machine has, for a folder root hands out.
inline constexpr uid_t strangerUser = 4242;
inline constexpr gid_t strangerGroup = 4243;

inline bool ownedBy(const std::filesystem::path& item, uid_t user, gid_t group) {
    struct stat info {};
    return ::lstat(item.c_str(), &info) == 0 && info.st_uid == user && info.st_gid == group;
}

inline std::vector<std::string> notOwnedBy(const std::filesystem::path& folder, uid_t user, gid_t group) {
    std::vector<std::string> others;
    const auto look = [&](const std::filesystem::path& item) {
        if (!ownedBy(item, user, group)) others.push_back(item.string());
    };
    look(folder);
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        look(it->path());
    return others;
}

}  // namespace veltrix::testing
