#pragma once
// Stable identities of a working copy's items. project.json knows items by
// name only; these random identifiers follow an item through renames until
// the save carries the renames out on disk. Kept in memory only.

#include <QUuid>

#include <map>
#include <string>

namespace veltrix::ui {

struct Identity {
    using Names = std::map<std::string, QUuid>;

    Names sets{};
    std::map<QUuid, Names> frames{};  // per set identity, so frames keep theirs when the set is renamed
    Names states{};
    Names profiles{};
    Names flows{};
    // Capture states duplicated since the last save: the folder the save copies from.
    std::map<QUuid, std::string> stateCopies{};

    bool operator==(const Identity&) const = default;
};

}  // namespace veltrix::ui
