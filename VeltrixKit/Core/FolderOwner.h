#pragma once
// Under sudo, what a command writes into a user's folder would be root's, and
// that user's next render or export could neither replace nor remove it.
// What the command writes there is handed to the folder's owner instead.

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace veltrix {

class FolderOwner {
public:
    // The owner of `folder`, or of its nearest parent that is there when it
    // isn't yet. Nobody to hand to unless this process runs as root and
    // another user owns that folder.
    static FolderOwner of(const std::filesystem::path& folder);

    // Hands `item` (a link itself, never what it leads to) to the owner, and
    // with `below` everything in it. Quietly does what it can: a file it
    // can't hand stays root's, as it would have been.
    void hand(const std::filesystem::path& item, bool below = false) const;

    bool any() const { return user_.has_value(); }

private:
    std::optional<uid_t> user_;
    gid_t group_ = 0;
};

}  // namespace veltrix
