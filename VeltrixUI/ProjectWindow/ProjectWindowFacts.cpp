// What the menus and the toolbar read of the window, worked out on every
// read, and the view, zoom and small commands the menus call.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"
#include "VeltrixUI/Recorder/RecorderModel.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/DesktopSeams.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

namespace veltrix::ui {

// Gathers the answers of the same methods the commands test before they act, such as canExport for
// showExport and canToggleRunLog for toggleRunLog. A menu item and its command therefore agree as
// long as a new condition goes into the shared method and not in here.
WindowFacts ProjectWindowModel::facts() const {
    // Reading makes run controllers and editors on first use, as every view's
    // reading does; nothing the window shows changes.
    auto& self = const_cast<ProjectWindowModel&>(*this);
    WindowFacts facts;
    facts.hasColumns = hasColumns();
    facts.sidebarDetailOnly = sidebarVisibility_ == SidebarVisibility::detailOnly;
    facts.inspectorShown = inspectorShown_;
    facts.runLogShown = runLogShown_;
    facts.canToggleRunLog = canToggleRunLog();
    facts.route = route_;
    facts.isDirty = store_.isDirty();
    // The store's isDirty is a separate fact. This one becomes true when a single open template
    // document is dirty, and openDocuments leaves out new templates and editors without a loaded
    // document.
    for (const TemplateDocument* document : openDocuments()) facts.documentsUnsaved |= document->isDirty();
    if (TemplateEditorModel* renderable = self.renderableTemplate()) {
        facts.hasRenderableTemplate = true;
        facts.renderableWriting = renderable->isWritingAll();
    }
    facts.canExport = self.canExport();
    facts.canImportPose = canImportPose();
    facts.hasSelectedPictures = !self.selectedPictures().empty();
    facts.canDeselectAll = self.canDeselectAll();
    facts.isAnyRunActive = store_.isAnyRunActive();
    facts.recording = store_.recorder() != nullptr;
    if (RunController* active = store_.activeRun()) {
        facts.activeRunPresent = true;
        facts.activeRunStopping = active->phase().is<RunPhase::Stopping>();
    }
    // The local name hides the method of the same name, hence this->. The list is made once and
    // handed to failedCells below.
    const std::vector<Cell> cells = this->cells();
    if (RunController* run = self.run()) {
        facts.hasRun = true;
        facts.hasFailedCells = !run->failedCells(cells).empty();
    }
    facts.runBlocked = runBlocked().has_value();
    facts.hasSelectedCells = !selectedCells().empty();
    facts.hasExportContext = self.exportContext().has_value();
    facts.hasProblems = self.hasProblems();
    facts.hasCurrentCell = currentCell().has_value();
    facts.hasClockNote = store_.clockNote().has_value();
    // The kind test has to come first, because route_->name may be read only when there is a
    // route. Away from a flow the fact is simply true.
    facts.recordBlocked = !isKind(route_, ContentRoute::Kind::flow) || self.recordBlocked(route_->name).has_value();
    facts.showsTemplate = self.openTemplate() != nullptr;
    // The axis's numeric value is the index into facts.variants, so a new axis needs a slot in
    // that array as well as a place in this list.
    for (VariantAxis axis : {VariantAxis::device, VariantAxis::locale, VariantAxis::appearance}) {
        auto& variants = facts.variants[static_cast<std::size_t>(axis)];
        variants = self.variants(axis);
        // variants() leaves showable empty, so it is filled in here, and only when the axis has
        // values to show.
        if (variants) variants->showable = self.showable(axis);
    }
    return facts;
}

// ---- What the menus and toolbar ask

std::vector<std::filesystem::path> ProjectWindowModel::selectedPictures() {
    // A viewed capture takes the place of the selection. If the last page is a capture whose cell
    // can no longer be found, the result is empty; it does not fall back to the selected cells.
    std::vector<Cell> meant;
    if (!path_.empty() && path_.back().cell()) {
        if (auto viewed = currentCell()) meant.push_back(std::move(*viewed));
    } else {
        meant = selectedCells();
    }
    return picturesOf(meant);
}

// Mirrors deselectAll: on a template the question is about the selected frame, elsewhere about
// selected cells with no detail page open. Change the two together.
bool ProjectWindowModel::canDeselectAll() {
    if (isKind(route_, ContentRoute::Kind::templateFile)) {
        const auto file = store_.templateNamed(route_->name);
        return file && templateModel(*file).selectedFrame().has_value();
    }
    return path_.empty() && !selectedCells().empty();
}

TemplateEditorModel* ProjectWindowModel::renderableTemplate() {
    // Pending renames rule out rendering for every template, not just the routed one.
    if (!path_.empty() || !store_.pendingRenames().isEmpty()) return nullptr;
    if (!isKind(route_, ContentRoute::Kind::templateFile)) return nullptr;
    const auto file = store_.templateNamed(route_->name);
    // The file on disk must already carry the routed name. With the route at "Hero" and a url
    // ending in "Card.html", the stem is "Card" and there is nothing to render from yet.
    if (!file || file->isNew || file->url.stem().string() != route_->name) return nullptr;
    TemplateEditorModel& editor = templateModel(*file);
    return editor.document() ? &editor : nullptr;
}

bool ProjectWindowModel::canExport() {
    return exportContext() && !store_.isPreflighting() && !store_.sheet() && store_.pendingRenames().isEmpty() &&
           !store_.folderGone();
}

bool ProjectWindowModel::canImportPose() const { return store_.project() && !store_.sheet() && !poseImport_.question; }

// Adds up the run's standing. With 0 failed, 1 unsettled, 0 to review and one signed-out entry of
// count 2 the sum is 3, so there are problems. Without a run the answer is false.
bool ProjectWindowModel::hasProblems() {
    RunController* run = this->run();
    if (!run) return false;
    const RunStanding& standing = run->standing();
    int problems = standing.failed() + standing.unsettled() + standing.needsReview();
    for (const auto& signOut : standing.signedOut) problems += signOut.count;
    return problems > 0;
}

void ProjectWindowModel::copyPaths(const std::vector<std::filesystem::path>& files) {
    // Returning early keeps what the clipboard holds; an empty list would otherwise replace it
    // with empty text.
    if (files.empty()) return;
    Desktop::shared().copyText(QString::fromStdString(
        text::joined(files, "\n", [](const std::filesystem::path& file) { return file.string(); })));
}

// ---- The menus' commands

void ProjectWindowModel::deselectAll() {
    // The template branch returns even when the template isn't found, so a template route does not
    // reach the cell selection below.
    if (isKind(route_, ContentRoute::Kind::templateFile)) {
        if (const auto file = store_.templateNamed(route_->name)) templateModel(*file).setSelectedFrame(std::nullopt);
        return;
    }
    const auto set = setName();
    if (!set || !path_.empty()) return;
    // Works on a copy and hands it to setSelection, so that observers hear of the change. Only the
    // routed set's entry is emptied; what is selected in other sets stays.
    CellSelection selection = selection_;
    selection[*set] = {};
    setSelection(std::move(selection));
}

void ProjectWindowModel::copyPaths() { copyPaths(selectedPictures()); }

void ProjectWindowModel::showProjectInFinder() {
    Desktop::shared().reveal(QString::fromStdString((store_.folder() / ProjectBundle::fileName).string()));
}

void ProjectWindowModel::renderListing() {
    if (TemplateEditorModel* editor = renderableTemplate()) editor->writeAll();
}

void ProjectWindowModel::showExport() {
    // Tests again what the menu tested, since the state may have changed between the last reading
    // of the facts and the click.
    if (canExport()) setSheet(ProjectSheet{ProjectSheet::Export{}});
}

void ProjectWindowModel::importPose() {
    if (!canImportPose()) return;
    // Starting from the current flow keeps its other fields. canImportPose has just made sure that
    // no question is waiting in it.
    PoseImportFlow flow = poseImport_;
    flow.choosing = true;
    setPoseImport(std::move(flow));
}

void ProjectWindowModel::saveReleaseReference() {
    const auto context = exportContext();
    // Saving a reference is also refused while the store gives a folderRefusal; compareRelease
    // below does not ask for that.
    if (context && store_.isIdle() && !store_.folderRefusal())
        setSheet(ProjectSheet{ProjectSheet::SaveReleaseReference{context->set}});
}

void ProjectWindowModel::compareRelease() {
    const auto context = exportContext();
    if (context && store_.isIdle()) setSheet(ProjectSheet{ProjectSheet::CompareRelease{context->set}});
}

void ProjectWindowModel::tryClockAgain() { store_.tryClockAgain(); }

void ProjectWindowModel::captureSelected() {
    const auto picked = selectedCells();
    const auto set = setName();
    // canRun stands last because it does more than answer: it commits typing and may put up an
    // error or a question. With nothing picked or no set, none of that happens.
    if (picked.empty() || !set || !canRun()) return;
    store_.beginRun(*set, picked);
}

void ProjectWindowModel::stopRecording() {
    if (const auto& recorder = store_.recorder()) recorder->stop();
}

void ProjectWindowModel::startRecording() {
    if (isKind(route_, ContentRoute::Kind::flow)) startRecording(route_->name);
}

void ProjectWindowModel::openSimulator() {
    const auto cell = currentCell();
    if (!cell) return;
    std::optional<std::string> udid;
    if (RunController* run = this->run()) {
        // Prefers the simulator the cell's last record names. An empty udid counts as none;
        // startSimulatorTask takes a given udid as it is and resolves the slot's simulator only
        // without one.
        const auto& record = run->box(cell->id()).state().record;
        if (record && record->simulator && !record->simulator->udid.empty()) udid = record->simulator->udid;
    }
    openSimulator(cell->deviceKey, udid);
}

// ---- View

void ProjectWindowModel::toggleSidebar() {
    if (!hasColumns()) return;
    // Any state other than detailOnly goes to detailOnly, and the way back is to all, so a state
    // in between would not be restored.
    setSidebarVisibility(sidebarVisibility_ == SidebarVisibility::detailOnly ? SidebarVisibility::all
                                                                             : SidebarVisibility::detailOnly);
}

void ProjectWindowModel::toggleInspector() {
    if (hasColumns() && hasInspector()) setInspectorShown(!inspectorShown_);
}

void ProjectWindowModel::toggleRunLog() {
    if (canToggleRunLog()) setRunLogShown(!runLogShown_);
}

void ProjectWindowModel::zoomIn() {
    // The stage has the first claim on all four zoom commands; the tile grid answers only when
    // there is no current stage.
    if (StageController* stage = currentStage())
        stage->zoomIn();
    else
        stepTile(1);
}

void ProjectWindowModel::zoomOut() {
    if (StageController* stage = currentStage())
        stage->zoomOut();
    else
        stepTile(-1);
}

void ProjectWindowModel::zoomActualSize() {
    if (StageController* stage = currentStage()) return stage->zoomActualSize();
    const auto key = tileKey();
    if (!key) return;
    auto heights = tileHeight_;
    // 260 is also what a missing key means. Writing it for a key that had no entry still changes
    // the map, so tileHeightChanged is emitted although the tiles keep their height.
    heights[*key] = 260;
    setTileHeight(std::move(heights));
}

void ProjectWindowModel::zoomToFit() {
    if (StageController* stage = currentStage()) return stage->zoomToFit();
    // fitColumns may be unset, and calling an empty std::function throws, so it is tested first.
    if (setName() && fitColumns) fitColumns();
}

}  // namespace veltrix::ui
