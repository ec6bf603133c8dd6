/*
 * Takes a working copy apart into shared parts and puts it together again. keep compares each
 * large part with the one in last_, reuses that pointer when the contents are equal, and then
 * makes the result the new last_, so a copy is matched against just the one kept before it.
 * restored copies the parts out, so edits to its result leave the snapshot as it was.
 */
#include "VeltrixUI/ProjectStore/WorkingSnapshot.h"

#include <utility>

namespace veltrix::ui {

namespace {

// The last kept part when it holds the same, else the value itself, shared;
// `value` is left empty either way.
template <class T>
std::shared_ptr<const T> share(T& value, const std::shared_ptr<const T>& last) {
    std::shared_ptr<const T> kept = last && *last == value ? last : std::make_shared<const T>(std::move(value));
    // On the reuse path nothing was moved, and a moved-from container has no promised content;
    // clearing keeps a second copy out of rest_ and identity_.
    value.clear();
    return kept;
}

}  // namespace

Working WorkingSnapshot::restored() const {
    Working working;
    if (hasProject_) {
        Project project = rest_;
        project.devices = *devices_;
        project.profiles = *profiles_;
        project.states = *states_;
        project.flows = *flows_;
        project.sets = *sets_;
        working.project = std::move(project);
    }
    working.identity = identity_;
    if (flowIDs_) working.identity.flows = *flowIDs_;
    return working;
}

int WorkingSnapshot::partsSharedWith(const WorkingSnapshot& other) const {
    // Compares pointers, not contents; a part that is null on both sides counts as 0.
    const auto same = [](const auto& a, const auto& b) { return a && a == b ? 1 : 0; };
    return same(devices_, other.devices_) + same(profiles_, other.profiles_) + same(states_, other.states_) +
           same(flows_, other.flows_) + same(sets_, other.sets_) + same(flowIDs_, other.flowIDs_);
}

WorkingSnapshot SnapshotShelf::keep(Working working) {
    WorkingSnapshot kept;
    if (working.project) {
        Project& project = *working.project;
        kept.hasProject_ = true;
        kept.devices_ = share(project.devices, last_.devices_);
        kept.profiles_ = share(project.profiles, last_.profiles_);
        kept.states_ = share(project.states, last_.states_);
        kept.flows_ = share(project.flows, last_.flows_);
        kept.sets_ = share(project.sets, last_.sets_);
        kept.rest_ = std::move(project);
    }
    kept.flowIDs_ = share(working.identity.flows, last_.flowIDs_);
    kept.identity_ = std::move(working.identity);
    last_ = kept;
    return kept;
}

}  // namespace veltrix::ui
