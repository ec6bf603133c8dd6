/*
 * Works out how the template files on disk must change to match the edited template list, then
 * makes those changes with a journal that can take them back. Templates are matched by id, so a
 * renamed one becomes a move instead of a removal and an addition. The plan comes first, since it
 * refuses a conflict before a file is touched; saveTemplates then carries it out, and
 * copyLibraryPoses needs the placed paths that it returns. The steps share the seeds, which keep
 * the content of trashed templates in case one is listed again.
 */
#include "VeltrixUI/ProjectStore/ProjectSave.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixKit/Records/RenameCaptures.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixUI/ProjectStore/ItemNames.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/Support/PlainProblem.h"

#include <QFile>

#include <algorithm>

namespace veltrix::ui {

namespace fs = std::filesystem;

// The extension is appended, not replaced, so a dot in the name survives: "v1.2" gives
// "v1.2.json", whose stem is "v1.2" again.
fs::path TemplateState::fileOf(const std::string& name) const { return folder / "templates" / (name + ".json"); }

namespace {

// Letter case alone never makes two paths one: only the disk can say
// whether two spellings name the same file.
bool samePlace(const fs::path& a, const fs::path& b) { return a == b || sameFile(a, b); }

// Copies the value out, so the answer stays valid when the map changes. None means the id has no
// entry; a null pointer stored under an id still comes back as a value.
template <class Map>
auto found(const Map& map, const QUuid& id) -> std::optional<typename Map::mapped_type> {
    auto it = map.find(id);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// Two tests are needed: the id may have no entry, or its entry may hold a null pointer. Callers
// then fall back to the file or the seeds.
std::optional<Template> documentContent(const TemplateDocuments& documents, const QUuid& id) {
    auto document = found(documents, id);
    if (!document || !*document) return std::nullopt;
    return (*document)->content();
}

// A listing is named "<set>.<template>" in the output root. Renaming "dark" to "night" with a set
// "home" moves "home.dark" to "home.night", so it is refused only when both exist; without a
// source nothing would move.
void checkListings(const TemplatePlan& plan, const Listings& listings) {
    for (const TemplatePlan::Move& move : plan.moved) {
        const std::string oldName = move.from.stem().string();
        const std::string newName = move.to.stem().string();
        for (const std::string& set : listings.sets) {
            const fs::path target = listings.outputRoot / (set + "." + newName);
            const fs::path source = listings.outputRoot / (set + "." + oldName);
            if (!entryExists(target) || !entryExists(source)) continue;
            // A listing that another move (or this one, on a disk that ignores case) takes away.
            const bool vacated =
                std::any_of(plan.moved.begin(), plan.moved.end(), [&](const TemplatePlan::Move& other) {
                    return samePlace(target, listings.outputRoot / (set + "." + other.from.stem().string()));
                });
            if (vacated) continue;
            throw PlainMessage(listings.outputRoot.filename().string() + "/" + set + "." + newName +
                               " is already there, so " + oldName + "'s listing can't move to it. Move it away first.");
        }
    }
}

// Whether a move's target is another move's source (a swap or a chain,
// letter case aside), so the moves must pass through hidden names.
bool crosses(const std::vector<TemplatePlan::Move>& moves) {
    // Lowering errs towards crossing, which costs an extra hop and loses nothing. With A to B and
    // B to C, B is both a target and a source, so the moves cross. "Dark" to "dark" alone doesn't,
    // because a target equal to its own source is left out.
    std::set<std::string> sources;
    for (const TemplatePlan::Move& move : moves) sources.insert(ItemNames::lowered(move.from.string()));
    return std::any_of(moves.begin(), moves.end(), [&](const TemplatePlan::Move& move) {
        const std::string target = ItemNames::lowered(move.to.string());
        return target != ItemNames::lowered(move.from.string()) && sources.contains(target);
    });
}

// `crossing`: whether the moves cross (see crosses), as the files' moves found.
void moveListings(const TemplatePlan& plan, const Listings& listings, bool crossing, RenameJournal& journal) {
    if (!crossing) {
        for (const TemplatePlan::Move& move : plan.moved)
            CaptureRenames::renameTemplate(move.from.stem().string(), move.to.stem().string(), move.to, listings.sets,
                                           listings.outputRoot, journal);
        return;
    }
    // First every listing leaves for a unique name, then each goes on to its final one; in a swap
    // of A and B, a direct move would meet the other's listing. temporary[i] belongs to
    // plan.moved[i], so both loops must run in the same order. The file is given as move.to in
    // both, since saveTemplates has already put it there.
    std::vector<std::string> temporary;
    for (const TemplatePlan::Move& move : plan.moved) {
        temporary.push_back(uniqueName("veltrix-rename-"));
        CaptureRenames::renameTemplate(move.from.stem().string(), temporary.back(), move.to, listings.sets,
                                       listings.outputRoot, journal);
    }
    for (std::size_t i = 0; i < plan.moved.size(); ++i) {
        const TemplatePlan::Move& move = plan.moved[i];
        CaptureRenames::renameTemplate(temporary[i], move.to.stem().string(), move.to, listings.sets,
                                       listings.outputRoot, journal);
    }
}

}  // namespace

namespace ProjectSave {

// A decoding error becomes none, so one damaged file doesn't stop a save that merely wants its
// content.
std::optional<Template> readTemplate(const fs::path& file) {
    QFile in(QString::fromStdString(file.string()));
    if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
    try {
        return Template::decoded(in.readAll());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// An id on disk but not in the list is a removal, one in both with another path a move, and one
// only in the list an addition. An entry renamed from "dark" to "night" keeps its id and gives one
// move from dark.json to night.json.
TemplatePlan templatePlan(const TemplateState& state) {
    TemplatePlan plan;
    for (const auto& [id, url] : state.disk) {
        const bool listed =
            std::any_of(state.entries.begin(), state.entries.end(), [&](const TemplateEntry& e) { return e.id == id; });
        if (!listed) plan.removed.push_back({id, url});
    }
    for (const TemplateEntry& entry : state.entries) {
        const fs::path target = state.fileOf(entry.name);
        if (auto url = found(state.disk, entry.id)) {
            if (*url != target) plan.moved.push_back({entry.id, *url, target});
        } else {
            plan.added.push_back({entry.id, target});
        }
    }

    // Paths the plan itself empties don't count as taken: deleting "dark" and adding a new "dark"
    // finds dark.json there, yet the removal frees it. A rename that changes only letter case
    // passes too on a disk that ignores case, where the destination is the source itself.
    std::vector<fs::path> vacated;
    for (const auto& removal : plan.removed) vacated.push_back(removal.url);
    for (const auto& move : plan.moved) vacated.push_back(move.from);
    std::vector<fs::path> destinations;
    for (const auto& move : plan.moved) destinations.push_back(move.to);
    for (const auto& addition : plan.added) destinations.push_back(addition.to);
    for (const fs::path& destination : destinations) {
        if (!entryExists(destination)) continue;
        const bool freed = std::any_of(vacated.begin(), vacated.end(),
                                       [&](const fs::path& source) { return samePlace(destination, source); });
        if (freed) continue;
        throw PlainMessage("templates/" + destination.filename().string() +
                           " is already there, and isn't one of the project's templates. Move it away first.");
    }
    if (state.listings) checkListings(plan, *state.listings);
    return plan;
}

void copyStates(const fs::path& folder, const Working& working, RenameJournal& journal) {
    if (!working.project) return;
    for (const auto& [name, id] : working.identity.states) {
        auto copying = found(working.identity.stateCopies, id);
        auto reference = working.project->states.find(name);
        if (!copying || reference == working.project->states.end()) continue;
        const auto source = pathBelow(folder, *copying);
        const auto destination = pathBelow(folder, reference->second.path);
        // A destination that exists is left alone, so saving again doesn't copy over it, and a
        // missing source leaves nothing to copy.
        if (!source || !destination || !entryExists(*source) || entryExists(*destination)) continue;
        journal.files().createFolders(destination->parent_path());
        journal.files().copy(*source, *destination);
        // The path is captured by value because the locals are gone when a rollback runs.
        journal.record([files = &journal.files(), copied = *destination] { files->remove(copied); });
    }
}

// Order matters here: crossing moves are parked, removals leave, moves land, and then content is
// written to the final paths.
SavedTemplates saveTemplates(const TemplatePlan& plan, const TemplateDocuments& documents, const TemplateState& state,
                             const Trash& trash, RenameJournal& journal) {
    std::vector<const TemplateEntry*> edited;
    // Edited means already on disk with unsaved changes. New templates are left out, as the
    // additions write them anyway.
    for (const TemplateEntry& entry : state.entries) {
        auto document = found(documents, entry.id);
        if (document && *document && (*document)->isDirty() && state.disk.contains(entry.id)) edited.push_back(&entry);
    }
    SavedTemplates saved;
    // With nothing to do, the templates folder isn't even created.
    if (plan.removed.empty() && plan.moved.empty() && plan.added.empty() && edited.empty()) return saved;

    RenameFileSystem& files = journal.files();
    files.createFolders(state.folder / "templates");

    // Swapped names pass through hidden names, so they never meet; other
    // moves go straight to their names once the trashed templates have left.
    IdMap<fs::path> parked;
    const bool crossing = crosses(plan.moved);
    if (crossing) {
        for (const TemplatePlan::Move& move : plan.moved) {
            const fs::path temporary = state.folder / "templates" / (uniqueName(".lumeno-rename-") + ".json");
            journal.move(move.from, temporary);
            parked[move.id] = temporary;
        }
    }
    for (const TemplatePlan::Removal& removal : plan.removed) {
        if (!entryExists(removal.url)) continue;
        // The open content is asked first because it may differ from the file. The seed lets a
        // template whose deletion is undone be written again as an addition; when nothing is
        // readable, an older seed is dropped so it can't come back as current.
        std::optional<Template> content = state.openContent ? state.openContent(removal.id) : std::nullopt;
        if (!content) content = readTemplate(removal.url);
        if (content) {
            state.seeds[removal.id] = *content;
        } else {
            state.seeds.erase(removal.id);
        }
        if (auto inTrash = trash(removal.url)) {
            journal.record([&files, from = *inTrash, to = removal.url] { files.rename(from, to); });
        }
    }
    // Runs after the removals, so a template can take the name of one just deleted.
    for (const TemplatePlan::Move& move : plan.moved) {
        journal.move(found(parked, move.id).value_or(move.from), move.to);
        saved.placed[move.id] = move.to;
    }
    for (const TemplatePlan::Addition& addition : plan.added) {
        // The open document wins, then the seed, and a template with neither is written empty.
        std::optional<Template> content = documentContent(documents, addition.id);
        if (!content) content = found(state.seeds, addition.id);
        journal.wrote(content.value_or(Template{}).encoded(), addition.to);
        saved.placed[addition.id] = addition.to;
        saved.written.insert(addition.id);
    }
    for (const TemplateEntry* entry : edited) {
        // An edited template that was also renamed is written where its move put it. The lookups
        // with at() can't fail, since edited holds only ids found in both maps.
        const fs::path file = found(saved.placed, entry->id).value_or(state.disk.at(entry->id));
        journal.wrote(documents.at(entry->id)->content().encoded(), file);
        saved.placed[entry->id] = file;
        saved.written.insert(entry->id);
    }
    if (state.listings && !plan.moved.empty()) moveListings(plan, *state.listings, crossing, journal);
    return saved;
}

// Runs over the listed templates, so poses used only by a deleted one aren't copied.
std::vector<std::string> copyLibraryPoses(const TemplateDocuments& documents, const TemplateFiles& placed,
                                          const TemplateState& state, const fs::path& library, RenameJournal& journal) {
    std::set<std::string> names;
    for (const TemplateEntry& entry : state.entries) {
        std::optional<Template> content = documentContent(documents, entry.id);
        if (!content) {
            // placed is asked before state.disk, which still has the paths from before this save.
            auto file = found(placed, entry.id);
            if (!file) file = found(state.disk, entry.id);
            if (file) content = readTemplate(*file);
        }
        if (!content) content = found(state.seeds, entry.id);
        if (!content) continue;
        names.merge(PoseLibrary::names(*content));
    }
    if (names.empty()) return {};
    RenameFileSystem& files = journal.files();
    // The library makes the folder for its first copy; a rollback takes it back while empty.
    if (const fs::path poses = state.folder / "poses"; !entryExists(poses)) {
        // fs::remove refuses a folder that still holds something, and the error code keeps that
        // from throwing during a rollback.
        journal.record([poses] {
            std::error_code ignored;
            fs::remove(poses, ignored);
        });
    }
    return PoseLibrary::copyLibraryPoses(names, state.folder, library, [&](const fs::path& pose) {
        journal.record([&files, pose] { files.remove(pose); });
    });
}

}  // namespace ProjectSave

}  // namespace veltrix::ui
