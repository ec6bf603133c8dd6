/*
 * Holds one window's view state, announces its changes, and decides whether a run may start.
 * Project data stays in the store: setters for the sheet, the interrupted save and the outside
 * change pass straight through, and the constructor relays the store's signals for the latter two.
 * Setters built on assign compare first, while those for the pending deletion and the pose import
 * emit on every call. Several methods depend on their order, since observers run inside the emit
 * and see whatever has been set by then. Callbacks handed out hold the window through a QPointer
 * or leave it out, because they may be called after it has closed.
 */
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/Editors/StatesModel.h"
#include "VeltrixUI/PoseImport/PoseImportModel.h"
#include "VeltrixUI/PoseImport/PoseLibraryNotice.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/TemplateDocument.h"
#include "VeltrixUI/ProjectWindow/WindowMemoryKeeper.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/SystemApps.h"
#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/Support/TypingInProgress.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "VeltrixUI/TemplateDesign/StageController.h"
#include "VeltrixUI/TemplateDesign/TemplateEditorModel.h"

#include <QDateTime>
#include <QGuiApplication>

#include <algorithm>

namespace veltrix::ui {

// The store is kept as a reference and must outlive the window. Both stages are made here, and
// stage() and exportStage() dereference them without a test.
ProjectWindowModel::ProjectWindowModel(ProjectStore& store, QObject* parent)
    : WindowServices(parent),
      store_(store),
      stage_(std::make_unique<StageController>(StageController::FitRule::bothWays)),
      exportStage_(std::make_unique<StageController>(StageController::FitRule::bothWays)),
      states_(std::make_unique<StatesModel>()) {
    installOpenTemplateContent();
    // The sentence itself lives in the store, so its change signal is passed on as this window's
    // own.
    connect(&filesOf(store_).events(), &FilesEvents::interruptedSaveChanged, this,
            &ProjectWindowModel::interruptedSaveChanged);
    connect(&filesOf(store_).events(), &FilesEvents::outsideChangeChanged, this,
            &ProjectWindowModel::outsideChangeChanged);
    // Undoing or editing can take a recorded flow out of the working project, so the check runs on
    // every change of it.
    connect(&filesOf(store_).events(), &FilesEvents::workingChanged, this,
            &ProjectWindowModel::cancelOrphanedRecording);
    // A test of a cut flow shows its screen from its scratch folder, said to be the test's.
    connect(&runsOf(store_).events(), &RunsEvents::testEnded, this, &ProjectWindowModel::showTestPicture);
    // Poses imported by any window, or changed while another application was
    // in front, may change what the template editors show; export folders
    // may have been removed or added meanwhile too.
    poseObservers_.push_back(
        connect(&PoseLibraryNotice::shared(), &PoseLibraryNotice::changed, this, [this] { posesMayHaveChanged(); }));
    // With a plain QCoreApplication the cast gives null and there is no application state to
    // follow; the rest of the model works without it.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        poseObservers_.push_back(
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
                // The signal also comes when the application goes to the back; the folders are
                // looked at again only on the way to the front.
                if (state != Qt::ApplicationActive) return;
                store_.rescanExports();
                posesMayHaveChanged();
            }));
}

ProjectWindowModel::~ProjectWindowModel() {
    // QObject's own destructor would disconnect too, but only after this class's members are gone.
    // Doing it here stops the calls while they still exist.
    for (const auto& observer : poseObservers_) disconnect(observer);
}

// ---- Stored state

void ProjectWindowModel::setRoute(std::optional<ContentRoute> route) {
    // Setting the same route again leaves the detail pages and Quick Look as they are.
    if (route_ == route) return;
    route_ = std::move(route);
    // Goes out before the path is emptied, so a slot of routeChanged sees the new route together
    // with the old path and picture. pathChanged follows if there were pages.
    emit routeChanged();
    setPath({});
    setQuickLook(std::nullopt);
}

void ProjectWindowModel::setPath(std::vector<DetailPage> path) {
    assign(this, path_, std::move(path), &ProjectWindowModel::pathChanged);
}
void ProjectWindowModel::setExportSelection(std::map<std::string, QUrl> selection) {
    assign(this, exportSelection_, std::move(selection), &ProjectWindowModel::exportSelectionChanged);
}
void ProjectWindowModel::setSelection(CellSelection selection) {
    assign(this, selection_, std::move(selection), &ProjectWindowModel::selectionChanged);
}
void ProjectWindowModel::setTileHeight(std::map<std::string, double> heights) {
    assign(this, tileHeight_, std::move(heights), &ProjectWindowModel::tileHeightChanged);
}
void ProjectWindowModel::setInspectorShown(bool shown) {
    assign(this, inspectorShown_, shown, &ProjectWindowModel::inspectorShownChanged);
}
void ProjectWindowModel::setRunLogShown(bool shown) {
    assign(this, runLogShown_, shown, &ProjectWindowModel::runLogShownChanged);
}
void ProjectWindowModel::setSidebarVisibility(SidebarVisibility visibility) {
    assign(this, sidebarVisibility_, visibility, &ProjectWindowModel::sidebarVisibilityChanged);
}
void ProjectWindowModel::setCaptureDetailsOpen(bool open) {
    assign(this, captureDetailsOpen_, open, &ProjectWindowModel::captureDetailsOpenChanged);
}
void ProjectWindowModel::setRenaming(std::optional<ContentRoute> renaming) {
    assign(this, renaming_, std::move(renaming), &ProjectWindowModel::renamingChanged);
}
void ProjectWindowModel::setPendingDeletion(std::optional<PendingDeletion> deletion) {
    pendingDeletion_ = std::move(deletion);
    emit itemEvents().pendingDeletionChanged();
}
void ProjectWindowModel::setRenameProblem(std::optional<std::string> problem) {
    assign(&messageEvents(), renameProblem_, std::move(problem), &MessageEvents::renameProblemChanged);
}
void ProjectWindowModel::setPoseImport(PoseImportFlow flow) {
    poseImport_ = std::move(flow);
    emit poseImportEvents().poseImportChanged();
}

void ProjectWindowModel::setQuickLook(std::optional<std::filesystem::path> picture) {
    // Both are worked out before assign replaces quickLook_. Going from one picture to another
    // makes neither true, so stepping through the pictures keeps the list it was opened with.
    const bool opens = !quickLook_ && picture;
    const bool closes = quickLook_ && !picture;
    // The signal goes out before the list is filled or emptied below. A slot that needs the items
    // has to listen to quickLookItemsChanged as well.
    assign(&quickLookEvents(), quickLook_, std::move(picture), &QuickLookEvents::quickLookChanged);
    if (opens) {
        quickLookOpenedWith_ = picturesThere();
        setQuickLookItems(quickLookOpenedWith_);
    } else if (closes) {
        quickLookOpenedWith_.clear();
        setQuickLookItems({});
    }
}

std::optional<std::string> ProjectWindowModel::quickLookCaption() const {
    // Closing Quick Look does not clear testPicture_, so comparing the paths is what keeps the
    // caption off other pictures.
    if (!testPicture_ || quickLook_ != testPicture_->first) return std::nullopt;
    return testPicture_->second;
}

void ProjectWindowModel::showTestPicture() {
    const auto& test = store_.lastTest();
    const auto picture = store_.testPicture();
    if (!test || !picture) return;
    const auto& record = store_.testRun().box(test->cell.id()).state().record;
    // A record without outputs means the picture shows the point of failure. Without a record the
    // test does not count as failed.
    const bool failed = record && record->outputs.empty();
    // Set before Quick Look opens, so the caption is there when the signal goes out. A failed test
    // titled "Sign In" reads "Sign In · where it failed · not kept".
    testPicture_ = {*picture, test->title() + (failed ? " \u00B7 where it failed" : "") + " \u00B7 not kept"};
    // Closes first, because a new test may leave its picture at the same path. Without this,
    // assign would see no change and Quick Look would go on showing the earlier picture.
    setQuickLook(std::nullopt);
    setQuickLook(*picture);
    // Opening has just filled the list with the pictures of the route. This replaces them with the
    // test's own, so that stepping does not lead from it into the set's captures.
    setQuickLookItems({*picture});
}

void ProjectWindowModel::setQuickLookItems(std::vector<std::filesystem::path> items) {
    assign(&quickLookEvents(), quickLookItems_, std::move(items), &QuickLookEvents::quickLookItemsChanged);
}
void ProjectWindowModel::setRevealRequest(std::optional<RevealRequest> request) {
    assign(&captureEvents(), revealRequest_, std::move(request), &CaptureEvents::revealRequestChanged);
}
const std::optional<std::string>& ProjectWindowModel::interruptedSave() const { return store_.interruptedSave(); }
void ProjectWindowModel::setInterruptedSave(std::optional<std::string> sentence) {
    store_.setInterruptedSave(std::move(sentence));
}
const std::string& ProjectWindowModel::interruptedSaveDetails() const { return store_.interruptedSaveDetails(); }
const std::optional<std::string>& ProjectWindowModel::outsideChange() const { return store_.outsideChange(); }
void ProjectWindowModel::setOutsideChange(std::optional<std::string> sentence) {
    store_.setOutsideChange(std::move(sentence));
}
void ProjectWindowModel::setSaveError(std::optional<std::string> error) {
    // Details left by an earlier setSaveFailure belong to another message and must be gone before
    // the new sentence is announced.
    saveErrorDetails_.clear();
    assign(&messageEvents(), saveError_, std::move(error), &MessageEvents::saveErrorChanged);
}
void ProjectWindowModel::setSaveFailure(FailedSave failure) {
    // Before the sentence: its alert opens as the sentence is set.
    saveErrorDetails_ = std::move(failure.details);
    assign(&messageEvents(), saveError_, std::optional(std::move(failure.sentence)), &MessageEvents::saveErrorChanged);
}
void ProjectWindowModel::askOverChangedFile(std::string question, std::function<void()> anyway) {
    // Stored before the question is announced, so that an answer finds the matching action. A call
    // without one also replaces whatever an earlier question had stored.
    afterChangedFile_ = std::move(anyway);
    setChangedFile(std::move(question));
}

void ProjectWindowModel::setChangedFile(std::optional<std::string> question) {
    assign(this, changedFile_, std::move(question), &ProjectWindowModel::changedFileChanged);
}
void ProjectWindowModel::setSimulatorError(std::optional<std::string> error) {
    assign(&messageEvents(), simulatorError_, std::move(error), &MessageEvents::simulatorErrorChanged);
}
void ProjectWindowModel::setLogSaveError(std::optional<std::string> error) {
    assign(&messageEvents(), logSaveError_, std::move(error), &MessageEvents::logSaveErrorChanged);
}

void ProjectWindowModel::setUndoManager(UndoManager* manager) {
    undoManager_ = manager;
    store_.setUndoManager(manager);
}

void ProjectWindowModel::setRestoredTemplates(std::map<std::string, WindowMemory::TemplateView> views) {
    assign(&editorEvents(), restoredTemplates_, std::move(views), &EditorEvents::restoredTemplatesChanged);
}

// ---- Derived

const std::optional<ProjectSheet>& ProjectWindowModel::sheet() const { return store_.sheet(); }
void ProjectWindowModel::setSheet(std::optional<ProjectSheet> sheet) { store_.setSheet(std::move(sheet)); }

std::vector<TemplateDocument*> ProjectWindowModel::openDocuments() const {
    std::vector<TemplateDocument*> documents;
    for (const auto& file : store_.templates()) {
        if (file.isNew) continue;
        // Looked up by id, so an editor is found under a changed name too. An editor still loading
        // has no document and is left out.
        const auto editor = templateModels_.find(file.id);
        if (editor != templateModels_.end() && editor->second->document())
            documents.push_back(editor->second->document());
    }
    return documents;
}

std::string ProjectWindowModel::navigationSubtitle() const {
    const std::string name = route_ ? route_->name : std::string();
    const auto documents = openDocuments();
    const bool edited = store_.isDirty() || std::any_of(documents.begin(), documents.end(),
                                                        [](const TemplateDocument* d) { return d->isDirty(); });
    if (!edited) return name;
    // With "Hero" routed and something unsaved this gives "Hero · Edited"; with no route it gives
    // "Edited" alone, without the separator.
    return name.empty() ? "Edited" : name + " \u00B7 Edited";
}

// Asking may create the editor, which then has no document until it has loaded, so the first call
// can return null and a later one the editor. Unlike renderableTemplate, this accepts new
// templates and ones waiting for a rename.
TemplateEditorModel* ProjectWindowModel::openTemplate() {
    if (!path_.empty() || !route_ || route_->kind != ContentRoute::Kind::templateFile) return nullptr;
    const auto file = store_.templateNamed(route_->name);
    if (!file) return nullptr;
    TemplateEditorModel& editor = templateModel(*file);
    return editor.document() ? &editor : nullptr;
}

RecorderModel* ProjectWindowModel::recordingHere() const {
    // A plain pointer to what the store holds: use it at once and don't keep it, as the recorder
    // may go when the recording ends.
    RecorderModel* recorder = store_.recorder().get();
    if (!recorder || !route_ || route_->kind != ContentRoute::Kind::flow) return nullptr;
    return recorder->flowName() == route_->name ? recorder : nullptr;
}

FlowEditorModel* ProjectWindowModel::sidebarPasteTarget() {
    if (!route_ || route_->kind != ContentRoute::Kind::flow) return nullptr;
    const auto& project = store_.project();
    // Checked before flowModel is asked, so that no editor is made for a flow the project doesn't
    // have.
    if (!project || !project->flows.count(route_->name)) return nullptr;
    return &flowModel(route_->name);
}

RunController* ProjectWindowModel::logRun() {
    if (!route_) return nullptr;
    if (route_->kind == ContentRoute::Kind::set) return &store_.runController(route_->name);
    if (route_->kind != ContentRoute::Kind::flow) return nullptr;
    const auto cell = flowModel(route_->name).testCell();
    if (!cell) return nullptr;
    RunController& set = store_.runController(cell->setName);
    // A test of this flow cut short, when it ran after the set's last run.
    RunController& tested = store_.testRun();
    const auto& test = store_.lastTest();
    // The later start wins, and a tie goes to the test. With the set run at 10:00 and the test at
    // 10:05 the pane shows the test; a set run at 10:10 takes it back. A test without a valid
    // start time does not count, and a set that has not run yields to one that has.
    if (test && test->flow == route_->name && tested.startedAt().isValid() &&
        (!set.startedAt().isValid() || tested.startedAt() >= set.startedAt()))
        return &tested;
    return &set;
}

bool ProjectWindowModel::canRun() {
    // Has to come first: text still in a field would otherwise be missing from the project that is
    // checked and captured below.
    TypingInProgress::commit();
    // These refusals set no message here; the ones further down each leave an error or a question.
    if (store_.isAnyRunActive() || store_.recorder() || runBlocked()) return false;
    // Another program's project.json: taken when nothing here is unsaved,
    // else the run asks first, as a save does, rather than capture with a
    // project that is no longer the file.
    const std::optional<std::string> unreadable = store_.followProjectFile();
    if (store_.projectFileChanged()) {
        // With nothing unsaved there is nothing of this window's to write over it.
        if (unreadable && !store_.isDirty())
            setSaveError(*unreadable);
        else
            askOverChangedFile(DiskMarks::changedByAnother());
        return false;
    }
    // One line per problem, all shown in one alert. An empty text means that nothing was found,
    // and only then may the run start.
    std::string messages = text::joined(store_.foundProblems(), "\n", PlainProblem::text);
    if (messages.empty()) return true;
    setSaveError(std::move(messages));
    return false;
}

void ProjectWindowModel::showCapture(const std::string& cellID) {
    const auto start = cellID.find_first_not_of('/');
    if (start == std::string::npos) return;
    // Takes the text up to the next slash, leading slashes skipped: for "/phones/x" start is 1 and
    // the next slash is at 7, so six characters give "phones". Without a further slash the count
    // is larger than the rest, and substr stops at the end.
    const std::string set = cellID.substr(start, cellID.find('/', start) - start);
    // The set is already on screen, so the capture is selected and scrolled to in place.
    // Selections in other sets are kept.
    if (route_ == ContentRoute::set(set)) {
        CellSelection selection = selection_;
        selection[set] = {cellID};
        setSelection(std::move(selection));
        setRevealRequest(RevealRequest::fresh(cellID));
        return;
    }
    reveal(set, cellID);
}

void ProjectWindowModel::posesMayHaveChanged() {
    // False means that the poses are as they were, which spares the open editors a render each
    // time the application comes to the front.
    if (!store_.rescanPoses()) return;
    for (const auto& [name, editor] : openTemplateModels()) editor->refresh(std::chrono::milliseconds(0));
}

// ---- Importing poses

void ProjectWindowModel::importPoses(std::vector<std::filesystem::path> urls, bool dropped) {
    // Filtered before the test for empty, so dropping files that hold no poses opens no sheet.
    if (dropped) urls = mayHoldPoses(urls);
    if (urls.empty() || !canImportPose()) return;
    auto import = std::make_shared<PoseImportModel>(std::move(urls), store_.folder(), store_.poseLibraryFolder,
                                                    store_.poseDiscard, UserDefaults::standard(),
                                                    poseImportEngine ? poseImportEngine() : nullptr);
    // The import may still be working when the window closes, so its callback must not keep or
    // assume the window.
    QPointer<ProjectWindowModel> self(this);
    import->finished = [self](std::vector<std::string> names, PoseDestination destination) {
        if (self) self->posesImported(names, destination);
};
// The sheet goes up before start(), because posesImported closes the sheet it finds in the store.
// An import that finished at once would otherwise leave its sheet open.
setSheet(ProjectSheet{ProjectSheet::ImportPoses{import}});
import->start();
}  // namespace veltrix::ui

void ProjectWindowModel::posesImported(const std::vector<std::string>& names, PoseDestination destination) {
    // The sheet's request may hold the last reference to the import: keep it
    // until its callback has returned.
    std::shared_ptr<PoseImportModel> keep;
    if (const auto& sheet = store_.sheet())
        if (const auto* import = std::get_if<ProjectSheet::ImportPoses>(&sheet->sheet)) {
            // Copied before the sheet is cleared: setSheet ends the request that `import` points
            // into, so that pointer must not be used afterwards.
            keep = import->model;
            setSheet(std::nullopt);
        }
    store_.rescanPoses();
    // Refreshes without asking whether the rescan found a change, unlike posesMayHaveChanged.
    for (const auto& [name, editor] : openTemplateModels()) editor->refresh(std::chrono::milliseconds(0));
    if (destination == PoseDestination::library && !names.empty()) PoseLibraryNotice::shared().post();
    // An import that brought in nothing closes its sheet without a result. `choosing` is carried
    // over, so an open file chooser is not affected.
    if (!names.empty())
        setPoseImport({.choosing = poseImport_.choosing, .question = PoseImportFlow::Done{names, destination}});
    // The empty function holds a reference until the event loop runs it, which is after the
    // import's callback has returned. It is posted to the application object, so it doesn't depend
    // on this window staying open.
    if (keep)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [keep] {}, Qt::QueuedConnection);
}

void ProjectWindowModel::dismissPoseImportResult() {
    // setPoseImport emits on every call, so the test avoids a signal when there is no result to
    // dismiss.
    if (poseImport_.question) setPoseImport({.choosing = poseImport_.choosing, .question = std::nullopt});
}

// Called with the new places of templates by id. Templates without an editor here need nothing,
// and an editor still loading gets its file but has no document to move.
void ProjectWindowModel::followMovedTemplates(const IdMap<std::filesystem::path>& placed,
                                              const std::set<QUuid, IdOrder>& written) {
    const auto files = store_.templates();
    for (const auto& [id, url] : placed) {
        const auto editor = templateModels_.find(id);
        if (editor == templateModels_.end()) continue;
        for (const auto& file : files)
            if (file.id == id) {
                editor->second->setFile(file);
                break;
            }
        TemplateDocument* document = editor->second->document();
        if (!document) continue;
        document->setUrl(url);
        // Moving a file does not save its edits. A document that was placed but not written keeps
        // its unsaved state.
        if (written.count(id)) document->markWritten();
    }
}

// ---- Callbacks handed out

void ProjectWindowModel::installOpenTemplateContent() {
    // Lets the store read a template as it stands in the editor, unsaved edits included. It gets a
    // copy, or nothing when the window, the editor or its document isn't there.
    store_.openTemplateContent = [self =
                                      QPointer<ProjectWindowModel>(this)](const QUuid& id) -> std::optional<Template> {
        if (!self) return std::nullopt;
        const auto editor = self->templateModels_.find(id);
        if (editor == self->templateModels_.end() || !editor->second->document()) return std::nullopt;
        return editor->second->document()->content();
    };
}

std::function<void()> ProjectWindowModel::loadCallback(TemplateEditorModel& editor) {
    return [self = QPointer<ProjectWindowModel>(this), editor = QPointer<TemplateEditorModel>(&editor)] {
        if (!self || !editor) return;
        // The remembered view is applied before the opening is counted, so slots of
        // templatesOpenedChanged find the editor already restored.
        if (editor->restoring) WindowMemoryKeeper::apply(*editor, *editor->restoring);
        ++self->templatesOpened_;
        emit self->editorEvents().templatesOpenedChanged();
    };
}

void ProjectWindowModel::addLaunch(const std::string& flow) {
    const auto& project = store_.project();
    // Looked at outside the edit, so a flow that begins with a launch gets no undo step that
    // changes nothing.
    if (project) {
        const auto found = project->flows.find(flow);
        if (found != project->flows.end() && !found->second.empty() &&
            found->second.front().kind() == FlowStep::Kind::launch)
            return;
    }
    // `flow` is captured by reference, which relies on edit running the function before it
    // returns.
    store_.edit("Add Launch", [this, &flow] {
        Working working = store_.working();
        if (!working.project) return;
        // operator[] makes the flow if it is missing. Steps of tap, wait become launch, tap, wait;
        // an empty flow ends up with the launch alone.
        auto& steps = working.project->flows[flow];
        steps.insert(steps.begin(), FlowStep::launch());
        store_.setWorking(std::move(working));
    });
}

void ProjectWindowModel::replaceFlowSteps(const std::string& flow, const std::vector<FlowStep>& steps) {
    Working working = store_.working();
    if (!working.project) return;
    // Replaces the whole list, and creates the flow if the project lacks it. The caller has to
    // wrap this in an edit if it is to be undone as one step.
    working.project->flows[flow] = steps;
    store_.setWorking(std::move(working));
}

std::optional<std::string> ProjectWindowModel::failingFlow(const std::optional<std::string>& flow) const {
    const auto& project = store_.project();
    if (flow && project && project->flows.count(*flow)) return flow;
    return std::nullopt;
}

std::function<void()> ProjectWindowModel::claimRelease(const DeviceSlot& slot) const {
    // Captures the register and the slot, not the window, so the claim can be given back after the
    // window has closed.
    return [claims = &store_.claims(), slot] { claims->release({slot}); };
}

std::function<void(RecorderModel&)> ProjectWindowModel::finishCallback() const {
    return [store = QPointer<ProjectStore>(&store_)](RecorderModel& finished) {
        // Compares identity, so that a recorder finishing late does not clear a newer one the
        // store has taken since.
        if (store && store->recorder().get() == &finished) store->setRecorder(nullptr);
    };
}

void ProjectWindowModel::cancelOrphanedRecording() {
    // A copy of the store's pointer: cancelling may lead to finishCallback, which clears the
    // store's own, and the recorder must last until cancel() returns.
    const auto recorder = store_.recorder();
    const auto& project = store_.project();
    if (recorder && project && !project->flows.contains(recorder->flowName())) recorder->cancel();
}

void ProjectWindowModel::startSimulatorTask(const DeviceSlot& slot, const std::optional<std::string>& udid,
                                            const std::string& key, const std::string& bundleID,
                                            std::shared_ptr<Simctl> simctl) {
    // The claim belongs to the app-wide register, so it is released even when
    // the window has closed meanwhile.
    SimulatorClaims* claims = &store_.claims();
    const std::string name = slot.simulator.value_or(key);
    // Work happens in two parts: the outer function talks to the simulator and touches no window
    // state, and the function it returns reports the outcome.
    runDetached(
        claims,
        [self = QPointer<ProjectWindowModel>(this), claims, slot, udid, key, bundleID, simctl,
         name]() -> std::function<void()> {
            std::optional<std::string> failure;
            try {
                const std::string device = udid ? *udid : simctl->resolve(slot, key).udid;
                simctl->boot(device);
                // An app that is already running is left as it is, so opening the simulator does
                // not restart it.
                if (!simctl->isRunning(device, bundleID)) simctl->launch(device, bundleID, {}, {});
            } catch (const std::exception& error) {
                failure = plainText(error);
            }
            return [self, claims, slot, name, failure] {
                // Success brings the simulators forward even if the window has closed; a failure
                // has nowhere to be shown without it and is dropped.
                if (!failure) {
                    SystemApps::openSimulators();
                } else if (self) {
                    self->setSimulatorError(Bidi::isolated(name) + " couldn't be found or started.");
                    // The alert gives a plain sentence, and the underlying error goes to the log
                    // of the set routed at this moment, which may differ from the one routed when
                    // the task began.
                    if (const auto set = self->setName())
                        self->store_.runController(*set).apply(RunUpdate::log(*failure, QDateTime::currentDateTime()));
                }
                // Stands after both branches so that success, failure and a closed window all give
                // the slot back; a slot left claimed would stay blocked for other windows too.
                claims->release({slot});
            };
        });
}

}  // namespace veltrix::ui
