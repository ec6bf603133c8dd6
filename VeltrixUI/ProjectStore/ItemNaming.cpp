// The store's side of the name rules: names on disk, leftover folders and
// listing folders, which only the store can see.

#include "VeltrixUI/ProjectStore/ItemEditing.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/NameRules.h"
#include "VeltrixUI/ProjectStore/ItemNames.h"
#include "VeltrixUI/ProjectStore/ProjectReferences.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <algorithm>
#include <system_error>

namespace veltrix::ui::ItemEditing {

namespace {

namespace fs = std::filesystem;

std::optional<QUuid> lookUp(const Identity::Names& ids, const std::string& name) {
    auto found = ids.find(name);
    if (found == ids.end()) return std::nullopt;
    return found->second;
}

// Removes the exact spelling only; a name that differs in letter case stays and can still clash.
std::vector<std::string> without(std::vector<std::string> names, const std::optional<std::string>& name) {
    if (name) std::erase(names, *name);
    return names;
}

std::string sharesListing(const std::string& name, const std::string& listing) {
    return ItemNames::quoted(name) + " would share a folder with a listing, " + Bidi::isolated(listing) +
           ". Use another name.";
}

// The names of the kind once `renaming` is called `name` (or `name` is added).
std::vector<std::string> renamed(std::vector<std::string> names, const std::string& name,
                                 const std::optional<std::string>& renaming) {
    // Without a `renaming` nothing is removed and the name is simply added. It goes last, so a
    // caller that needs sorted names must sort again.
    names = without(std::move(names), renaming);
    names.push_back(name);
    return names;
}

// The project check's own rule for framed folders, so a name the window
// takes is one the project still opens with: the first of its sentences
// that the new name brings about.
std::optional<std::string> framedFolderClash(const EditingStore& store, EditableKind kind, const std::string& name,
                                             const std::optional<std::string>& renaming) {
    if (kind != EditableKind::set && kind != EditableKind::templateFile) return std::nullopt;
    std::vector<std::string> sets = names(store, EditableKind::set);
    std::vector<std::string> templates = names(store, EditableKind::templateFile);
    // Problems the project has already are noted first, so an old clash doesn't refuse a new name
    // that has nothing to do with it.
    const std::vector<Problem> before = Project::folderProblems(sets, templates);
    if (kind == EditableKind::set) {
        sets = renamed(std::move(sets), name, renaming);
        // The sets came sorted and the new name was put at the end, so the order is restored.
        // Templates keep their list order and are not sorted.
        std::sort(sets.begin(), sets.end());
    } else {
        templates = renamed(std::move(templates), name, renaming);
    }
    for (const Problem& problem : Project::folderProblems(sets, templates))
        if (std::find(before.begin(), before.end(), problem) == before.end()) return PlainProblem::text(problem);
    return std::nullopt;
}

// Set and listing folders lie side by side in the output folder, a listing
// being "<set>.<template>": no new name may make the two meet, in any letter
// case (projects move to disks that ignore it).
std::optional<std::string> listingClash(const EditingStore& store, EditableKind kind, const std::string& name,
                                        const std::optional<std::string>& renaming) {
    const std::string wanted = ItemNames::lowered(name);
    // The item's own old name is left out, since it goes away with the rename: the set "shop.html"
    // can become "shop" beside a template "html" without clashing with itself.
    const auto sets = without(names(store, EditableKind::set), kind == EditableKind::set ? renaming : std::nullopt);
    const auto templates =
        without(names(store, EditableKind::templateFile), kind == EditableKind::templateFile ? renaming : std::nullopt);
    if (kind == EditableKind::set) {
        // The new set's folder against the listings of the other sets: with a set "shop" and a
        // template "html", a new set "shop.html" is refused.
        for (const auto& s : sets)
            for (const auto& t : templates)
                if (ItemNames::lowered(s + "." + t) == wanted) return sharesListing(name, s + "." + t);
        // The other way round: the new set's own listings against the folders of the other sets.
        // With a set "shop.html" and a template "html", a new set "shop" is refused.
        for (const auto& t : templates) {
            const std::string listing = ItemNames::lowered(name + "." + t);
            for (const auto& z : sets)
                if (ItemNames::lowered(z) == listing) return sharesListing(name, name + "." + t);
        }
    } else if (kind == EditableKind::templateFile) {
        const auto allSets = names(store, EditableKind::set);
        // A new template gives a listing to every set, so each set is paired with it and compared
        // with all sets. With the sets "shop" and "shop.html", a template "html" is refused.
        for (const auto& s : allSets) {
            const std::string listing = ItemNames::lowered(s + "." + name);
            for (const auto& z : allSets)
                if (ItemNames::lowered(z) == listing)
                    return ItemNames::quoted(name) + " would give a set's listing the folder of the set " +
                           Bidi::isolated(s + "." + name) + ". Use another name.";
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> names(const EditingStore& store, EditableKind kind) {
    // Templates come from the store's own list and not from the project, so they are read before
    // the project is looked at. Without a project the other kinds have no names.
    if (kind == EditableKind::templateFile) {
        std::vector<std::string> out;
        for (const auto& entry : store.templateEntries()) out.push_back(entry.name);
        return out;
    }
    const auto& project = store.working().project;
    return project ? ui::names(*project, kind) : std::vector<std::string>{};
}

// Matches the exact spelling. A flow has no identity, so nameProblem() finds no own files for one
// and passes no exception to held().
std::optional<QUuid> identityOf(const EditingStore& store, EditableKind kind, const std::string& name) {
    const Identity& identity = store.working().identity;
    switch (kind) {
    case EditableKind::set: return lookUp(identity.sets, name);
    case EditableKind::profile: return lookUp(identity.profiles, name);
    case EditableKind::state: return lookUp(identity.states, name);
    case EditableKind::templateFile:
        for (const auto& entry : store.templateEntries())
            if (entry.name == name) return entry.id;
        return std::nullopt;
    case EditableKind::flow: return std::nullopt;
    }
    return std::nullopt;
}

std::set<std::string> held(const EditingStore& store, EditableKind kind, const std::optional<QUuid>& except) {
    if (kind != EditableKind::templateFile) return store.disk().held(kind, store.working(), except);
    std::set<std::string> out;
    for (const auto& entry : store.templateEntries()) {
        // The item being renamed doesn't block itself with the name its own file has.
        if (except && entry.id == *except) continue;
        // The name is taken from the file and not from the entry, because a renamed template's
        // file may still have the old one. The stem drops the last extension: "card.html" holds
        // "card". An entry without a file holds nothing.
        if (auto file = store.templateFile(entry.id)) out.insert(ItemNames::lowered(file->stem().string()));
    }
    return out;
}

namespace {

// The most characters a name of the kind may have; none where no file is named after it.
std::optional<std::size_t> longestName(const EditingStore& store, EditableKind kind) {
    // A set's limit is worked out from the present templates and a template's from the present
    // sets, so it can change as those do. The kinds here must match those in nameTooLong(),
    // because freeName() cuts to this length and then checks with that function.
    switch (kind) {
    case EditableKind::set: return longestSetName(names(store, EditableKind::templateFile));
    case EditableKind::templateFile: return longestTemplateName(names(store, EditableKind::set));
    case EditableKind::state: return longestStateName();
    case EditableKind::flow:
    case EditableKind::profile: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> nameTooLong(const EditingStore& store, EditableKind kind, const std::string& name) {
    switch (kind) {
    case EditableKind::set: return setNameTooLong(name, names(store, EditableKind::templateFile));
    case EditableKind::templateFile: return templateNameTooLong(name, names(store, EditableKind::set));
    case EditableKind::state: return stateNameTooLong(name);
    case EditableKind::flow:
    case EditableKind::profile: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> nameProblem(const EditingStore& store, EditableKind kind, const std::string& name,
                                       const std::optional<std::string>& renaming) {
    // The rules on the bare string go first, so only a name that passed isPathSafe() is joined to
    // the output folder further down.
    if (auto problem = ItemNames::problem(name, kind, names(store, kind), renaming)) return problem;
    if (auto problem = nameTooLong(store, kind, name)) return problem;
    const std::string wanted = ItemNames::lowered(name);
    std::optional<QUuid> own;
    // True when the new name is the one the item's files on disk still have, ignoring case. After
    // "shop" becomes "store" without a save, going back to "shop" meets only the item's own files,
    // so the checks for held names and leftover folders are skipped.
    bool backToOwnFiles = false;
    if (renaming) {
        own = identityOf(store, kind, *renaming);
        if (own) {
            const auto& disk = store.disk().names;
            auto onDisk = disk.find(*own);
            backToOwnFiles = onDisk != disk.end() && ItemNames::lowered(onDisk->second) == wanted;
        }
    }
    if (!backToOwnFiles) {
        if (held(store, kind, own).contains(wanted))
            return ItemNames::quoted(name) + " still names another " + std::string(EditableKinds::messageWord(kind)) +
                   "'s files until the project's saved. Save first, then use it.";
        if (kind == EditableKind::set) {
            if (auto root = store.outputRoot()) {
                std::error_code error;
                // With the error code a failed lookup doesn't throw and counts as no folder, so an
                // output folder that can't be read refuses no name.
                if (fs::is_directory(*root / name, error)) {
                    const auto& project = store.working().project;
                    const std::string output = project ? project->output : std::string(Project::defaultOutput);
                    return Bidi::isolated(output + "/" + name) +
                           " is already there, from an earlier set. Move it away first, or use another name.";
                }
            }
        }
    }
    // Checked even when the item goes back to its own files, because other sets or templates may
    // have been added or renamed since.
    if (auto problem = framedFolderClash(store, kind, name, renaming)) return problem;
    return listingClash(store, kind, name, renaming);
}

// Gathers the taken names, finds the first free one that fits, then puts it through nameProblem()
// as a typed name would be. The result can still be a refused name when the base is malformed or
// can't be made short enough, so the caller has to check it.
std::string freeName(const EditingStore& store, const std::string& base, EditableKind kind) {
    std::set<std::string> taken = ItemNames::lowered(names(store, kind));
    // No item is excepted: a new item or a copy has no files of its own to go back to.
    taken.merge(held(store, kind, std::nullopt));
    if (kind == EditableKind::set) {
        if (auto root = store.outputRoot()) {
            std::error_code error;
            // Files count here as well as folders. A failure ends the listing without throwing and
            // keeps what was read so far; nameProblem() below still looks for a folder of the
            // chosen name.
            for (fs::directory_iterator it(*root, error), end; !error && it != end; it.increment(error))
                taken.insert(ItemNames::lowered(it->path().filename().string()));
        }
    }
    // A copy of a long name loses the end of its base rather than pass the
    // length its files allow; a number added after it counts too.
    const std::optional<std::size_t> longest = longestName(store, kind);
    // Shared by all calls of fitting(), so once cut it stays cut when a later candidate is tried.
    std::string stem = base;
    const auto fitting = [&] {
        std::string candidate = ItemNames::unique(stem, taken);
        while (longest && candidate.size() > *longest && stem.size() > 1) {
            // Cuts as many characters as the candidate is over, but leaves at least one. With a
            // limit of 10 and "storefront" taken, "storefront-2" is 2 over, so the stem becomes
            // "storefro"; if that is taken too, "storefro-2" fits exactly.
            stem.resize(stem.size() - std::min(stem.size() - 1, candidate.size() - *longest));
            // Asked again because the shorter stem may itself be taken, and its number may be
            // longer.
            candidate = ItemNames::unique(stem, taken);
        }
        return candidate;
    };
    std::string candidate = fitting();
    // A base whose very form is refused (a leading dot, a stray character)
    // stays refused whatever number follows it; the caller's check says why.
    while (!ItemNames::problem(candidate, kind, {}) && !nameTooLong(store, kind, candidate) &&
           nameProblem(store, kind, candidate)) {
        // Marking the refused candidate as taken is what moves the loop on. With a set "shop" and
        // a template "html", the base "shop.html" is free but clashes with a listing, so
        // "shop.html-2" is tried next.
        taken.insert(ItemNames::lowered(candidate));
        candidate = fitting();
    }
    return candidate;
}

std::string freeStatePath(const EditingStore& store, const std::string& name) {
    std::set<std::string> used;
    if (const auto& project = store.working().project)
        for (const auto& entry : project->states) used.insert(ItemNames::lowered(entry.second.path));
    const fs::path folder = store.folder();
    std::string candidate = "states/" + name;
    // A path must be free both in the project, ignoring case, and on disk: a state not yet saved
    // may have no file, and a file may belong to no state. If "states/login" is used,
    // "states/login-2" comes next.
    for (int n = 2; used.contains(ItemNames::lowered(candidate)) || entryExists(folder / candidate); ++n)
        candidate = "states/" + name + "-" + std::to_string(n);
    return candidate;
}

std::string list(const std::vector<std::string>& names) {
    std::vector<std::string> isolated;
    // Each name is isolated before joining, so one written right to left can't reorder the commas
    // and words around it.
    for (const std::string& name : names) isolated.push_back(Bidi::isolated(name));
    return text::listed(isolated, 3);
}

}  // namespace veltrix::ui::ItemEditing
