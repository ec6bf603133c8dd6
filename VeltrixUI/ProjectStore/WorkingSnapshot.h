#pragma once
// A working copy as the undo steps keep it. The project's maps and the flows'
// identities are held shared and never changed, and the shelf gives each
// kept copy the last one's part wherever the two are equal: the steps of
// edits that leave a part alone hold one copy of it between them, where a
// project of a hundred thousand flows would take a hundred megabytes a step.

#include "VeltrixUI/ProjectStore/Working.h"

#include <memory>

namespace veltrix::ui {

class WorkingSnapshot {
public:
    // The working copy as it was kept.
    Working restored() const;
    // How many of its six shared parts are the very ones `other` holds.
    int partsSharedWith(const WorkingSnapshot& other) const;

private:
    friend class SnapshotShelf;
    template <class T>
    using Shared = std::shared_ptr<const T>;

    bool hasProject_ = false;
    Project rest_;  // the project without the maps below
    Shared<decltype(Project::devices)> devices_;
    Shared<decltype(Project::profiles)> profiles_;
    Shared<decltype(Project::states)> states_;
    Shared<decltype(Project::flows)> flows_;
    Shared<decltype(Project::sets)> sets_;
    Identity identity_;  // without the flows' identities below
    Shared<Identity::Names> flowIDs_;
};

class SnapshotShelf {
public:
    WorkingSnapshot keep(Working working);

private:
    WorkingSnapshot last_;
};

}  // namespace veltrix::ui
