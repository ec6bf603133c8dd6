// The window's editing commands: each change is one named undo step, after
// which the window shows what the user expects: the new or copied item with
// its name field open, the item under its new name, or the item that took a
// deleted one's place.

#include "VeltrixKit/Core/Text.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"

#include "VeltrixUI/ProjectStore/ItemNames.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/ProjectWindow/NewSetModel.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/TemplateDesign/NewTemplateModel.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <QString>

#include <algorithm>

namespace veltrix::ui {
namespace {

QString undoName(std::string_view verb, EditableKind kind) {
    return QString::fromStdString(std::string(verb) + " " + std::string(EditableKinds::word(kind)));
}

// The cell identifiers of a set begin with its name and "/".
std::set<std::string> renamedCells(const std::set<std::string>& ids, const std::string& from, const std::string& to) {
    std::set<std::string> renamed;
    const std::string prefix = from + "/";
    // The slash is part of the prefix: renaming "a" to "b" turns "a/x" into "b/x", while "a-2/x"
    // stays as it is.
    for (const std::string& id : ids) renamed.insert(id.starts_with(prefix) ? to + "/" + id.substr(prefix.size()) : id);
    return renamed;
}

// Moves the entry under `from` to `to`, passing its value through `move`. When `from` has no
// entry, the one under `to` is erased, so a renamed item does not pick up state left under its new
// name.
template <class Map, class Move>
void moveEntry(Map& map, const std::string& from, const std::string& to, Move move) {
    const auto found = map.find(from);
    if (found == map.end()) {
        map.erase(to);
        return;
    }
    // The value has to be taken out before the erase, which invalidates `found`.
    auto value = move(std::move(found->second));
    map.erase(found);
    map[to] = std::move(value);
}

bool holds(const ProjectStore& store, const std::pair<EditableKind, std::string>& item) {
    const auto names = store.names(item.first);
    return std::find(names.begin(), names.end(), item.second) != names.end();
}

bool fits(const Template& content, const CaptureSet& set) {
    return content.validate(set.frameNames(), set.devices).empty();
}

}  // namespace

// Breaks merging in the given documents on both sides of the edit, so that content set by `body`
// joins neither their earlier changes nor their later ones. Commands that change no open document
// pass an empty list.
void ProjectWindowModel::namedStep(const QString& name, const std::vector<TemplateDocument*>& documents,
                                   const std::function<void()>& body) {
    for (TemplateDocument* document : documents) document->breakMerge();
    store_.edit(name, body);
    for (TemplateDocument* document : documents) document->breakMerge();
}

std::vector<std::pair<std::string, TemplateDocument*>> ProjectWindowModel::templateDocuments() {
    std::vector<std::pair<std::string, TemplateDocument*>> documents;
    for (const auto& file : store_.templates()) {
        TemplateEditorModel& editor = templateModel(file);
        // A template whose editor has no document even after this is left out, so callers can use
        // the pointers without a null test.
        editor.openDocument();
        if (TemplateDocument* document = editor.document()) documents.emplace_back(file.name, document);
    }
    return documents;
}

// ---- Adding

void ProjectWindowModel::add(EditableKind kind) {
    if (!hasColumns()) return;
    const std::optional<std::string> current = setName();
    // A set or a template needs more than a name, so those two cases open a sheet and leave the
    // project as it is; the other kinds are added at once.
    switch (kind) {
    case EditableKind::set:
        setSheet(ProjectSheet{ProjectSheet::NewSet{std::make_shared<NewSetModel>(store_, current)}});
        return;
    case EditableKind::templateFile:
        setSheet(ProjectSheet{ProjectSheet::NewTemplate{std::make_shared<NewTemplateModel>(store_, store_, current)}});
        return;
    case EditableKind::flow:
    case EditableKind::profile:
    case EditableKind::state: break;
    }
    std::optional<std::string> name;
    // The closure must have run by the time namedStep returns, since the name it stores is read
    // right after. No name means nothing was added, and the window stays where it is.
    namedStep(undoName("New", kind), {}, [&] { name = store_.add(kind); });
    if (!name) return;
    setRoute(EditableKinds::route(kind, *name));
    setRenaming(EditableKinds::route(kind, *name));
}

void ProjectWindowModel::addSet(const std::string& name, CaptureSet set) {
    namedStep("New Set", {}, [&] { store_.addSet(name, std::move(set)); });
    setRoute(ContentRoute::set(name));
}

void ProjectWindowModel::createTemplate(const std::string& name, const std::string& source) {
    // A refused name, or a source set that is no longer in the project, ends the command before an
    // undo step is begun.
    if (store_.nameProblem(EditableKind::templateFile, name)) return;
    const auto& project = store_.project();
    if (!project || !project->sets.contains(source)) return;
    namedStep("Create Template", {}, [&] { store_.addTemplate(name, store_.newTemplate(source)); });
    setRoute(ContentRoute::templateNamed(name));
    setInspectorShown(true);
}

void ProjectWindowModel::duplicate(EditableKind kind, const std::string& name) {
    std::optional<std::string> copy;
    namedStep(undoName("Duplicate", kind), {}, [&] { copy = store_.duplicate(kind, name); });
    if (!copy) return;
    setRoute(EditableKinds::route(kind, *copy));
    setRenaming(EditableKinds::route(kind, *copy));
}

// ---- Renaming

bool ProjectWindowModel::rename(EditableKind kind, const std::string& current, const std::string& typed) {
    // The name field closes whatever the outcome. A name that is the same after trimming counts as
    // success without an undo step; false is returned only when the store refuses the name.
    setRenaming(std::nullopt);
    const std::string name(text::trimmedOfTypedSpaces(typed));
    if (name == current) return true;

    // Templates made for a set follow it to its new name.
    std::vector<TemplateDocument*> following;
    // Collected before the store renames anything, while the templates still carry the old set
    // name to match on.
    if (kind == EditableKind::set)
        for (const auto& [templateName, document] : templateDocuments())
            if (document->content().sourceSet == current) following.push_back(document);

    std::optional<std::string> problem;
    // During the step the store may already have the new name while the route still has the old
    // one. This pair lets fallbackRoute answer with the renamed item instead of the first of its
    // kind; it is reset after the step, whether or not the rename succeeded.
    renamedRoute_ = {EditableKinds::route(kind, current), EditableKinds::route(kind, name)};
    namedStep(undoName("Rename", kind), following, [&] {
        problem = store_.rename(kind, current, name);
        // A refused rename must leave the templates and the window's set state alone, and other
        // kinds have neither to carry along.
        if (problem || kind != EditableKind::set) return;
        for (TemplateDocument* document : following) {
            Template content = document->content();
            content.sourceSet = name;
            document->setContent(std::move(content));
        }
        // Runs inside the edit, so the undo action it registers belongs to the same step as the
        // rename.
        moveSetState(current, name);
    });
    renamedRoute_.reset();
    if (problem) {
        setRenameProblem(std::move(problem));
        return false;
    }
    // The route may have followed the rename already, or show something else; only one still on
    // the old name is moved.
    if (route_ == EditableKinds::route(kind, current)) setRoute(EditableKinds::route(kind, name));
    return true;
}

// For the rename itself: carries the state now and registers the way back. A replayed step calls
// the two halves separately, because it registers at once but carries only when the manager
// reports its change.
void ProjectWindowModel::moveSetState(const std::string& from, const std::string& to) {
    carrySetState(from, to);
    registerSetStateUndo(from, to);
}

// Moves what the window keeps under a set's name: the selected cells, whose identifiers contain
// that name, the tile height, and the set named in template editors. The maps are changed as
// copies and given to their setters.
void ProjectWindowModel::carrySetState(const std::string& from, const std::string& to) {
    CellSelection selection = selection_;
    moveEntry(selection, from, to, [&](std::set<std::string> ids) { return renamedCells(ids, from, to); });
    setSelection(std::move(selection));
    auto heights = tileHeight_;
    moveEntry(heights, from, to, [](double height) { return height; });
    setTileHeight(std::move(heights));
    for (const auto& [id, editor] : templateModels_)
        if (editor->setName() == from) editor->setSetName(to);
}

// Registers the action that takes the state from `to` back to `from`. After renaming "a" to "b" it
// is called with (a, b); undo runs that action, which registers (b, a) for redo and carries b's
// state to a, and redo registers (a, b) again.
void ProjectWindowModel::registerSetStateUndo(const std::string& from, const std::string& to) {
    UndoManager* manager = undoManager_;
    if (!manager) return;
    // The action may outlive the window or the manager. A QPointer turns null when its object is
    // deleted, and the action then does nothing.
    manager->registerUndo(
        [self = QPointer<ProjectWindowModel>(this), manager = QPointer<UndoManager>(manager), from, to] {
            if (!self || !manager) return;
            // Registered while undoing, this is the redo step (and the other way round).
            self->registerSetStateUndo(to, from);
            // Undo replays a step last to first, so there this runs before the
            // project's snapshot comes back; redo runs it after. Either way the
            // state follows once the whole step is back, when the manager says it
            // changed, and a window checking its route meanwhile follows the set.
            self->renamedRoute_ = {ContentRoute::set(to), ContentRoute::set(from)};
            // Each replay connects anew, so the connection must fire once; a lasting one would
            // carry the state again at every later change.
            QObject::connect(
                manager, &UndoManager::changed, self,
                [self, from, to] {
                    self->carrySetState(to, from);
                    if (self->route_ == ContentRoute::set(to)) self->setRoute(ContentRoute::set(from));
                    // Replaying the step once more brings the project back before
                    // this action runs again, so the route it will want is known now.
                    self->renamedRoute_ = {ContentRoute::set(from), ContentRoute::set(to)};
                },
                Qt::SingleShotConnection);
        });
}

// Sorts the templates into those changed in place and those copied for this set before anything is
// edited. A clash of names in a single one of them ends the command there, so no template is left
// half renamed.
void ProjectWindowModel::renameFrame(const std::string& current, const std::string& typed, const std::string& set) {
    const std::string name(text::trimmedOfTypedSpaces(typed));
    if (name == current) return;
    const auto& project = store_.project();
    if (!project) return;
    const auto found = project->sets.find(set);
    if (found == project->sets.end()) return;
    const CaptureSet& captureSet = found->second;

    // A template that frames another set's frame of that name as well is
    // shared: it stays, and this set gets a copy with the new name.
    const auto sharedElsewhere = [&](const Template& content) {
        for (const auto& [otherName, other] : project->sets) {
            if (otherName == set || !fits(content, other)) continue;
            for (const Frame& frame : other.frames)
                if (frame.name == current) return true;
        }
        return false;
    };
    std::vector<TemplateDocument*> updating;
    std::vector<std::pair<std::string, Template>> shared;
    for (const auto& [templateName, document] : templateDocuments()) {
        const Template& content = document->content();
        // Passes over templates made for another set and those that don't validate against this
        // one. A template without a source set only has to fit.
        if ((content.sourceSet && *content.sourceSet != set) || !fits(content, captureSet)) continue;
        if (content.listingNames().contains(name)) {
            setRenameProblem("The template " + Bidi::isolated(templateName) + " already has a frame called \u201C" +
                             Bidi::isolated(name) + "\u201D, so " + Bidi::isolated(current) + " can't take that name.");
            return;
        }
        // Only a template without a source set can count as shared; one made for this set is
        // changed in place, even if it would fit others.
        if (!content.sourceSet && sharedElsewhere(content))
            shared.emplace_back(templateName, content);
        else
            updating.push_back(document);
    }

    std::optional<std::string> problem;
    // Just the documents in `updating` are passed, because the shared templates keep their content
    // and only their copies are new.
    namedStep("Rename Frame", updating, [&] {
        problem = store_.renameFrame(current, name, set);
        if (problem) return;
        for (TemplateDocument* document : updating)
            document->setContent(document->content().renamingFrame(current, name));
        // For a template "hero" and a set "b", the copy asks for the name "hero-b", and freeName
        // settles the one it gets.
        for (const auto& [templateName, content] : shared)
            store_.addTemplate(store_.freeName(templateName + "-" + set, EditableKind::templateFile),
                               content.renamingFrame(current, name));
    });
    if (problem) setRenameProblem(std::move(problem));
}

// ---- Deleting

void ProjectWindowModel::confirmDelete(const PendingDeletion& deletion) {
    setPendingDeletion(std::nullopt);
    // The order of names and the route are read before the deletion, since both are needed to find
    // the neighbour and may be different afterwards.
    const std::vector<std::string> before = store_.names(deletion.kind);
    const bool showing = route_ && *route_ == EditableKinds::route(deletion.kind, deletion.name);
    store_.edit(undoName("Delete", deletion.kind), [&] { store_.deleteItem(deletion.kind, deletion.name); });
    if (!showing) return;
    const std::vector<std::string> after = store_.names(deletion.kind);
    // The item is still listed, so it was not deleted and the window keeps showing it.
    if (std::find(after.begin(), after.end(), deletion.name) != after.end()) return;

    const auto at = std::find(before.begin(), before.end(), deletion.name);
    const std::size_t index = at == before.end() ? 0 : static_cast<std::size_t>(at - before.begin());
    std::vector<std::string> rest;
    std::copy_if(before.begin(), before.end(), std::back_inserter(rest),
                 [&](const std::string& name) { return name != deletion.name; });
    // The item that moved into the gap is shown: deleting b from a, b, c has index 1 and leaves a,
    // c, which gives c. Deleting c has index 2, past the end of a, b, and gives the last one, b.
    if (rest.empty())
        setRoute(firstRoute(std::nullopt));
    else
        setRoute(EditableKinds::route(deletion.kind, index < rest.size() ? rest[index] : rest.back()));
}

// Finds where to go when a route no longer holds: the new name of an item being renamed, else the
// first item of the same kind, else the window's first route.
std::optional<ContentRoute> ProjectWindowModel::fallbackRoute(const ContentRoute& route) const {
    // The new name is used only once the store has it; if the rename was refused or the project
    // isn't back yet, the general rule below applies.
    if (renamedRoute_ && renamedRoute_->first == route)
        if (const auto item = EditableKinds::editable(renamedRoute_->second); item && holds(store_, *item))
            return renamedRoute_->second;
    if (const auto item = EditableKinds::editable(route)) {
        const std::vector<std::string> names = store_.names(item->first);
        if (!names.empty()) return EditableKinds::route(item->first, names.front());
    }
    return firstRoute(std::nullopt);
}

// ---- Finder

std::optional<std::filesystem::path> ProjectWindowModel::finderPath(EditableKind kind, const std::string& name) const {
    std::optional<std::filesystem::path> location;
    switch (kind) {
    case EditableKind::templateFile:
        // A template marked as new gets no location.
        if (const auto file = store_.templateNamed(name); file && !file->isNew) location = file->url;
        break;
    case EditableKind::set:
        // The folder is looked up under the set's saved name, which pendingRenames supplies for a
        // set renamed since.
        if (const auto bundle = store_.bundle())
            location = bundle->outputRoot() / store_.pendingRenames().savedName(name);
        break;
    case EditableKind::state:
        if (const auto& project = store_.project())
            if (const auto state = project->states.find(name); state != project->states.end())
                // Joined as text: a path that leads out of the project names nothing here.
                location = std::filesystem::path(store_.folder().string() + "/" + state->second.path);
        break;
    case EditableKind::flow:
    case EditableKind::profile: break;
    }
    // With an error_code, exists reports a failure instead of throwing. Flows and profiles arrive
    // here without a location and give nullopt, as does a path with nothing on disk.
    std::error_code error;
    if (!location || !std::filesystem::exists(*location, error)) return std::nullopt;
    return location;
}

}  // namespace veltrix::ui
