/*
 * Carries out adding, duplicating, renaming and deleting project items on an EditingStore. Each
 * operation checks first, changes a copy of the working state and hands it back in one assignment,
 * so a refused edit leaves the store untouched. Renames move the identity along with the name
 * before identities are derived anew; otherwise the item would look like one deleted and another
 * added. Templates take a separate path through the store's template entries, since they are not
 * part of the project. The renames return a message when refused and nothing when done or when
 * there is nothing to do.
 */
#include "VeltrixUI/ProjectStore/ItemEditing.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/NameRules.h"
#include "VeltrixKit/Render/Poses/Pose.h"
#include "VeltrixUI/ProjectStore/ItemNames.h"
#include "VeltrixUI/ProjectStore/ProjectReferences.h"
#include "VeltrixUI/Support/Bidi.h"

#include <algorithm>

namespace veltrix::ui::ItemEditing {

namespace {

constexpr const char* undoNote = "You can undo this, and nothing changes on disk until you save.";
constexpr const char* waitForRun = "Rename it once the run has finished: its captures are named after it.";

// Points into the given identity, so changes through it land there. Templates have no map in it
// and give null; rename() deals with them before it dereferences the result.
Identity::Names* idsOf(Identity& identity, EditableKind kind) {
    switch (kind) {
    case EditableKind::set: return &identity.sets;
    case EditableKind::flow: return &identity.flows;
    case EditableKind::profile: return &identity.profiles;
    case EditableKind::state: return &identity.states;
    case EditableKind::templateFile: return nullptr;
    }
    return nullptr;
}

// A tracked rename: the identity moves with the name, so the save knows
// which files to move.
void moveIdentity(Identity::Names& ids, const std::string& from, const std::string& to) {
    // Renaming a to b takes a's identifier out and files it under b, replacing what b had. If a
    // has no identity, one left under b is dropped too, so that the item doesn't take over another
    // item's files.
    auto node = ids.extract(from);
    if (node.empty()) {
        ids.erase(to);
        return;
    }
    ids.insert_or_assign(to, node.mapped());
}

// Derives from the identity inside `changed`, not from the one in the store as setProject() does.
// The store's identity still has the old name, so a moved identity would be lost.
void storeDerived(EditingStore& store, Working changed) {
    changed.identity = store.deriveIdentity(changed.identity, changed.project);
    store.setWorking(std::move(changed));
}

// Ignore entries follow a renamed frame; where another set has a frame of
// the old name, that set's frame stays ignored by the entry as it was.
void renameIgnoredFrame(Project& project, const std::string& setName, const std::string& from, const std::string& to) {
    if (!project.preflight) return;
    // The renamed set is left out, as only frames of other sets can still need the entry under the
    // old name.
    const bool sharedName = std::any_of(project.sets.begin(), project.sets.end(), [&](const auto& entry) {
        return entry.first != setName && std::any_of(entry.second.frames.begin(), entry.second.frames.end(),
                                                     [&](const Frame& frame) { return frame.name == from; });
    });
    auto& ignore = project.preflight->ignore;
    // Collected apart, because appending to `ignore` while looping over it could invalidate the
    // loop's iterators.
    std::vector<PreflightIgnore> renamed;
    for (auto& entry : ignore) {
        if (entry.frame != from) continue;
        // If another set also has "home" and this one's becomes "start", the entry for "home"
        // stays and a copy for "start" is added. Otherwise the entry itself is changed.
        if (sharedName) {
            PreflightIgnore copy = entry;
            copy.frame = to;
            renamed.push_back(std::move(copy));
        } else {
            entry.frame = to;
        }
    }
    ignore.insert(ignore.end(), renamed.begin(), renamed.end());
    // The rename can make two entries equal, for instance when one for the new name was there
    // already. The first of them is kept and the order stays.
    std::vector<PreflightIgnore> kept;
    for (auto& entry : ignore)
        if (std::find(kept.begin(), kept.end(), entry) == kept.end()) kept.push_back(std::move(entry));
    ignore = std::move(kept);
}

// The false flag is what makes deleteItem() leave the item alone.
Deletion refused(const std::string& name, std::string message) {
    return {Bidi::isolated(name) + " can't be deleted", std::move(message), false};
}

}  // namespace

// Returns the name the new item got, or nothing without a project. Sets are turned down here and
// come in through addSet() with their content.
std::optional<std::string> add(EditingStore& store, EditableKind kind) {
    if (!store.working().project || kind == EditableKind::set) return std::nullopt;
    const std::string name = freeName(store, EditableKinds::untitled(kind), kind);
    if (kind == EditableKind::templateFile) {
        store.addTemplate(name, newTemplate(store, std::nullopt));
        return name;
    }
    Project project = *store.working().project;
    if (kind == EditableKind::flow) project.flows[name] = {FlowStep::launch()};
    if (kind == EditableKind::profile) project.profiles[name] = Profile{};
    // The state gets a path of its own, chosen by freeStatePath() from the new name.
    if (kind == EditableKind::state) project.states[name] = StateReference{freeStatePath(store, name)};
    store.setProject(std::move(project));
    return name;
}

// Bases the template on the named set or, without a name, on the project's first set. An unknown
// name leaves no source, and then the pose comes from the store's list.
Template newTemplate(const EditingStore& store, const std::optional<std::string>& setName) {
    const auto& project = store.working().project;
    const CaptureSet* source = nullptr;
    if (project) {
        if (setName) {
            if (auto found = project->sets.find(*setName); found != project->sets.end()) source = &found->second;
        } else if (!project->sets.empty()) {
            source = &project->sets.begin()->second;
        }
    }
    const auto poses = store.poses();
    std::optional<std::string> pose;
    // Only the set's first device is considered, and only if its slot has an expected size. A
    // source implies a project, so `project` can be dereferenced here.
    if (source && !source->devices.empty()) {
        auto slot = project->devices.find(source->devices.front());
        if (slot != project->devices.end() && slot->second.expectedSize)
            pose = PoseScreen::fitting(*slot->second.expectedSize, store.poseCandidates());
    }
    // Reached without a usable device size or without a fitting pose: the first listed pose serves
    // instead.
    if (!pose && !poses.empty()) pose = poses.front();

    Template content;
    if (pose) {
        content.defaults.device = DeviceStyle{.pose = pose};
    } else {
        // With no pose at all there is no device to draw, so the layout is switched off.
        content.defaults.layout = Layout::none;
    }
    // The frame order is copied only for a set asked for by name, not for the first set used above
    // as a mere hint for the pose.
    if (setName && source) {
        content.order = source->frameNames();
    }
    content.sourceSet = setName;
    return content;
}

// A set already under this name is replaced, so a caller that wants to keep it must pass a free
// name.
void addSet(EditingStore& store, const std::string& name, CaptureSet set) {
    if (!store.working().project) return;
    Project project = *store.working().project;
    project.sets.insert_or_assign(name, std::move(set));
    store.setProject(std::move(project));
}

std::optional<std::string> duplicate(EditingStore& store, EditableKind kind, const std::string& name) {
    const auto& current = store.working().project;
    if (!current) return std::nullopt;
    if (kind == EditableKind::templateFile) {
        auto content = store.templateContent(name);
        if (!content) return std::nullopt;
        const std::string copy = freeName(store, name + "-copy", kind);
        store.addTemplate(copy, std::move(*content));
        return copy;
    }
    // Templates have returned by now, so the last arm can only mean a state. The check also lets
    // the at() calls below find their item.
    const bool exists = kind == EditableKind::set       ? current->sets.contains(name)
                        : kind == EditableKind::flow    ? current->flows.contains(name)
                        : kind == EditableKind::profile ? current->profiles.contains(name)
                                                        : current->states.contains(name);
    if (!exists) return std::nullopt;
    const std::string copy = freeName(store, name + "-copy", kind);
    Project project = *current;
    if (kind == EditableKind::set) project.sets[copy] = project.sets.at(name);
    if (kind == EditableKind::flow) project.flows[copy] = project.flows.at(name);
    if (kind == EditableKind::profile) project.profiles[copy] = project.profiles.at(name);
    if (kind != EditableKind::state) {
        store.setProject(std::move(project));
        return copy;
    }
    // A copy of a copy not yet saved copies the first copy's own source,
    // since its folder does not exist before the save.
    const Identity& identity = store.working().identity;
    // If b was copied from a and isn't saved yet, b's entry in stateCopies holds a's path. Copying
    // b to c then records a's path for c too, not b's.
    std::string source = project.states.at(name).path;
    if (auto id = identity.states.find(name); id != identity.states.end())
        if (auto pending = identity.stateCopies.find(id->second); pending != identity.stateCopies.end())
            source = pending->second;
    project.states[copy] = StateReference{freeStatePath(store, copy)};
    Working changed{std::move(project), identity};
    // The new state has no identity until this derivation, and the next line needs one as the key
    // for the source folder.
    changed.identity = store.deriveIdentity(changed.identity, changed.project);
    changed.identity.stateCopies[changed.identity.states.at(copy)] = source;
    storeDerived(store, std::move(changed));
    return copy;
}

// The order of the checks matters: an unchanged name is no error, and a bad name is reported
// before a run in progress is.
std::optional<std::string> rename(EditingStore& store, EditableKind kind, const std::string& from,
                                  const std::string& to) {
    if (from == to) return std::nullopt;
    if (auto problem = nameProblem(store, kind, to, from)) return problem;
    if (kind == EditableKind::templateFile) {
        auto entries = store.templateEntries();
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == from; });
        if (entry == entries.end()) return std::nullopt;
        entry->name = to;
        store.setTemplateEntries(std::move(entries));
        return std::nullopt;
    }
    // Flows have no files, so they can be renamed during a run.
    if (kind != EditableKind::flow && store.isAnyRunActive()) return std::string(waitForRun);
    Working changed = store.working();
    // The qualified call reaches the function that renames inside a project; a plain rename would
    // find this one. Project and identity change in the same copy, so the store sees a single
    // edit.
    if (changed.project) ui::rename(*changed.project, kind, from, to);
    moveIdentity(*idsOf(changed.identity, kind), from, to);
    storeDerived(store, std::move(changed));
    return std::nullopt;
}

std::optional<std::string> renameFrame(EditingStore& store, const std::string& from, const std::string& to,
                                       const std::string& setName) {
    const auto& project = store.working().project;
    if (!project) return std::nullopt;
    auto set = project->sets.find(setName);
    if (set == project->sets.end()) return std::nullopt;
    const auto& frames = set->second.frames;
    // Matches letter case exactly, so changing only the case of a frame's name isn't taken for a
    // clash with itself.
    const auto named = [&](const std::string& name) {
        return std::find_if(frames.begin(), frames.end(), [&](const Frame& frame) { return frame.name == name; });
    };
    const auto found = named(from);
    if (found == frames.end() || from == to) return std::nullopt;
    if (to.empty()) return std::string("A frame needs a name.");
    if (!isPathSafe(to))
        return ItemNames::quoted(to) + " can't be a frame's name. Use letters, digits, hyphens, underscores and dots.";
    if (named(to) != frames.end())
        return Bidi::isolated(setName) + " already has a frame called " + ItemNames::quoted(to) + ".";
    // The check takes the frame's position counted from one, so the first frame passes 1.
    if (auto tooLong = frameNameTooLong(to, static_cast<int>(found - frames.begin()) + 1, set->second.devices))
        return tooLong;

    const Identity& identity = store.working().identity;
    if (auto setID = identity.sets.find(setName); setID != identity.sets.end()) {
        static const Identity::Names none;
        auto map = identity.frames.find(setID->second);
        const Identity::Names& frameIDs = map == identity.frames.end() ? none : map->second;
        const auto& disk = store.disk().names;
        // On-disk names are compared in lower case, so two that differ only in letter case count
        // as the same.
        const std::string wanted = ItemNames::lowered(to);
        std::optional<std::string> own;
        std::set<std::string> held;
        for (const auto& [name, id] : frameIDs) {
            auto onDisk = disk.find(id);
            if (onDisk == disk.end()) continue;
            if (name == from)
                own = ItemNames::lowered(onDisk->second);
            else
                held.insert(ItemNames::lowered(onDisk->second));
        }
        // If a became b without a save, b's files are still called a. Renaming c to a is refused
        // then, while b may go back to a because that is its own on-disk name.
        if (own != wanted && held.contains(wanted))
            return ItemNames::quoted(to) + " still names another of " + Bidi::isolated(setName) +
                   "'s frames' files until the project's saved. Save first, then use it.";
    }
    if (store.isAnyRunActive()) return std::string(waitForRun);

    Working changed = store.working();
    // `found` points into the store's frames, not into the copy, so the frame is addressed there
    // by its index.
    const auto index = found - frames.begin();
    changed.project->sets.at(setName).frames[static_cast<std::size_t>(index)].name = to;
    renameIgnoredFrame(*changed.project, setName, from, to);
    // Frame identities are filed under the set's identity, which a frame rename leaves alone.
    if (auto setID = changed.identity.sets.find(setName); setID != changed.identity.sets.end())
        moveIdentity(changed.identity.frames[setID->second], from, to);
    storeDerived(store, std::move(changed));
    return std::nullopt;
}

// Returns why a run of the set must wait, or nothing if the next save moves none of its captures.
std::optional<std::string> renameBlocksRun(const EditingStore& store, const std::string& setName) {
    if (!store.pendingRenames().movesCaptures(setName)) return std::nullopt;
    return "Save first: " + Bidi::isolated(setName) + "'s captures move to their new names when you save.";
}

// Changes nothing in the project: it works out the question to ask, what deleting would lead to
// and whether it is allowed. deleteItem() asks it again before acting.
Deletion deletion(EditingStore& store, EditableKind kind, const std::string& name) {
    const std::string title =
        "Delete the " + std::string(EditableKinds::messageWord(kind)) + " " + Bidi::isolated(name) + "?";
    const auto& project = store.working().project;
    if (!project) return {title, "", false};
    switch (kind) {
    case EditableKind::flow: {
        // A flow in use blocks its own deletion, unlike a profile or state, whose users are only
        // named in the message.
        const auto frames = framesUsingFlow(*project, name);
        if (frames.empty()) return {title, undoNote, true};
        if (frames.size() == 1)
            return refused(name, "A frame uses it: " + list(frames) + ". Give it another flow first.");
        return refused(name, std::to_string(frames.size()) + " frames use it: " + list(frames) +
                                 ". Give them another flow first.");
    }
    case EditableKind::profile: {
        const auto sets = setsUsingProfile(*project, name);
        std::string message;
        if (!sets.empty()) message = list(sets) + " will capture with each simulator's own status bar and text size. ";
        return {title, message + undoNote, true};
    }
    case EditableKind::state: {
        const auto frames = framesUsingState(*project, name);
        std::string message;
        if (!frames.empty()) message = list(frames) + " will capture without restoring it. ";
        auto state = project->states.find(name);
        // The fallback path serves a name that isn't among the project's states.
        const std::string path = state == project->states.end() ? "states/" + name : state->second.path;
        return {title, message + "Its saved copy stays in " + Bidi::isolated(path) + ". " + undoNote, true};
    }
    case EditableKind::templateFile:
        return {title, "Saving moves " + Bidi::isolated(name + ".json") + " to the Trash. " + std::string(undoNote),
                true};
    case EditableKind::set: {
        // Checked before the run and the captures, since the last set can't go in either case.
        if (project->sets.size() == 1) return refused(name, "A project needs at least one set.");
        if (store.isActiveRun(name)) return refused(name, "It's running. Delete it once the run has finished.");
        const int captured = store.capturedCount(name);
        if (captured <= 0) return {title, undoNote, true};
        // The captures lie in the folder as named on disk, which is still the old name while a
        // rename of the set is unsaved.
        const std::string folder = store.pendingRenames().savedName(name);
        return {title,
                "Its " + text::counted(captured, "capture") + " stay in " +
                    Bidi::isolated(project->output + "/" + folder) + ". " + undoNote,
                true};
    }
    }
    return {title, "", false};
}

void deleteItem(EditingStore& store, EditableKind kind, const std::string& name) {
    // Also covers a store without a project, for which deletion() answers no, so the dereference
    // further down is sound.
    if (!deletion(store, kind, name).canDelete) return;
    if (kind == EditableKind::templateFile) {
        auto entries = store.templateEntries();
        std::erase_if(entries, [&](const TemplateEntry& entry) { return entry.name == name; });
        store.setTemplateEntries(std::move(entries));
        return;
    }
    Project project = *store.working().project;
    ui::remove(project, kind, name);
    // Deriving the identity from the shortened project drops the item's identity, while its
    // on-disk name stays in the table for an undo.
    store.setProject(std::move(project));
}

}  // namespace veltrix::ui::ItemEditing
