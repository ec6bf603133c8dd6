#pragma once
// The names that items' files carry on disk since the last load or save, by
// item identity. From them and the working copy follow the identities of an
// edited project, the renames the next save carries out and the names other
// items may not take before it. Entries are never removed: an undo that
// brings a deleted item back finds its files under the name they carry.

#include "VeltrixKit/Records/PendingRenames.h"
#include "VeltrixUI/ProjectStore/Working.h"
#include "VeltrixUI/Values/EditableKind.h"

#include <QUuid>

#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace veltrix {
struct Project;
}

namespace veltrix::ui {

struct DiskNames {
    std::unordered_map<QUuid, std::string, IdHash> names{};  // every kind in the one map
    std::unordered_map<QUuid, QUuid, IdHash> frameSets{};    // frame identity to its set's

    // The identity of `project`, keeping what `identity` gave names still
    // present; a new name the saved project has takes over that saved item's
    // files unless a kept item still carries the name on disk.
    Identity normalize(const Identity& identity, const std::optional<Project>& project,
                       const std::optional<Project>& saved);
    // The same with the saved project where it lies (none: nothing saved).
    Identity normalize(const Identity& identity, const std::optional<Project>& project, const Project* saved);
    // After a save: every identity of the working copy carries its current name.
    void saved(const Working& working);
    // After a save that set aside the captures of deleted frames (per set
    // name, frame name to set-aside name): those frames' files lie there now.
    void displaced(const PendingRenames::FrameNames& moves, const Working& working);
    // Current name to on-disk name, wherever the two differ (letter case too).
    PendingRenames pending(const Working& working) const;
    // The same, taking from `known` (what pending() gave `before` with this
    // table, or with it before it gained only other items' names) the kinds
    // whose identities `working` shares with `before`: an edit of a project
    // of a hundred thousand flows looks their names up again only when they change.
    PendingRenames pending(const Working& working, const Working& before, const PendingRenames& known) const;
    // The lower-cased on-disk names of the kind's other items; always empty
    // for flows (no files) and templates (tracked by the store).
    std::set<std::string> held(EditableKind kind, const Working& working,
                               const std::optional<QUuid>& except = std::nullopt) const;

    bool operator==(const DiskNames&) const = default;
};

}  // namespace veltrix::ui
