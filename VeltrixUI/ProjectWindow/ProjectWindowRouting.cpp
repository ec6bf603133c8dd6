// What the window shows and how it moves: reveals, the first route, the
// routed set's cells, the export context, the editor models kept per window,
// and the pictures and zoom of the capture viewer.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/ProjectWindow/WindowRules.h"

#include "VeltrixKit/Core/SafePaths.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/ExportFolder.h"
#include "VeltrixUI/Support/RecentProjects.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <algorithm>

namespace veltrix::ui {
namespace {

// Turns the window's route, detail path and selections into what is on screen, and moves between
// pages. Most queries start from the route: setName() yields a name only on a set's page, and the
// cell, run and picture lookups build on it. The routed set's cells are cached against the store's
// project revision, while template and flow editors are built on first use and kept in maps.
// Navigation goes through the setters, and selections are copied, changed and handed back whole.
// Picture lookups pair the run records of a set with the store's output folder.
constexpr double standardTileHeight = 260;

}  // namespace

std::optional<std::string> ProjectWindowModel::setName() const {
    if (!isKind(route_, ContentRoute::Kind::set)) return std::nullopt;
    return route_->name;
}

// Serves the cached cells while set and revision both match, and otherwise compares the set's own
// value before expanding it again. The returned reference, and pointers into it, hold only until a
// rebuild replaces the cache, so copy what must outlive a change of route or project.
const ProjectWindowModel::RoutedCells& ProjectWindowModel::routedCells() const {
    const auto set = setName();
    const std::uint64_t revision = store_.projectRevision();
    if (routedCells_ && routedCells_->set == set && routedCells_->revision == revision) return *routedCells_;
    const auto& project = store_.project();
    std::optional<CaptureSet> value;
    if (set && project) {
        if (const auto found = project->sets.find(*set); found != project->sets.end()) value = found->second;
    }
    // The cells are the set's alone: an edit of a flow, a profile or another set leaves them.
    if (routedCells_ && routedCells_->set == set && routedCells_->value == value) {
        // Taking over the new revision lets the next call return at the first check instead of
        // comparing the set's value again.
        routedCells_->revision = revision;
        return *routedCells_;
    }
    // Without a routed set or a project the entry stays empty but is still cached, so callers get
    // an empty list and need no null check.
    RoutedCells routed{revision, set, value, {}, {}, {}, {}};
    if (set && project) {
        try {
            routed.cells = project->cells(*set, {});
        } catch (const std::exception&) {
            // A set that can't be expanded shows no cells rather than passing the exception on to
            // the many callers. The empty result is cached like any other.
            routed.cells.clear();
        }
    }
    routed.ids.reserve(routed.cells.size());
    routed.byID.reserve(routed.cells.size());
    // Of two cells with one id, the first is the one found.
    for (std::size_t at = 0; at < routed.cells.size(); ++at) {
        routed.ids.push_back(routed.cells[at].id());
        // The map stores positions in cells, so ids, cells and byID must be filled in step.
        // emplace leaves an existing key alone: with ids a, b, a the map holds a at 0 and b at 1.
        routed.byID.emplace(routed.ids.back(), at);
    }
    routedCells_ = std::move(routed);
    return *routedCells_;
}

// The pointer leads into the routed cells' cache and is null for an id the routed set doesn't
// have. Use it at once, or take the copy that cell() returns.
const Cell* ProjectWindowModel::findCell(const std::string& cellID) const {
    const RoutedCells& routed = routedCells();
    const auto found = routed.byID.find(cellID);
    return found == routed.byID.end() ? nullptr : &routed.cells[found->second];
}

// Walks the set's cells rather than the selection, so the result is in the set's order and
// selected ids that no longer match a cell drop out.
std::vector<Cell> ProjectWindowModel::selectedCells() const {
    const auto set = setName();
    if (!set) return {};
    const auto chosen = selection_.find(*set);
    if (chosen == selection_.end()) return {};
    const RoutedCells& routed = routedCells();
    std::vector<Cell> picked;
    for (std::size_t at = 0; at < routed.cells.size(); ++at)
        if (chosen->second.count(routed.ids[at])) picked.push_back(routed.cells[at]);
    return picked;
}

std::optional<Cell> ProjectWindowModel::cell(const std::string& cellID) const {
    if (const Cell* found = findCell(cellID)) return *found;
    return std::nullopt;
}

// The cell on the open detail page comes before the selection. If that cell is no longer in the
// set the answer is empty, without falling back to the selection. A page that shows no cell does
// fall through, and then exactly one cell must be selected.
std::optional<Cell> ProjectWindowModel::currentCell() const {
    if (!path_.empty()) {
        if (const auto shown = path_.back().cell()) return cell(*shown);
    }
    auto picked = selectedCells();
    if (picked.size() == 1) return std::move(picked.front());
    return std::nullopt;
}

// An unknown set leaves the window as it was. With a cell, the set's selection shrinks to that
// cell before the request is published, so whoever answers the request already finds it selected.
void ProjectWindowModel::reveal(const std::string& set, const std::optional<std::string>& cellID) {
    const auto& project = store_.project();
    if (!project || !project->sets.count(set)) return;
    setRoute(ContentRoute::set(set));
    setPath({});
    if (!cellID) return;
    CellSelection selection = selection_;
    selection[set] = {*cellID};
    setSelection(std::move(selection));
    setRevealRequest(RevealRequest::fresh(*cellID));
}

// A request counts as pending until revealDone_ holds its id; the request itself isn't cleared
// here.
std::optional<RevealRequest> ProjectWindowModel::pendingReveal() const {
    if (revealRequest_ && revealRequest_->id != revealDone_) return revealRequest_;
    return std::nullopt;
}

void ProjectWindowModel::openFlow(const std::string& flow, const std::optional<CaptureReport::FailingStep>& failing) {
    // A failing step may lie in another flow than the one asked for. When failingFlow() gives no
    // name, the flow asked for is opened instead.
    const std::string target = failing ? failingFlow(failing->flow).value_or(flow) : flow;
    setRoute(ContentRoute::flow(target));
    FlowEditorModel& editor = flowModel(target);
    // Step and index mean something only in the flow that failed. If the failure names "login" but
    // "checkout" was opened in its place, nothing is selected; a failure that names no flow
    // belongs to the one asked for.
    if (failing && failing->flow.value_or(flow) == target) editor.select(failing->step, failing->index);
    editor.setWantsFocus(true);
}

void ProjectWindowModel::openListing(const std::string& templateName, const std::string& set) {
    const auto file = store_.templateNamed(templateName);
    if (!file) return;
    TemplateEditorModel& editor = templateModel(*file);
    // An editor already showing switches sets right away; one that isn't only gets the set as its
    // preference. Either way this happens before the route changes.
    if (editor.isShowing())
        editor.show(set);
    else
        editor.preferredSet = set;
    setRoute(ContentRoute::templateNamed(templateName));
}

// Opens only from a set's page and only when the picture exists on disk. The cell also becomes the
// set's sole selection, so it is still the current cell once the viewer is closed.
void ProjectWindowModel::openViewer(const Cell& cell) {
    const auto set = setName();
    if (!set || !hasPicture(cell)) return;
    // The selection's change can remake the list `cell` lies in.
    const std::string id = cell.id();
    CellSelection selection = selection_;
    selection[*set] = {id};
    setSelection(std::move(selection));
    setPath({DetailPage::capture({id})});
}

void ProjectWindowModel::openExportFile(const QUrl& file) {
    if (isKind(route_, ContentRoute::Kind::exportFolder)) selectExportFile(route_->name, file);
    setPath({DetailPage::exportFile(file)});
}

void ProjectWindowModel::selectExportFile(const std::string& name, const QUrl& file) {
    auto selection = exportSelection_;
    selection[name] = file;
    setExportSelection(std::move(selection));
}

std::filesystem::path ProjectWindowModel::exportFolder(const std::string& name) const {
    return store_.folder() / "exports" / name;
}

void ProjectWindowModel::stepExportFile(MoveDirection direction) {
    if (!isKind(route_, ContentRoute::Kind::exportFolder) || path_.empty()) return;
    // Only a page that holds a file URL can be stepped; a capture page leaves this null. At the
    // end of the list, when no next file comes back, the page stays as it is.
    const QUrl* shown = std::get_if<QUrl>(&path_.back().page);
    if (!shown) return;
    // Read anew at each step: the folder may have been exported again meanwhile.
    const auto next = ExportFolder::read(exportFolder(route_->name)).file(ExportFolder::path(*shown), direction);
    if (next) openExportFile(ExportFolder::url(*next));
}

// Editors are keyed by file id, so one found again keeps its state and is only handed the current
// file description. The window model owns the editor through a unique_ptr, so the reference stays
// good while other editors are added. Calling this may build an editor, which is why lookups that
// use it aren't const.
TemplateEditorModel& ProjectWindowModel::templateModel(const ProjectStore::TemplateFile& file) {
    auto& slot = templateModels_[file.id];
    if (slot) {
        slot->setFile(file);
        return *slot;
    }
    slot = std::make_unique<TemplateEditorModel>(store_, store_, store_, store_, file);
    // Remembered state is keyed by template name, unlike the editors, and is looked up only when
    // an editor is first built.
    const auto remembered = restoredTemplates_.find(file.name);
    if (remembered != restoredTemplates_.end()) slot->restoring = remembered->second;
    slot->onLoad = loadCallback(*slot);
    // The callback holds a QPointer, which turns null when the window model is destroyed, so a
    // late question is dropped instead of reaching a dead object.
    slot->onChangedFile = [self = QPointer<ProjectWindowModel>(this)](const std::string& question,
                                                                      std::function<void()> anyway) {
        if (self) self->askOverChangedFile(question, std::move(anyway));
    };
    // The window's chrome hears the editor and its document through the editor events.
    TemplateEditorModel* editor = slot.get();
    const auto changed = [this] { emit editorEvents().templateEditorChanged(); };
    for (auto signal : {&TemplateEditorModel::setNameChanged, &TemplateEditorModel::fileChanged})
        connect(editor, signal, this, changed);
    // An editor opens its document once.
    connect(editor, &TemplateEditorModel::documentChanged, this, [editor, changed] {
        // The document's signals can be connected only once it exists. The editor is the context
        // object, so Qt drops these connections when either the editor or the document goes.
        if (TemplateDocument* document = editor->document())
            for (auto signal : {&TemplateDocument::contentChanged, &TemplateDocument::savedChanged})
                connect(document, signal, editor, changed);
        changed();
    });
    return *slot;
}

// Lists only templates that already have an editor and builds none. Going through the store's
// templates leaves out editors whose file is no longer listed, and gives the current names as
// keys.
std::map<std::string, TemplateEditorModel*> ProjectWindowModel::openTemplateModels() const {
    std::map<std::string, TemplateEditorModel*> open;
    for (const auto& file : store_.templates()) {
        const auto editor = templateModels_.find(file.id);
        if (editor != templateModels_.end()) open.emplace(file.name, editor->second.get());
    }
    return open;
}

FlowEditorModel& ProjectWindowModel::flowModel(const std::string& flow) {
    auto& slot = flowModels_[flow];
    if (!slot) slot = std::make_unique<FlowEditorModel>(store_, store_, flow);
    return *slot;
}

bool ProjectWindowModel::showsSample() const {
    const std::filesystem::path sample = sampleFolder ? sampleFolder() : SampleProject::installed();
    return ProjectFolder::canonical(store_.folder()) == ProjectFolder::canonical(sample);
}

// A restored route wins, then the sample project's "listing" template, then the first set by name.
// Empty means there is no project or it has no sets.
std::optional<ContentRoute> ProjectWindowModel::firstRoute(const std::optional<ContentRoute>& restored) const {
    if (restored) return restored;
    if (showsSample() && store_.templateNamed("listing")) return ContentRoute::templateNamed("listing");
    const auto& project = store_.project();
    if (!project || project->sets.empty()) return std::nullopt;
    return ContentRoute::set(project->sets.begin()->first);  // a map: names in ascending order
}

// On a set's page the context is that set with no template; on a template's page it is the set its
// editor shows, plus the template's name. An editor with no set yet gives no context.
std::optional<ProjectWindowModel::ExportContext> ProjectWindowModel::exportContext() {
    if (isKind(route_, ContentRoute::Kind::set)) return ExportContext{route_->name, std::nullopt};
    if (!isKind(route_, ContentRoute::Kind::templateFile)) return std::nullopt;
    const auto file = store_.templateNamed(route_->name);
    if (!file) return std::nullopt;
    const std::string set = templateModel(*file).setName();
    if (set.empty()) return std::nullopt;
    return ExportContext{set, route_->name};
}

bool ProjectWindowModel::hasColumns() const { return store_.project() && !store_.loadError(); }

bool ProjectWindowModel::hasInspector() const { return WindowRules::inspectorWritable(route_); }

bool ProjectWindowModel::canToggleRunLog() const {
    return hasColumns() && WindowRules::runLogWritable(route_) && path_.empty();
}

RunController* ProjectWindowModel::run() {
    const auto set = setName();
    return set ? &store_.runController(*set) : nullptr;
}

// Empty also when no set is routed, so it means "nothing to report" rather than "a run is
// possible"; run() tells whether there is a controller. The store's refusal comes before a
// blocking rename.
std::optional<std::string> ProjectWindowModel::runBlocked() const {
    const auto set = setName();
    if (!set) return std::nullopt;
    if (std::optional<std::string> refused = store_.runRefusal(*set)) return refused;
    return store_.renameBlocksRun(*set);
}

// ---- Pictures and zoom

std::optional<std::filesystem::path> ProjectWindowModel::imageFile(const Cell& cell) {
    const auto set = setName();
    const auto output = store_.outputRoot();
    if (!set || !output) return std::nullopt;
    const auto& record = store_.runController(*set).box(cell.id()).state().record;
    // Stored paths are the manifest's: only those inside the output folder count.
    return record ? record->imageFile(*output) : std::nullopt;
}

bool ProjectWindowModel::hasPicture(const Cell& cell) { return !picturesOf({cell}).empty(); }

std::vector<std::filesystem::path> ProjectWindowModel::picturesThere() {
    if (isKind(route_, ContentRoute::Kind::exportFolder)) return ExportFolder::read(exportFolder(route_->name)).files();
    return picturesOf(cells());
}

std::vector<std::filesystem::path> ProjectWindowModel::picturesOf(const std::vector<Cell>& cells) {
    std::vector<std::filesystem::path> pictures;
    // A path is present whenever the flag is true, so the flag alone guards the dereference.
    for (auto& [url, there] : picturePlaces(cells))
        if (there) pictures.push_back(std::move(*url));
    return pictures;
}

std::vector<std::pair<std::optional<std::filesystem::path>, bool>> ProjectWindowModel::picturePlaces(
    const std::vector<Cell>& cells) {
    std::vector<std::string> ids;
    ids.reserve(cells.size());
    for (const Cell& cell : cells) ids.push_back(cell.id());
    std::vector<const std::string*> named;
    named.reserve(ids.size());
    // Pointers are taken only after ids is complete, since growing the vector could move its
    // strings. They serve just for the call below.
    for (const std::string& id : ids) named.push_back(&id);
    return picturePlaces(named);
}

// Gives one entry per id in the same order, so callers can match results by position. The flag
// tells whether the file exists: a recorded picture that has since gone keeps its path with false,
// and a cell without a record gets no path and false.
std::vector<std::pair<std::optional<std::filesystem::path>, bool>> ProjectWindowModel::picturePlaces(
    const std::vector<const std::string*>& cellIDs) {
    std::vector<std::pair<std::optional<std::filesystem::path>, bool>> places;
    places.reserve(cellIDs.size());
    const auto set = setName();
    const auto output = store_.outputRoot();
    if (!set || !output) {
        // The new entries are value-initialised to no path and false, which keeps the one-to-one
        // match with the ids.
        places.resize(cellIDs.size());
        return places;
    }
    RunController& run = store_.runController(*set);
    // One checker serves the whole batch, and the joined path is used only when it places the
    // stored path inside the output folder.
    PathsBelow confined(*output);
    for (const std::string* id : cellIDs) {
        const auto& record = run.box(*id).state().record;
        const std::string* stored = record ? record->imagePath() : nullptr;
        const PathsBelow::Place place = stored ? confined.of(*stored) : PathsBelow::Place::outside;
        if (place != PathsBelow::Place::outside) {
            places.emplace_back(*output / *stored, place == PathsBelow::Place::present);
            continue;
        }
        // What the quick check refuses (an odd stored spelling, say) gets the full one.
        auto url = record ? record->imageFile(*output) : std::nullopt;
        std::error_code error;
        // The error_code overload keeps a failing file system check from throwing; it then counts
        // as not there. The test must come before url is moved into the entry.
        const bool there = url && std::filesystem::exists(*url, error);
        places.emplace_back(std::move(url), there);
    }
    return places;
}

// An open detail page decides first: a capture uses the viewer's stage, other pages the export
// stage. Only with no page open does a template route give its editor's stage. The result can be
// null, and the caller doesn't own it.
StageController* ProjectWindowModel::currentStage() {
    if (!path_.empty()) return path_.back().cell() ? stage_.get() : exportStage_.get();
    if (!isKind(route_, ContentRoute::Kind::templateFile)) return nullptr;
    const auto file = store_.templateNamed(route_->name);
    return file ? &templateModel(*file).stage() : nullptr;
}

std::optional<std::string> ProjectWindowModel::tileKey() const {
    // The prefix keeps an export folder apart from a set of the same name: "export:spring" and
    // "spring" have separate tile heights.
    if (isKind(route_, ContentRoute::Kind::exportFolder)) return "export:" + route_->name;
    return setName();
}

void ProjectWindowModel::stepTile(int step) {
    const auto key = tileKey();
    if (!key) return;
    auto heights = tileHeight_;
    const auto stored = heights.find(*key);
    const double now = stored == heights.end() ? standardTileHeight : stored->second;
    // Only the sign of step matters, not its size. From 260 upward the heights are 325, 406.25 and
    // then 480, as 507.8 is cut off. A step down from there gives 384, so steps at a limit don't
    // undo each other exactly.
    heights[*key] = std::clamp(step > 0 ? now * 1.25 : now / 1.25, 120.0, 480.0);
    setTileHeight(std::move(heights));
}

}  // namespace veltrix::ui
