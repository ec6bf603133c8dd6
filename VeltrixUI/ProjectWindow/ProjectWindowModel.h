#pragma once
// The model of one project window: what it shows (route and detail pages),
// what is selected, which panes are visible, Quick Look, its transient
// messages and the editor models it has opened. It holds no project data:
// every read and edit goes through the store. Main thread only; every stored
// field has its own signal, emitted only on a real change (the route's and
// Quick Look's rules run on every assignment).
//
// The members live in several files: ProjectWindowModel.cpp (state, creation,
// the callbacks it hands out, the subtitle and the run gate),
// ProjectWindowRouting.cpp (routes, reveals, editor models),
// ProjectWindowViewing.cpp (the viewer, variants, Quick Look, problems),
// ProjectWindowFacts.cpp (what the menus read, the view toggles),
// ProjectWindowSaving.cpp, ProjectWindowRunning.cpp and
// ProjectWindowEditing.cpp (saving, running and editing commands).

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/CaptureInspection/CaptureReport.h"
#include "VeltrixUI/PoseImport/PoseImportFlow.h"
#include "VeltrixUI/ProjectStore/Deletion.h"
#include "VeltrixUI/ProjectStore/Identity.h"
#include "VeltrixUI/ProjectStore/StoreFiles.h"
#include "VeltrixUI/Recorder/RecorderFrames.h"
#include "VeltrixUI/Shell/MenuState.h"
#include "VeltrixUI/Shell/WindowServices.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/UndoManager.h"
#include "VeltrixUI/Values/WindowMemory.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace veltrix {
struct CaptureSet;
struct DeviceSlot;
class FlowRecorder;
struct FlowStep;
struct ProjectBundle;
class Simctl;
}  // namespace veltrix

namespace veltrix::ui {

class FlowEditorModel;
class PoseImportEngine;
class ProjectStore;
class RecorderModel;
class RunController;
class StageController;
class StatesModel;
class TemplateDocument;
class TemplateEditorModel;

class ProjectWindowModel : public WindowServices {
    Q_OBJECT
public:
    using ExportContext = ui::ExportContext;
    // Where the window gets the sample project's folder (tests point it elsewhere).
    using SampleFolder = std::function<std::filesystem::path()>;

    explicit ProjectWindowModel(ProjectStore& store, QObject* parent = nullptr);
    ~ProjectWindowModel() override;

    ProjectStore& store() const { return store_; }

    // ---- Stored state

    const std::optional<ContentRoute>& route() const override { return route_; }
    // A different route empties `path` and closes Quick Look.
    void setRoute(std::optional<ContentRoute> route) override;
    const std::vector<DetailPage>& path() const override { return path_; }
    void setPath(std::vector<DetailPage> path) override;
    const std::map<std::string, QUrl>& exportSelection() const override { return exportSelection_; }
    void setExportSelection(std::map<std::string, QUrl> selection);
    const CellSelection& selection() const override { return selection_; }
    void setSelection(CellSelection selection) override;
    // Per tile key; a missing key means 260.
    const std::map<std::string, double>& tileHeight() const override { return tileHeight_; }
    void setTileHeight(std::map<std::string, double> heights) override;
    bool inspectorShown() const override { return inspectorShown_; }
    void setInspectorShown(bool shown) override;
    bool runLogShown() const override { return runLogShown_; }
    void setRunLogShown(bool shown) override;
    SidebarVisibility sidebarVisibility() const override { return sidebarVisibility_; }
    void setSidebarVisibility(SidebarVisibility visibility) override;
    bool captureDetailsOpen() const override { return captureDetailsOpen_; }
    void setCaptureDetailsOpen(bool open) override;
    const std::optional<ContentRoute>& renaming() const override { return renaming_; }
    void setRenaming(std::optional<ContentRoute> renaming) override;
    // Tells observers on every assignment.
    const std::optional<PendingDeletion>& pendingDeletion() const override { return pendingDeletion_; }
    void setPendingDeletion(std::optional<PendingDeletion> deletion) override;
    const std::optional<std::string>& renameProblem() const override { return renameProblem_; }
    void setRenameProblem(std::optional<std::string> problem) override;
    // Tells observers on every assignment.
    const PoseImportFlow& poseImport() const override { return poseImport_; }
    void setPoseImport(PoseImportFlow flow) override;
    // The picture in Quick Look; none: closed. Opening takes the pictures
    // there as its list, closing empties it.
    const std::optional<std::filesystem::path>& quickLook() const override { return quickLook_; }
    void setQuickLook(std::optional<std::filesystem::path> picture) override;
    const std::vector<std::filesystem::path>& quickLookItems() const override { return quickLookItems_; }
    void setQuickLookItems(std::vector<std::filesystem::path> items);
    // What Quick Look says of its picture in place of the file's name: the
    // test a picture of a test's scratch folder comes from; none otherwise.
    std::optional<std::string> quickLookCaption() const override;
    // Quick Look on the picture the store's last test left, said to be that test's.
    void showTestPicture();
    const std::optional<RevealRequest>& revealRequest() const override { return revealRequest_; }
    void setRevealRequest(std::optional<RevealRequest> request);
    // Written by the grid when it has carried a request out; no signal.
    const std::optional<QUuid>& revealDone() const override { return revealDone_; }
    void setRevealDone(std::optional<QUuid> id) override { revealDone_ = std::move(id); }
    StageController& stage() const override { return *stage_; }
    StageController& exportStage() const override { return *exportStage_; }
    // The store's: that the last save was interrupted and what was done,
    // until it has been told; clearing it here clears it there.
    const std::optional<std::string>& interruptedSave() const;
    void setInterruptedSave(std::optional<std::string> sentence);
    const std::string& interruptedSaveDetails() const;
    // The store's: that the window took another program's project.json,
    // until it has been told; clearing it here clears it there.
    const std::optional<std::string>& outsideChange() const;
    void setOutsideChange(std::optional<std::string> sentence);
    const std::optional<std::string>& saveError() const override { return saveError_; }
    void setSaveError(std::optional<std::string> error) override;
    // A save's failure: the sentence, and the files and the system's words for the alert's details.
    void setSaveFailure(FailedSave failure);
    const std::string& saveErrorDetails() const { return saveErrorDetails_; }
    // Set when a save found project.json or a template changed by another
    // program: the question whether to write over it.
    const std::optional<std::string>& changedFile() const { return changedFile_; }
    void setChangedFile(std::optional<std::string> question);
    // Asks that question; Save Anyway then does `anyway` (which writes over
    // the file and goes on with what was refused), or without one saves all.
    void askOverChangedFile(std::string question, std::function<void()> anyway = {}) override;
    const std::optional<std::string>& simulatorError() const override { return simulatorError_; }
    void setSimulatorError(std::optional<std::string> error) override;
    // Why the run log could not be written to the file the user chose.
    const std::optional<std::string>& logSaveError() const override { return logSaveError_; }
    void setLogSaveError(std::optional<std::string> error) override;
    UndoManager* undoManager() const { return undoManager_; }
    // Also the store's.
    void setUndoManager(UndoManager* manager);
    const std::map<std::string, WindowMemory::TemplateView>& restoredTemplates() const override {
        return restoredTemplates_;
    }
    void setRestoredTemplates(std::map<std::string, WindowMemory::TemplateView> views) override;
    int templatesOpened() const { return templatesOpened_; }
    StatesModel& states() const override { return *states_; }

    // ---- Derived

    // The store's sheet.
    const std::optional<ProjectSheet>& sheet() const;
    void setSheet(std::optional<ProjectSheet> sheet);
    // The routed item's name, with " · Edited" while anything is unsaved.
    std::string navigationSubtitle() const override;
    // The routed template's editor once its document has loaded, with no page over it.
    TemplateEditorModel* openTemplate() override;
    // The store's recorder when it records the routed flow.
    RecorderModel* recordingHere() const override;
    // The window became active (or showed already active): a finished run of
    // the routed set reads as idle from now on, and the environment is read again.
    void activated();
    // The routed flow's editor, when the project has the flow.
    FlowEditorModel* sidebarPasteTarget() override;
    // The run whose log the run-log pane shows.
    RunController* logRun() override;
    // Commits typing first; false while anything runs or records, a rename
    // blocks the routed set, or the project has problems (then in `saveError`).
    bool canRun() override;
    // Shows and selects that capture (a cell id, "set/…").
    void showCapture(const std::string& cellID) override;
    // Rescans poses; open template editors render again when they changed.
    void posesMayHaveChanged();

    // ---- Importing poses

    // Opens the Import Poses sheet over a new import of those files; dropped
    // ones are filtered first. Nothing while an import cannot start.
    void importPoses(std::vector<std::filesystem::path> urls, bool dropped) override;
    void dismissPoseImportResult() override;
    // The importer an import uses; none: the real one. For tests.
    std::function<std::shared_ptr<PoseImportEngine>()> poseImportEngine;

    // ---- Routing

    std::optional<std::string> setName() const override;
    std::vector<Cell> cells() const override { return routedCells().cells; }
    std::vector<Cell> selectedCells() const override;
    std::optional<Cell> cell(const std::string& cellID) const override;
    // The last page's capture, else the one selected cell.
    std::optional<Cell> currentCell() const override;
    void reveal(const std::string& set, const std::optional<std::string>& cellID = std::nullopt) override;
    std::optional<RevealRequest> pendingReveal() const override;
    void openFlow(const std::string& flow,
                  const std::optional<CaptureReport::FailingStep>& failing = std::nullopt) override;
    void openListing(const std::string& templateName, const std::string& set) override;
    void openViewer(const Cell& cell) override;
    void openExportFile(const QUrl& file) override;
    // The viewer's neighbour that way, read from the disk anew; none: nothing changes.
    void stepExportFile(MoveDirection direction) override;
    // `exports/<name>` of the project folder.
    std::filesystem::path exportFolder(const std::string& name) const override;
    // The export route's file selected for its folder, if any.
    void selectExportFile(const std::string& name, const QUrl& file) override;
    TemplateEditorModel& templateModel(const TemplateFile& file) override;
    std::map<std::string, TemplateEditorModel*> openTemplateModels() const override;
    FlowEditorModel& flowModel(const std::string& flow) override;
    // The window's folder is the installed sample's, both in canonical form.
    bool showsSample() const override;
    // `restored`: the remembered route, given only when its item still exists.
    std::optional<ContentRoute> firstRoute(const std::optional<ContentRoute>& restored) const;
    std::optional<ExportContext> exportContext() override;
    bool hasColumns() const override;
    bool hasInspector() const override;
    bool canToggleRunLog() const override;

    // ---- Pictures and zoom

    // The record's picture (or failure screenshot) under the output folder; not checked on disk.
    std::optional<std::filesystem::path> imageFile(const Cell& cell) override;
    bool hasPicture(const Cell& cell) override;
    // The routed set's pictures, or the routed export folder's files.
    std::vector<std::filesystem::path> picturesThere();
    // The stage the zoom commands act on.
    StageController* currentStage();
    std::optional<std::string> tileKey() const;
    void stepTile(int step);

    // ---- Viewing captures: the viewer, Quick Look and variants

    // The next capture with a picture that way in the viewer; no wrapping.
    void stepViewer(MoveDirection direction) override;
    // The cell's frame row and the next frame's: the cell itself and those with a picture.
    std::vector<Cell> filmstrip(const Cell& around);
    // The same cells, each with its picture's place as `imageFile` gives it,
    // read once: a wide set's strip holds hundreds. `known`: pictures found
    // there by an earlier call, by cell id, which are not looked for again.
    std::vector<std::pair<Cell, std::optional<std::filesystem::path>>> filmstripPictures(
        const Cell& around, const std::unordered_map<std::string, std::filesystem::path>& known = {}) override;
    void closeViewerIfItsCaptureIsGone() override;
    // The viewed capture's cells of its frame that differ from it only along
    // the axis, by their value on it ("light" or "dark" for appearances).
    std::map<std::string, Cell> viewedNeighbours(VariantAxis axis) const;
    // The values the variant menus enable.
    std::set<std::string> showable(VariantAxis axis);
    // The axis's values for the shown template preview or capture, and the current
    // one (`showable` left empty); none when neither is shown.
    std::optional<WindowFacts::Variants> variants(VariantAxis axis);
    void toggleQuickLook() override;
    // Drops from Quick Look's items the pictures no cell names any more.
    void refreshQuickLook() override;
    CaptureReport::Context reportContext(const Cell& cell) const override;

    // ---- Saving and reverting

    bool hasUnsavedChanges() const override;
    std::vector<std::string> saveProblems() const override;
    bool saveAll() override;
    // What the changed file's question was asked for, writing over what
    // another program wrote: a save as saveAll does, or a render that saves first.
    bool saveAnyway();
    void revertAll() override;
    bool templateIsEdited(const std::string& templateName) const override;
    // Throws PlainMessage, ProjectFileChanged when another program wrote the
    // template (unless told to replace it), or the write's error.
    void saveTemplateIfEdited(const std::string& templateName, ChangedFile changed = ChangedFile::refuse) override;

    // ---- Runs, recording and simulators

    RunController* run() override;
    std::optional<std::string> runBlocked() const override;
    void captureSample();
    void run(const std::string& set) override;
    void runAll() override;
    void runFailed() override;
    void runSignedOut() override;
    void runOutOfDate() override;
    void stop() override;
    void startRecording(const std::string& flow) override;
    std::optional<std::string> recordBlocked(const std::string& flow) override;
    void record(const std::string& flow, const QUuid& fromStep) override;
    // Makes the engine recorder of a recording; none: the engine's own (tests script it).
    std::function<std::shared_ptr<FlowRecorder>(const ProjectBundle&, const Cell&)> makeFlowRecorder;
    // The mirror source of a recording; none: the simulator's.
    RecorderFrames recordingFrames;
    void openSimulator(const std::string& deviceKey, const std::optional<std::string>& udid = std::nullopt) override;

    // ---- Editing items

    void add(EditableKind kind) override;
    void addSet(const std::string& name, CaptureSet set) override;
    void createTemplate(const std::string& name, const std::string& source) override;
    void duplicate(EditableKind kind, const std::string& name) override;
    // True when the item now has the typed name; a refusal goes to `renameProblem`.
    bool rename(EditableKind kind, const std::string& current, const std::string& typed) override;
    void renameFrame(const std::string& current, const std::string& typed, const std::string& set) override;
    void confirmDelete(const PendingDeletion& deletion) override;
    std::optional<ContentRoute> fallbackRoute(const ContentRoute& route) const;
    std::optional<std::filesystem::path> finderPath(EditableKind kind, const std::string& name) const override;

    // ---- What the menus and toolbar ask

    // The pictures of the viewed capture, else of the selected cells, that exist.
    std::vector<std::filesystem::path> selectedPictures() override;
    bool canDeselectAll();
    // The routed template's editor when a listing can be rendered from it now.
    TemplateEditorModel* renderableTemplate();
    bool canExport();
    bool canImportPose() const override;
    bool hasProblems();
    // The routed set's cells row by row, each row in column order.
    std::vector<Cell> cellsInReadingOrder() const;
    // The next (or previous) cell with a problem after the current one, wrapping.
    std::optional<Cell> problem(bool forward);
    // Copies the paths, a line each; nothing for none.
    void copyPaths(const std::vector<std::filesystem::path>& files) override;

    // ---- The menus' commands

    WindowFacts facts() const override;
    void renderListing() override;
    void showExport() override;
    void importPose() override;
    void showProjectInFinder() override;
    void copyPaths() override;
    void deselectAll() override;
    void zoomIn() override;
    void zoomOut() override;
    void zoomActualSize() override;
    void zoomToFit() override;
    void show(VariantAxis axis, const std::string& value) override;
    void toggleSidebar() override;
    void toggleInspector() override;
    void toggleRunLog() override;
    void captureSelected() override;
    void stopRecording() override;
    void startRecording() override;
    void saveReleaseReference() override;
    void compareRelease() override;
    void goToProblem(bool forward) override;
    void openSimulator() override;
    void tryClockAgain() override;

    // ---- Seams

    SampleFolder sampleFolder;

signals:
    void interruptedSaveChanged();
    void outsideChangeChanged();
    void changedFileChanged();

private:
    // The routed set's cells and where each id stands among them, worked out
    // once per change of the route's set or the project: a step through a
    // wide set asks for its cells many times.
    struct RoutedCells {
        std::uint64_t revision = 0;
        std::optional<std::string> set;
        // The set as the cells were made from it: an edit elsewhere keeps them.
        std::optional<CaptureSet> value;
        std::vector<Cell> cells;
        std::vector<std::string> ids;  // the cells' ids, in their order
        std::unordered_map<std::string, std::size_t> byID;
        // Where each cell stands for the viewer's arrow steps and strip, made when first asked.
        struct Places;
        mutable std::shared_ptr<const Places> places;
    };
    // Valid until the project or the route changes.
    const RoutedCells& routedCells() const;
    const Cell* findCell(const std::string& cellID) const;
    // The routed cells' places; none without a routed set.
    const RoutedCells::Places* routedPlaces() const;

    bool save(ChangedFile changed);
    // The pictures of those cells that exist, in their order.
    std::vector<std::filesystem::path> picturesOf(const std::vector<Cell>& cells);
    // Each cell's picture place as `imageFile` gives it and whether its file is
    // there; the output folder's links looked at once per folder, not per cell.
    std::vector<std::pair<std::optional<std::filesystem::path>, bool>> picturePlaces(const std::vector<Cell>& cells);
    // The same for the cells of these ids.
    std::vector<std::pair<std::optional<std::filesystem::path>, bool>> picturePlaces(
        const std::vector<const std::string*>& cellIDs);
    // The documents of the editors of templates that have a file, in template order.
    std::vector<TemplateDocument*> openDocuments() const;
    void followMovedTemplates(const IdMap<std::filesystem::path>& placed, const std::set<QUuid, IdOrder>& written);
    // The callbacks handed out; each holds this model weakly.
    void installOpenTemplateContent();
    // Applies the editor's remembered view and counts the opening.
    std::function<void()> loadCallback(TemplateEditorModel& editor);
    // Puts a launch step first unless the flow begins with one ("Add Launch").
    void addLaunch(const std::string& flow);
    // The flow's steps replaced (the body of "Record from Here").
    void replaceFlowSteps(const std::string& flow, const std::vector<FlowStep>& steps);
    // The failing step's flow when the project still has it.
    std::optional<std::string> failingFlow(const std::optional<std::string>& flow) const;
    // A renamed set's selection, tile height and template editors follow it (undoable).
    void moveSetState(const std::string& from, const std::string& to);
    void carrySetState(const std::string& from, const std::string& to);
    void registerSetStateUndo(const std::string& from, const std::string& to);
    // `body` as one undo step of that name, which neither the edit before nor
    // the one after joins, in the project and in those documents.
    void namedStep(const QString& name, const std::vector<TemplateDocument*>& documents,
                   const std::function<void()>& body);
    // Every template's open document by template name, opened where the editor has none yet.
    std::vector<std::pair<std::string, TemplateDocument*>> templateDocuments();
    // Why the flow cannot be recorded now, as far as the project and the simulators say.
    std::optional<std::string> recordRefusal(const std::string& flow);
    // The run of the routed set's cells that `pick` chooses.
    void runPicked(std::vector<Cell> (RunController::*pick)(const std::vector<Cell>&));
    std::function<void()> claimRelease(const DeviceSlot& slot) const;
    std::function<void(RecorderModel&)> finishCallback() const;
    // A recording whose flow has gone from the working project ends.
    void cancelOrphanedRecording();
    // The end of an import, from its model's `finished`.
    void posesImported(const std::vector<std::string>& names, PoseDestination destination);
    // Boots the slot's simulator, starts the app there and brings the
    // simulators forward, off the main thread; always releases the claim.
    void startSimulatorTask(const DeviceSlot& slot, const std::optional<std::string>& udid, const std::string& key,
                            const std::string& bundleID, std::shared_ptr<Simctl> simctl);

    ProjectStore& store_;
    std::optional<ContentRoute> route_;
    std::vector<DetailPage> path_;
    std::map<std::string, QUrl> exportSelection_;
    CellSelection selection_;
    std::map<std::string, double> tileHeight_;
    bool inspectorShown_ = true;
    bool runLogShown_ = false;
    SidebarVisibility sidebarVisibility_ = SidebarVisibility::all;
    bool captureDetailsOpen_ = false;
    std::optional<ContentRoute> renaming_;
    std::optional<PendingDeletion> pendingDeletion_;
    std::optional<std::string> renameProblem_;
    PoseImportFlow poseImport_;
    std::optional<std::filesystem::path> quickLook_;
    std::vector<std::filesystem::path> quickLookOpenedWith_;
    std::vector<std::filesystem::path> quickLookItems_;
    // The test picture Quick Look was opened on, with what it says of it.
    std::optional<std::pair<std::filesystem::path, std::string>> testPicture_;
    std::optional<RevealRequest> revealRequest_;
    std::optional<QUuid> revealDone_;
    std::unique_ptr<StageController> stage_;
    std::unique_ptr<StageController> exportStage_;
    std::optional<std::string> saveError_;
    std::string saveErrorDetails_;
    std::optional<std::string> changedFile_;
    std::function<void()> afterChangedFile_;
    std::optional<std::string> simulatorError_;
    std::optional<std::string> logSaveError_;
    QPointer<UndoManager> undoManager_;
    IdMap<std::unique_ptr<TemplateEditorModel>> templateModels_;
    std::map<std::string, WindowMemory::TemplateView> restoredTemplates_;
    int templatesOpened_ = 0;
    std::map<std::string, std::unique_ptr<FlowEditorModel>> flowModels_;
    std::unique_ptr<StatesModel> states_;
    // The route a renamed item had and the one it gets, while the rename (or
    // its undo or redo) is under way, so that a window checking its route
    // meanwhile follows the item; used only while the item is there.
    std::optional<std::pair<ContentRoute, ContentRoute>> renamedRoute_;
    std::vector<QMetaObject::Connection> poseObservers_;
    mutable std::optional<RoutedCells> routedCells_;
};

}  // namespace veltrix::ui
