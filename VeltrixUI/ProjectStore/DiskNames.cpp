/*
 * Tracks which name each item's files carry on disk, so that the items of an edited project can be
 * matched to those files. normalize() assigns identities and may add on-disk names for new items,
 * saved() writes the current names into the table, displaced() redirects deleted frames, and
 * pending() and held() only read it. Sets are handled before their frames because a set's frame
 * identities are filed under the set's own identity. Several helpers rely on project maps and
 * identity maps sharing one name order, which lets them walk both in step.
 */
#include "VeltrixUI/ProjectStore/DiskNames.h"

#include "VeltrixKit/Project/Project.h"
#include "VeltrixUI/ProjectStore/ItemNames.h"

#include <algorithm>
#include <vector>

namespace veltrix::ui {

namespace {

using DiskMap = decltype(DiskNames::names);

// A null map stands for a project never saved, so it has no names.
template <class Map>
bool hasKey(const Map* map, const std::string& name) {
    return map && map->contains(name);
}

// Frames lie in the set's order and not by name, so they are scanned. A null set has none.
bool hasFrame(const CaptureSet* set, const std::string& name) {
    return set &&
           std::any_of(set->frames.begin(), set->frames.end(), [&](const Frame& frame) { return frame.name == name; });
}

// Keeps the identities of names still listed and gives the others fresh
// ones; a fresh one inherits the on-disk name when the saved project has the
// name and no kept item still carries it. `nameOf` reads an item's name;
// `kept` holds what `current` gives the listed names.
template <class Items, class NameOf, class InSaved>
Identity::Names give(DiskMap& disk, const Items& listed, NameOf nameOf, Identity::Names kept, bool fresh,
                     InSaved inSaved) {
    if (!fresh) return kept;  // the common edit: every name keeps its identity
    // The on-disk names of the kept items. A renamed item still holds its old one: after "dark"
    // becomes "night", a new "dark" gets an identity but no on-disk name, so it can't claim the
    // files that "night" still has.
    std::set<std::string> held;
    for (const auto& [name, id] : kept)
        if (auto it = disk.find(id); it != disk.end()) held.insert(it->second);
    for (const auto& item : listed) {
        const std::string& name = nameOf(item);
        // This also passes over a name repeated in the list, since its first occurrence is in
        // `kept` by then.
        if (kept.contains(name)) continue;
        const QUuid id = QUuid::createUuid();
        // Without an entry in the table the item counts as never saved, and pending() reports no
        // rename for it.
        if (inSaved(name) && !held.contains(name)) disk[id] = name;
        kept.emplace(name, id);
    }
    return kept;
}

// For a set's frames, in the set's order.
template <class InSaved>
Identity::Names giveFrames(DiskMap& disk, const std::vector<Frame>& frames, const Identity::Names& current,
                           InSaved inSaved) {
    Identity::Names kept;
    bool fresh = false;
    for (const Frame& frame : frames) {
        // One name without an identity is enough to make give() do its full pass.
        if (auto it = current.find(frame.name); it != current.end())
            kept.insert(*it);
        else
            fresh = true;
    }
    return give(
        disk, frames, [](const Frame& frame) -> const std::string& { return frame.name; }, std::move(kept), fresh,
        inSaved);
}

// For a kind of the project, whose map and `current` are both in name
// order: walked side by side, so an edit of a project with a hundred
// thousand flows finds their identities without a search each.
template <class Map>
Identity::Names giveKind(DiskMap& disk, const Map& items, const Identity::Names& current, const Map* savedItems) {
    bool fresh = false;
    Identity::Names kept;
    // The size test must come first: std::equal gets no end for `current` and would read past it
    // if `items` were longer.
    if (items.size() == current.size() &&
        std::equal(items.begin(), items.end(), current.begin(),
                   [](const auto& item, const auto& id) { return item.first == id.first; })) {
        kept = current;
    } else {
        // With identities for a and c and items a, b and c, the walk keeps a, stops at c for b and
        // marks b as fresh, then matches c. Identities of removed names are stepped over.
        auto id = current.begin();
        for (const auto& item : items) {
            while (id != current.end() && id->first < item.first) ++id;
            // Names arrive in rising order, so the end is the right hint and the insertion needs
            // no search.
            if (id != current.end() && id->first == item.first)
                kept.emplace_hint(kept.end(), *id);
            else
                fresh = true;
        }
    }
    return give(
        disk, items, [](const auto& entry) -> const std::string& { return entry.first; }, std::move(kept), fresh,
        [&](const std::string& name) { return hasKey(savedItems, name); });
}

template <class Map>
void recordSaved(DiskMap& disk, const Identity::Names& ids, const Map& items) {
    // An identity whose item is gone keeps the on-disk name it had.
    for (const auto& [name, id] : ids)
        if (items.contains(name)) disk[id] = name;
}

template <class Map>
void addPending(PendingRenames::NameMap& out, const DiskMap& disk, const Map& items, const Identity::Names& ids) {
    // Both in name order: walked side by side.
    auto id = ids.begin();
    for (const auto& entry : items) {
        while (id != ids.end() && id->first < entry.first) ++id;
        // The identities are used up, and the remaining items sort higher still, so none of them
        // can match.
        if (id == ids.end()) return;
        if (id->first != entry.first) continue;
        auto onDisk = disk.find(id->second);
        // An item renamed from a to b has the entry a under its identity, which gives the pair b
        // to a. An item without an entry was never saved and has nothing to rename.
        if (onDisk != disk.end() && onDisk->second != entry.first)
            out.emplace_hint(out.end(), entry.first, onDisk->second);
    }
}

}  // namespace

Identity DiskNames::normalize(const Identity& identity, const std::optional<Project>& project,
                              const std::optional<Project>& saved) {
    // Hands on a pointer, so the saved project isn't copied.
    return normalize(identity, project, saved ? &*saved : nullptr);
}

Identity DiskNames::normalize(const Identity& identity, const std::optional<Project>& project, const Project* old) {
    if (!project) return identity;
    Identity out;
    // Sets come first: the loop below needs each set's identity, and this call may just have given
    // a new one the on-disk name that leads to its saved counterpart.
    out.sets = giveKind(names, project->sets, identity.sets, old ? &old->sets : nullptr);
    for (const auto& [setName, set] : project->sets) {
        const QUuid setID = out.sets.at(setName);
        // The saved set is looked up by its on-disk name, so a renamed set still compares its
        // frames with those it was saved with. Without a counterpart, new frames inherit no
        // on-disk name.
        const CaptureSet* counterpart = nullptr;
        if (auto onDisk = names.find(setID); onDisk != names.end() && old) {
            if (auto it = old->sets.find(onDisk->second); it != old->sets.end()) counterpart = &it->second;
        }
        // A named empty map lets the conditional below yield a reference either way, with no copy
        // of the frame map.
        static const Identity::Names none;
        auto current = identity.frames.find(setID);
        Identity::Names frames =
            giveFrames(names, set.frames, current == identity.frames.end() ? none : current->second,
                       [&](const std::string& name) { return hasFrame(counterpart, name); });
        // displaced() needs to know a frame's set even after the frame is deleted, when the
        // identity no longer lists it.
        for (const auto& entry : frames) frameSets[entry.second] = setID;
        out.frames.emplace(setID, std::move(frames));
    }
    out.states = giveKind(names, project->states, identity.states, old ? &old->states : nullptr);
    out.profiles = giveKind(names, project->profiles, identity.profiles, old ? &old->profiles : nullptr);
    out.flows = giveKind(names, project->flows, identity.flows, old ? &old->flows : nullptr);
    // A copy's source is carried over only while its state is still in the project. States are
    // keyed by name, so finding one by identity takes a scan.
    for (const auto& [id, path] : identity.stateCopies) {
        const bool live =
            std::any_of(out.states.begin(), out.states.end(), [&](const auto& entry) { return entry.second == id; });
        if (live) out.stateCopies.emplace(id, path);
    }
    return out;
}

void DiskNames::saved(const Working& working) {
    if (!working.project) return;
    const Project& project = *working.project;
    const Identity& identity = working.identity;
    for (const auto& [setName, setID] : identity.sets) {
        auto set = project.sets.find(setName);
        // An identity whose set isn't in the project is passed over together with its frames, so
        // their entries stay as they were.
        if (set == project.sets.end()) continue;
        names[setID] = setName;
        auto frames = identity.frames.find(setID);
        if (frames == identity.frames.end()) continue;
        for (const auto& [frameName, frameID] : frames->second)
            if (hasFrame(&set->second, frameName)) names[frameID] = frameName;
    }
    recordSaved(names, identity.states, project.states);
    recordSaved(names, identity.profiles, project.profiles);
    recordSaved(names, identity.flows, project.flows);
}

void DiskNames::displaced(const PendingRenames::FrameNames& moves, const Working& working) {
    for (const auto& [setName, frameMoves] : moves) {
        auto set = working.identity.sets.find(setName);
        if (set == working.identity.sets.end()) continue;
        const QUuid setID = set->second;
        // Identities in use now. A new frame may carry the name of a deleted one, and its entry
        // must not be pointed at the set-aside files.
        std::set<QUuid, IdOrder> live;
        if (auto frames = working.identity.frames.find(setID); frames != working.identity.frames.end())
            for (const auto& entry : frames->second) live.insert(entry.second);
        for (const auto& [frameName, asideName] : frameMoves) {
            // The table is searched by value, since a deleted frame's identity can't be reached
            // through the working copy. The owner check below keeps a frame of the same name in
            // another set from being redirected.
            for (auto& [id, onDisk] : names) {
                if (onDisk != frameName || live.contains(id)) continue;
                auto owner = frameSets.find(id);
                if (owner != frameSets.end() && owner->second == setID) onDisk = asideName;
            }
        }
    }
}

// The empty earlier copy has no project, so nothing is reused and each kind is looked up.
PendingRenames DiskNames::pending(const Working& working) const { return pending(working, {}, {}); }

PendingRenames DiskNames::pending(const Working& working, const Working& before, const PendingRenames& known) const {
    PendingRenames out;
    if (!working.project) return out;
    const Project& project = *working.project;
    const Identity& identity = working.identity;
    for (const auto& [setName, set] : project.sets) {
        auto setID = identity.sets.find(setName);
        if (setID == identity.sets.end()) continue;
        // Sets and their frames are compared afresh on each call; reuse applies to the three kinds
        // further down.
        if (auto onDisk = names.find(setID->second); onDisk != names.end() && onDisk->second != setName)
            out.sets.emplace(setName, onDisk->second);
        auto frames = identity.frames.find(setID->second);
        if (frames == identity.frames.end()) continue;
        for (const auto& frame : set.frames) {
            auto frameID = frames->second.find(frame.name);
            if (frameID == frames->second.end()) continue;
            auto onDisk = names.find(frameID->second);
            if (onDisk != names.end() && onDisk->second != frame.name)
                out.frames[setName].emplace(frame.name, onDisk->second);
        }
    }
    // A kind whose identities are those it had keeps what it had: the same
    // names of the same items, whose on-disk names this table still holds.
    const auto kind = [&](PendingRenames::NameMap& into, const auto& items, const Identity::Names& ids,
                          const Identity::Names& idsBefore, const PendingRenames::NameMap& knownBefore) {
        // Comparing the whole maps covers names and identifiers alike, so a rename or a replaced
        // item fails the test and leads to a new lookup.
        if (before.project && items.size() == ids.size() && ids == idsBefore)
            into = knownBefore;
        else
            addPending(into, names, items, ids);
    };
    kind(out.states, project.states, identity.states, before.identity.states, known.states);
    kind(out.profiles, project.profiles, identity.profiles, before.identity.profiles, known.profiles);
    kind(out.flows, project.flows, identity.flows, before.identity.flows, known.flows);
    return out;
}

std::set<std::string> DiskNames::held(EditableKind kind, const Working& working,
                                      const std::optional<QUuid>& except) const {
    const Identity::Names* ids = nullptr;
    switch (kind) {
    case EditableKind::set: ids = &working.identity.sets; break;
    case EditableKind::profile: ids = &working.identity.profiles; break;
    case EditableKind::state: ids = &working.identity.states; break;
    case EditableKind::templateFile:
    case EditableKind::flow: return {};
    }
    std::set<std::string> out;
    for (const auto& entry : *ids) {
        // The excepted item doesn't count against itself, so its own on-disk name stays open to
        // it.
        if (except && entry.second == *except) continue;
        // An item never saved has no entry and holds no name.
        if (auto onDisk = names.find(entry.second); onDisk != names.end())
            out.insert(ItemNames::lowered(onDisk->second));
    }
    return out;
}

}  // namespace veltrix::ui
