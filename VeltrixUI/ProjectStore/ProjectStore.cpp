/*
 * Holds one open project folder: the bundle last loaded or saved, the working copy being edited,
 * the names items have on disk and the renames pending between them. reload reads the folder and
 * adopt replaces that state as a whole, while edits pass through setWorking, which updates the
 * derived values, signals, records an undo step and refreshes the runs. Watchers on the folder and
 * the project file call back when either changes outside. Marks taken at load tell whether the
 * folder at the path is still the one loaded. Signals leave through the faces, which also give
 * other code narrower views of the store.
 */
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectStore/ProjectStoreFaces.h"

#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Core/FileErrorText.h"
#include "VeltrixKit/Project/ProjectFolderGone.h"
#include "VeltrixPlatform/UsageReporter.h"
#include "VeltrixUI/ProjectStore/ItemEditing.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/LeaseWatcher.h"
#include "VeltrixUI/RunControl/ManifestWatcher.h"
#include "VeltrixUI/RunControl/RunAttention.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Observed.h"

#include <utility>

namespace veltrix::ui {

namespace fs = std::filesystem;

namespace {

// "/work/App/../Shop/" becomes "/work/Shop/", and dropping the empty last part gives "/work/Shop".
// Without that, name() would be empty. The path is normalized as text, so links in it aren't
// resolved.
fs::path standardized(const fs::path& folder) {
    fs::path path = fs::absolute(folder).lexically_normal();
    if (path.has_parent_path() && path.filename().empty()) path = path.parent_path();
    return path;
}

}  // namespace

// The folder watch is in place before the first reload, while the project file's watch is made
// after it, so it starts from a project already read or refused.
ProjectStore::ProjectStore(const fs::path& folder, SimulatorClaims& claims, RunAttention* attention, QObject* parent)
    : QObject(parent),
      faces_(std::make_unique<Faces>(*this)),
      poseLibraryFolder(PoseLibrary::userFolder()),
      setupChecker(Simctl(std::make_shared<SystemProcessRunner>()), SimulatorApps::forUser()),
      makeRunner(&RunController::defaultRunner),
      usage(&UsageReporter::shared()),
      folder_(standardized(folder)),
      claims_(claims),
      attention_(attention) {
    testRun_ = std::make_unique<RunController>(claims_);
    // Either signal can alter whether a run is active, so both lead to the same recalculation.
    for (auto changed : {&RunController::isRunningChanged, &RunController::phaseChanged})
        connect(testRun_.get(), changed, this, [this] {
            assign(&faces_->runs.events(), wasAnyRunActive_, isAnyRunActive(), &RunsEvents::isAnyRunActiveChanged);
        });
    // QPointer turns null when the store is destroyed, so a late call is dropped instead of
    // reaching a dead object.
    testRun_->onFinished = [store = QPointer(this)] {
        if (store) emit store->faces_->runs.events().testEnded();
    };
    // The folder's moves show in the folder that holds it (a folder's own
    // watch sees nothing when it is moved), which the watch on the folder's
    // path, as a path whose nearest folder is that one, follows. A look is
    // one stat, so it need not wait for a busy parent to rest long.
    folderWatch_ = std::make_unique<ManifestWatcher>(
        folder_,
        [store = QPointer(this)] {
            if (store) store->folderChanged();
        },
        std::chrono::milliseconds(100));
    reload();
    projectFileWatch_ =
        std::make_unique<ManifestWatcher>(folder_ / std::string(ProjectBundle::fileName), [store = QPointer(this)] {
            if (store) store->followProjectFile();
        });
    projectFileWatch_->watchWritesInPlace();
}

// The order keeps callbacks out of a store half taken down. The recorder is held by a local
// pointer while it cancels, so it survives even if recorder_ is reset meanwhile.
ProjectStore::~ProjectStore() {
    // A recording ends with its store, at once.
    if (const auto recorder = recorder_) recorder->cancel();
    recorder_.reset();
    std::vector<RunController*> controllers;
    for (auto& [set, controller] : runs_) {
        // A run that ends during the teardown must not call back into the store.
        controller->onFinished = nullptr;
        controllers.push_back(controller.get());
    }
    // attention_ gets raw pointers to controllers that runs_ owns, so it must forget them before
    // runs_ is cleared.
    if (attention_) attention_->forget(controllers);
    watchers_.clear();
    runs_.clear();
    testRun_->onFinished = nullptr;
    // A test still running is stopped and waited for before its folder goes.
    testRun_.reset();
}

// ---- Loading

void ProjectStore::reload() {
    // Seeds are keyed by template id, and listTemplates below gives each template a new one.
    templateSeeds_.clear();
    // A save killed part-way is put right before anything is read.
    repairInterruptedSave();
    // When loading throws, adopt isn't reached: the project held before stays, and loadError_ says
    // why. The steps after the try still run, so templates, exports and poses are listed even for
    // a project that can't be read.
    try {
        const fs::path file = folder_ / std::string(ProjectBundle::fileName);
        // Taken before the read: a change in between makes a later save ask, never lose it.
        std::optional<DiskMarks::Folder> folderMark = DiskMarks::folder(folder_);
        std::optional<std::string> fileMark = DiskMarks::file(file);
        // One rule for opening and saving: a save never writes through a link.
        if (DiskMarks::isLink(file)) throw PlainMessage(DiskMarks::linkAtOpen(file));
        adopt(ProjectBundle::load(folder_.string()), folderMark, std::move(fileMark));
        assign(&faces_->files.events(), loadError_, std::nullopt, &FilesEvents::loadErrorChanged);
    } catch (const fs::filesystem_error& error) {
        assign(&faces_->files.events(), loadError_, std::optional<std::string>(fileErrorSentence(error)),
               &FilesEvents::loadErrorChanged);
    } catch (const std::exception& error) {
        // The engine's errors and unreadable files carry their own sentence.
        assign(&faces_->files.events(), loadError_, std::optional<std::string>(error.what()),
               &FilesEvents::loadErrorChanged);
    }
    listTemplates();
    // An export a kill or a quit cut off is put right, so its folder lists as what it holds.
    recoverCutOffExports();
    rescanExports();
    rescanPoses();
}

// Makes the loaded project both the saved and the working one. The marks must be those taken
// before the read, as later checks compare the disk with them.
void ProjectStore::adopt(ProjectBundle loaded, std::optional<DiskMarks::Folder> folderMark,
                         std::optional<std::string> fileMark) {
    folderMark_ = folderMark;
    fileMark_ = std::move(fileMark);
    // Undo steps remember this count and do nothing once it has moved on.
    ++loads_;
    assign(&faces_->files.events(), folderGone_, false, &FilesEvents::folderGoneChanged);
    setSaved(loaded);
    // Emptied first, so no identity of the previous load carries over into the new names.
    setDisk(DiskNames{});
    // Loading is not an edit, so it must not become an undo step. normalize works on disk_
    // directly, past setDisk, which is why diskChanged is emitted by hand.
    projectUndo_.withoutRecording([&] {
        Identity identity = disk_.normalize({}, loaded.project, loaded.project);
        emit faces_->files.events().diskChanged();
        setWorking({std::move(loaded.project), std::move(identity)});
    });
    // Worked out afresh, because setWorking returns early when the project and identities are the
    // same as before.
    pending_ = disk_.pending(working_);
}

// With nothing loaded or no mark taken there is nothing to compare, and the folder counts as
// present. Otherwise a mark that differs from the one taken at load means the loaded folder is no
// longer at this path.
bool ProjectStore::isFolderLoaded() const {
    return !saved_ || !folderMark_ || DiskMarks::folder(folder_) == folderMark_;
}

// Asking also publishes the answer, so folderGone_ is brought up to date by each caller.
bool ProjectStore::checkFolder() {
    const bool here = isFolderLoaded();
    assign(&faces_->files.events(), folderGone_, !here, &FilesEvents::folderGoneChanged);
    return here;
}

// None means the caller may go ahead.
std::optional<std::string> ProjectStore::folderRefusal() {
    if (checkFolder()) return std::nullopt;
    return ProjectFolderGone::sentence(folder_);
}

void ProjectStore::folderChanged() {
    // Read before checkFolder overwrites it: the change from present to gone is what matters
    // below, not the state alone.
    const bool wasGone = folderGone_;
    if (!checkFolder()) {
        // Written on, the run would make a new folder at the old path.
        if (RunController* run = activeRun(); run && run->isRunning() && !wasGone) {
            // The failure is applied before the cancel, so the run has its reason by the time it
            // is stopped. Further notices while the folder stays away skip this.
            run->apply(RunUpdate::failed(ProjectFolderGone::sentence(folder_), run->clock()));
            run->cancel();
        }
        return;
    }
    // Present before and present now: the notice was about something else.
    if (!wasGone) return;
    // Back where it was: its captures show again.
    if (const std::optional<ProjectBundle> current = bundle()) reloadShownRuns(*current, pending_);
    refreshOutOfDate();
}

// A repair that keeps the journal is told only when tellsKept asks for it, and then once: if the
// next attempt gives an equal result it stays quiet, while a different one is told again. Other
// outcomes are told whenever they have a sentence.
InterruptedSave::Repair ProjectStore::repairInterruptedSave(bool tellsKept) {
    InterruptedSave::Repair repair = InterruptedSave::repair(folder_);
    const bool kept = repair.outcome == InterruptedSave::Repair::Outcome::kept;
    const bool tells = !kept || (tellsKept && repair != keptTold_);
    // Stored after the comparison above, which would otherwise find every kept repair already
    // told.
    if (kept) keptTold_ = repair;
    if (tells)
        if (std::optional<std::string> sentence = repair.sentence()) {
            // setInterruptedSave clears the details, so they have to be filled in after it.
            setInterruptedSave(std::move(sentence));
            if (kept) interruptedSaveDetails_ = repair.journal.string();
        }
    return repair;
}

void ProjectStore::setInterruptedSave(std::optional<std::string> sentence) {
    interruptedSaveDetails_.clear();
    assign(&faces_->files.events(), interruptedSave_, std::move(sentence), &FilesEvents::interruptedSaveChanged);
}

// Ids are made anew at each listing and say nothing about earlier ones. The path is built from the
// name plus ".json", the same form the save plan uses, so an entry that wasn't renamed doesn't
// look moved.
void ProjectStore::listTemplates() {
    const fs::path templates = folder_ / "templates";
    std::vector<TemplateEntry> entries;
    IdMap<fs::path> files;
    for (const fs::path& file : scan(templates, std::string("json"))) {
        entries.push_back({QUuid::createUuid(), file.stem().string()});
        files[entries.back().id] = templates / (entries.back().name + ".json");
    }
    // Files go in before the entries, so whoever hears of the new entries can already look up
    // their files.
    setTemplateDisk(std::move(files));
    templateUndo_.withoutRecording([&] { setTemplateEntries(std::move(entries)); });
}

std::string ProjectStore::name() const { return folder_.filename().string(); }

// ---- The working copy

void ProjectStore::setSaved(std::optional<ProjectBundle> saved) {
    // The saved side of the comparison has changed, so edited_ is worked out again before the
    // signal.
    saved_ = std::move(saved);
    edited_ = isEdited();
    emit faces_->files.events().savedChanged();
}

// A working project with nothing saved to compare it with counts as edited; without a working
// project there is nothing to edit.
bool ProjectStore::isEdited() const {
    return working_.project && (!saved_ || !sameProject(*working_.project, saved_->project));
}

// An unchanged copy returns early, with no signal and no undo step. Otherwise the derived values
// are updated before workingChanged goes out, so listeners never read a new project with old
// renames.
void ProjectStore::setWorking(Working working) {
    const bool projectChanged = !sameProject(working.project, working_.project);
    if (!projectChanged && working.identity == working_.identity) return;
    Working previous = std::exchange(working_, std::move(working));
    // A change of identities alone leaves the problems and the revision as they are. Once edited,
    // a further change is compared with the saved project in full, because an undo may bring the
    // two back together.
    if (projectChanged) {
        ++projectRevision_;
        problems_.reset();
        // Unedited before and changed now is edited, with nothing to compare.
        edited_ = (!edited_ && previous.project && working_.project && saved_) || isEdited();
    }
    pending_ = disk_.pending(working_, previous, pending_);
    emit faces_->files.events().workingChanged();
    observeWorking(std::move(previous), projectChanged);
}

// The undo step takes over the previous copy, so nothing below it may use that copy. Runs are
// reloaded only when the pending renames differ from those they were last shown with, and
// out-of-date marks are refreshed only for a changed project.
void ProjectStore::observeWorking(Working previous, bool projectChanged) {
    // Worked out before the undo step takes the previous copy.
    const std::optional<std::set<std::string>> touched =
        projectChanged ? touchedSets(previous.project) : std::optional<std::set<std::string>>(std::set<std::string>{});
    // A snapshot from before a load names items by identities the disk
    // names no longer know: put back, it would save under stale names.
    projectUndo_.recordMade([&] { return shelf_.keep(std::move(previous)); }, "Edit",
                            [store = QPointer(this), loads = loads_](const WorkingSnapshot& snapshot) {
                                // A step recorded when loads_ was 1 does nothing after a reload
                                // makes it 2. A valid one goes through setWorking, so undoing
                                // updates renames, signals and runs just as an edit does.
                                if (store && store->loads_ == loads) store->setWorking(snapshot.restored());
                            });
    if (pending_ != shownRenames_) {
        shownRenames_ = pending_;
        if (const std::optional<ProjectBundle> current = bundle()) reloadShownRuns(*current, shownRenames_);
    }
    if (projectChanged) refreshOutOfDate(touched);
}

void ProjectStore::reloadShownRuns(const ProjectBundle& bundle, const PendingRenames& renames) {
    // A folder that has gone would show every capture as never taken.
    if (!checkFolder()) return;
    // A controller whose set is no longer in the working project is passed over, as the bundle has
    // nothing to load for it.
    for (auto& [set, controller] : runs_)
        if (working_.project && working_.project->sets.contains(set)) controller->load(set, bundle, renames);
}

// Pending renames depend on both the disk names and the working copy, so they are recalculated
// here before anyone is told.
void ProjectStore::setDisk(DiskNames disk) {
    if (disk == disk_) return;
    disk_ = std::move(disk);
    pending_ = disk_.pending(working_);
    emit faces_->files.events().diskChanged();
}

// Returns identities to go with a project without putting them in place; that is left to the
// caller. normalize works on disk_ itself, hence the signal.
Identity ProjectStore::deriveIdentity(const Identity& identity, const std::optional<Project>& project) {
    Identity derived = disk_.normalize(identity, project, saved_ ? &saved_->project : nullptr);
    emit faces_->files.events().diskChanged();
    return derived;
}

// Joins the saved root with the working project, so runs loaded from it see edits that aren't
// saved yet.
std::optional<ProjectBundle> ProjectStore::bundle() const {
    if (!saved_ || !working_.project) return std::nullopt;
    return ProjectBundle{saved_->root, *working_.project};
}

// A project equal to the saved one can still need a save: template changes, renames not yet made
// on disk, or duplicated states whose folders aren't copied.
bool ProjectStore::isDirty() const {
    if (!working_.project) return false;
    if (edited_) return true;
    if (templatesChanged()) return true;
    if (!pending_.isEmpty()) return true;
    return !working_.identity.stateCopies.empty();
}

// The result is cached until setWorking changes the project or setTemplateEntries changes the
// list, the two things the check reads. A new input to the check must clear problems_ as well.
std::vector<Problem> ProjectStore::foundProblems() const {
    if (!working_.project) return {};
    // The template list as the save will leave it counts, as it does when the project is opened.
    if (!problems_) problems_ = working_.project->check(ItemEditing::names(*this, EditableKind::templateFile));
    return *problems_;
}

std::vector<std::string> ProjectStore::problems() const { return messagesOf(foundProblems()); }

void ProjectStore::setSheet(std::optional<ProjectSheet> sheet) {
    sheet_ = std::move(sheet);
    emit faces_->files.events().sheetChanged();
}

void ProjectStore::setRecorder(std::shared_ptr<RecorderModel> recorder) {
    recorder_ = std::move(recorder);
    emit faces_->runs.events().recorderChanged();
}

// Made at the first request and held by pointer, so a reference given out stays valid when notes
// for other flows are added.
FlowNotes& ProjectStore::flowNotes(const std::string& flow) {
    auto& notes = flowNotes_[flow];
    if (!notes) notes = std::make_unique<FlowNotes>();
    return *notes;
}

// Qt ends the connection when the receiver is destroyed; the returned handle lets a caller end it
// sooner.
QMetaObject::Connection ProjectStore::watchWorking(QObject* receiver, std::function<void()> changed) {
    return connect(&faces_->files.events(), &FilesEvents::workingChanged, receiver, std::move(changed));
}

// ---- The template list as the editing operations see it

void ProjectStore::setTemplateEntries(std::vector<TemplateEntry> entries) {
    // An equal list must stop here, or it would clear the cached problems and leave an undo step
    // that changes nothing.
    if (entries == templateEntries_) return;
    auto previous = std::exchange(templateEntries_, std::move(entries));
    problems_.reset();
    emit faces_->templates.events().templateEntriesChanged();
    templateUndo_.record(std::move(previous), "Edit",
                         [store = QPointer(this)](const std::vector<TemplateEntry>& snapshot) {
                             // Undo goes through the same setter, so the problems are cleared and
                             // the signal is sent as for an edit.
                             if (store) store->setTemplateEntries(snapshot);
                         });
}

// Not recorded for undo: this map says where the files lie, which undoing an edit to the list
// doesn't change.
void ProjectStore::setTemplateDisk(IdMap<fs::path> disk) {
    assign(&faces_->templates.events(), templateDisk_, std::move(disk), &TemplatesEvents::templateDiskChanged);
}

// None for a template that was added but has no file yet.
std::optional<fs::path> ProjectStore::templateFile(const QUuid& id) const {
    auto found = templateDisk_.find(id);
    if (found == templateDisk_.end()) return std::nullopt;
    return found->second;
}

// ---- Undo

UndoManager* ProjectStore::undoManager() const { return undoManager_; }

// Both recorders share one manager, so project and template edits are undone in the order they
// were made.
void ProjectStore::setUndoManager(UndoManager* manager) {
    undoManager_ = manager;
    projectUndo_.setManager(manager);
    templateUndo_.setManager(manager);
}

void ProjectStore::setUndoClock(UndoRecorder::Clock clock, UndoRecorder::MouseHeld mouseHeld) {
    // The clock is copied here and moved on the next line, so the two must not be swapped. The new
    // recorders don't know the manager yet, which is why it is set again.
    projectUndo_ = UndoSnapshots<WorkingSnapshot>(clock, mouseHeld);
    templateUndo_ = UndoSnapshots<std::vector<TemplateEntry>>(std::move(clock), std::move(mouseHeld));
    setUndoManager(undoManager_);
}

// Everything the body changes becomes one undo step under the given name, even when it touches
// both the project and the template list. Breaking the merge on both sides keeps it from joining
// edits made just before or after.
void ProjectStore::edit(const QString& name, const std::function<void()>& body) {
    projectUndo_.breakMerge();
    templateUndo_.breakMerge();
    // Kept in a local, so the group is closed on the manager that opened it even if the body sets
    // another.
    UndoManager* manager = undoManager_;
    if (manager) manager->beginGroup();
    body();
    if (manager) {
        manager->setActionName(name);
        manager->endGroup();
    }
    projectUndo_.breakMerge();
    templateUndo_.breakMerge();
}

// ---- Editing items, over ItemEditing

std::vector<std::string> ProjectStore::names(EditableKind kind) const { return ItemEditing::names(*this, kind); }
// The functions from here to list hold no rules of their own; a change to how items are named,
// added or deleted belongs in ItemEditing.
std::optional<QUuid> ProjectStore::identityOf(EditableKind kind, const std::string& name) const {
    return ItemEditing::identityOf(*this, kind, name);
}
std::set<std::string> ProjectStore::held(EditableKind kind, const std::optional<QUuid>& except) const {
    return ItemEditing::held(*this, kind, except);
}
std::optional<std::string> ProjectStore::nameProblem(EditableKind kind, const std::string& name,
                                                     const std::optional<std::string>& renaming) const {
    return ItemEditing::nameProblem(*this, kind, name, renaming);
}
std::string ProjectStore::freeName(const std::string& base, EditableKind kind) const {
    return ItemEditing::freeName(*this, base, kind);
}
std::optional<std::string> ProjectStore::add(EditableKind kind) { return ItemEditing::add(*this, kind); }
Template ProjectStore::newTemplate(const std::optional<std::string>& setName) const {
    return ItemEditing::newTemplate(*this, setName);
}
void ProjectStore::addSet(const std::string& name, CaptureSet set) { ItemEditing::addSet(*this, name, std::move(set)); }
std::optional<std::string> ProjectStore::duplicate(EditableKind kind, const std::string& name) {
    return ItemEditing::duplicate(*this, kind, name);
}
std::optional<std::string> ProjectStore::rename(EditableKind kind, const std::string& from, const std::string& to) {
    return ItemEditing::rename(*this, kind, from, to);
}
std::optional<std::string> ProjectStore::renameFrame(const std::string& from, const std::string& to,
                                                     const std::string& setName) {
    return ItemEditing::renameFrame(*this, from, to, setName);
}
std::optional<std::string> ProjectStore::renameBlocksRun(const std::string& setName) const {
    return ItemEditing::renameBlocksRun(*this, setName);
}
Deletion ProjectStore::deletion(EditableKind kind, const std::string& name) {
    return ItemEditing::deletion(*this, kind, name);
}
void ProjectStore::deleteItem(EditableKind kind, const std::string& name) {
    ItemEditing::deleteItem(*this, kind, name);
}
std::string ProjectStore::list(const std::vector<std::string>& names) { return ItemEditing::list(names); }

// The faces belong to the store through faces_, so these references must not outlive it. A const
// store gives out only const faces.
ProjectStore::operator FilesStore&() { return faces_->files; }
ProjectStore::operator const FilesStore&() const { return faces_->files; }
ProjectStore::operator RunsStore&() { return faces_->runs; }
ProjectStore::operator const RunsStore&() const { return faces_->runs; }
ProjectStore::operator TemplatesStore&() { return faces_->templates; }
ProjectStore::operator const TemplatesStore&() const { return faces_->templates; }
ProjectStore::operator PosesStore&() { return faces_->poses; }
ProjectStore::operator const PosesStore&() const { return faces_->poses; }
ProjectStore::operator ExportsStore&() { return faces_->exports; }
ProjectStore::operator const ExportsStore&() const { return faces_->exports; }

// Each return runs one of the conversions above. Callers need just a declaration of ProjectStore,
// not its definition, to get the view they work with.
FilesStore& filesOf(ProjectStore& store) { return store; }
const FilesStore& filesOf(const ProjectStore& store) { return store; }
RunsStore& runsOf(ProjectStore& store) { return store; }
const RunsStore& runsOf(const ProjectStore& store) { return store; }
TemplatesStore& templatesOf(ProjectStore& store) { return store; }
const TemplatesStore& templatesOf(const ProjectStore& store) { return store; }
PosesStore& posesOf(ProjectStore& store) { return store; }
const PosesStore& posesOf(const ProjectStore& store) { return store; }
ExportsStore& exportsOf(ProjectStore& store) { return store; }
const ExportsStore& exportsOf(const ProjectStore& store) { return store; }

}  // namespace veltrix::ui
