#pragma once
// One open project folder as its window sees it: the project as saved, the
// working copy every editor changes (with snapshot undo and item identities),
// the names its items carry on disk, the template list, poses and export
// folders, the environment facts and setup report, and one run controller and
// manifest watcher per capture set. Main thread only; work off it lands back
// through the task layer and applies only while the store lives.

#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/EnvironmentFacts.h"
#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixKit/Records/PendingRenames.h"
#include "VeltrixKit/Render/Poses/PoseLibrary.h"
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixUI/ProjectStore/Deletion.h"
#include "VeltrixUI/ProjectStore/DiskMarks.h"
#include "VeltrixUI/ProjectStore/EditingStore.h"
#include "VeltrixUI/ProjectStore/ProjectSave.h"
#include "VeltrixUI/ProjectStore/StoreFiles.h"
#include "VeltrixUI/ProjectStore/StoreRuns.h"
#include "VeltrixUI/ProjectStore/UndoSnapshots.h"
#include "VeltrixUI/ProjectStore/WorkingSnapshot.h"
#include "VeltrixUI/Recorder/FlowNotes.h"
#include "VeltrixUI/Recorder/RecordingStore.h"
#include "VeltrixUI/RunControl/ManifestWatcher.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/Task.h"
#include "VeltrixUI/Values/EditableKind.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <QObject>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdint>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace veltrix {
struct CaptureRunner;
struct PreflightProblem;
class RenameJournal;
class UsageReporter;
}  // namespace veltrix

namespace veltrix::ui {

class RecorderModel;
class LeaseWatcher;
class ManifestWatcher;
class RunAttention;
class RunController;
class SimulatorClaims;
class TemplateDocument;
class UserDefaults;
struct RunUpdate;

class ExportsStore;
class FilesStore;
class PosesStore;
class RunsStore;
class TemplatesStore;

class ProjectStore : public QObject, public EditingStore, public RecordingStore {
    Q_OBJECT
    struct Faces;
    // The first member, made before and gone after every other: every signal
    // the store emits is on its faces, and a member going may still emit.
    std::unique_ptr<Faces> faces_;

public:
    using TemplateFile = ui::TemplateFile;
    // What one save did to the template files.
    using SavedTemplates = ui::SavedTemplates;
    using Documents = IdMap<TemplateDocument*>;
    // May throw.
    using Discard = std::function<void(const std::filesystem::path&)>;
    // Answers where the item went, when the system says; may throw.
    using Trash = std::function<std::optional<std::filesystem::path>(const std::filesystem::path&)>;
    using TemplateContent = std::function<std::optional<Template>(const QUuid&)>;
    using MakeRunner = std::function<CaptureRunner(const ProjectBundle&, std::function<void(RunUpdate)>)>;
    // The checklist's model lives in a layer above the store.
    using MakeSetupModel = std::function<std::shared_ptr<SetupModel>(SetupRequest)>;

    // Loads the project before it returns; a failed load leaves `loadError`.
    // `attention` none: runs are not watched app-wide (tests).
    ProjectStore(const std::filesystem::path& folder, SimulatorClaims& claims, RunAttention* attention,
                 QObject* parent = nullptr);
    ~ProjectStore() override;

    // ---- The project, its working copy and undo

    // Reads project.json again; the templates, export folders and poses are
    // listed again whether it loads or not.
    void reload();

    std::filesystem::path folder() const override { return folder_; }
    std::string name() const;
    SimulatorClaims& claims() const { return claims_; }
    RunAttention* attention() const { return attention_; }

    const std::optional<ProjectBundle>& saved() const { return saved_; }
    // Tells observers on every assignment.
    void setSaved(std::optional<ProjectBundle> saved);
    const Working& working() const override { return working_; }
    // An unequal value records one "Edit" step and keeps the run controllers current.
    void setWorking(Working working) override;
    const std::optional<Project>& project() const override { return working_.project; }
    // Raised on every change of the working project: what is worked out from it may be kept until then.
    std::uint64_t projectRevision() const { return projectRevision_; }
    void setProject(std::optional<Project> project) override { EditingStore::setProject(std::move(project)); }
    const DiskNames& disk() const override { return disk_; }
    void setDisk(DiskNames disk);
    // Worked out once per change of the working copy or the disk names.
    PendingRenames pendingRenames() const override { return pending_; }
    Identity deriveIdentity(const Identity& identity, const std::optional<Project>& project) override;

    // The saved root with the working project; none until both exist.
    std::optional<ProjectBundle> bundle() const;
    bool isDirty() const;
    // The working project's check, and its lines.
    std::vector<Problem> foundProblems() const;
    std::vector<std::string> problems() const;
    const std::optional<std::string>& loadError() const { return loadError_; }
    // The pending renames as last handed to the run controllers.
    const PendingRenames& shownRenames() const { return shownRenames_; }

    const std::optional<ProjectSheet>& sheet() const { return sheet_; }
    void setSheet(std::optional<ProjectSheet> sheet);

    UndoManager* undoManager() const;
    // Handed on to both undo recorders.
    void setUndoManager(UndoManager* manager);
    // `body` as one undo step named `name`.
    void edit(const QString& name, const std::function<void()>& body) override;
    // Replaceable clocks and mouse for the undo recorders.
    void setUndoClock(UndoRecorder::Clock clock, UndoRecorder::MouseHeld mouseHeld);

    // ---- Editing items

    std::vector<std::string> names(EditableKind kind) const;
    std::optional<QUuid> identityOf(EditableKind kind, const std::string& name) const;
    std::set<std::string> held(EditableKind kind, const std::optional<QUuid>& except) const;
    std::optional<std::string> nameProblem(EditableKind kind, const std::string& name,
                                           const std::optional<std::string>& renaming = std::nullopt) const;
    std::string freeName(const std::string& base, EditableKind kind) const;
    std::optional<std::string> add(EditableKind kind);
    Template newTemplate(const std::optional<std::string>& setName) const;
    void addSet(const std::string& name, CaptureSet set);
    std::optional<std::string> duplicate(EditableKind kind, const std::string& name);
    std::optional<std::string> rename(EditableKind kind, const std::string& from, const std::string& to);
    std::optional<std::string> renameFrame(const std::string& from, const std::string& to, const std::string& setName);
    // "Save first: <set>'s captures move to their new names when you save.", or none.
    std::optional<std::string> renameBlocksRun(const std::string& setName) const;
    // Why no run of the set starts here now: the folder is gone, or a run of
    // it goes elsewhere (as its lease was last seen); none when it may.
    std::optional<std::string> runRefusal(const std::string& setName) const;
    Deletion deletion(EditableKind kind, const std::string& name);
    void deleteItem(EditableKind kind, const std::string& name);
    static std::string list(const std::vector<std::string>& names);

    // ---- Templates

    std::vector<TemplateFile> templates() const;
    // Exact, case-sensitive match.
    std::optional<TemplateFile> templateNamed(const std::string& name) const;
    const std::vector<TemplateEntry>& templateEntries() const override { return templateEntries_; }
    void setTemplateEntries(std::vector<TemplateEntry> entries) override;
    std::optional<std::filesystem::path> templateFile(const QUuid& id) const override;
    void addTemplate(const std::string& name, Template content) override;
    std::optional<Template> templateContent(const std::string& name) const override;
    // The first saved template that fits the set.
    std::optional<std::string> listing(const std::string& set) const;
    const IdMap<std::filesystem::path>& templateDisk() const { return templateDisk_; }
    void setTemplateDisk(IdMap<std::filesystem::path> disk);
    IdMap<Template>& templateSeeds() { return templateSeeds_; }
    // The unsaved content of an open template document; the window sets it.
    TemplateContent openTemplateContent = [](const QUuid&) { return std::optional<Template>{}; };

    // ---- Poses and export folders

    // Answers whether the poses on disk changed since the last listing.
    bool rescanPoses();
    std::optional<PoseLibrary::Source> poseSource(const std::string& name) const;
    void rescanExports();
    void recoverCutOffExports();
    // The folder's visible files with that extension, or without one its folders, by name.
    static std::vector<std::filesystem::path> scan(const std::filesystem::path& folder,
                                                   const std::optional<std::string>& extension);
    std::vector<std::string> poses() const override { return poses_; }
    std::vector<PoseScreen::Candidate> poseCandidates() const override;
    const std::vector<std::string>& libraryPoses() const { return libraryPoses_; }
    const std::vector<std::string>& builtInPoses() const { return builtInPoses_; }
    const std::vector<std::string>& exportFolders() const { return exportFolders_; }
    std::filesystem::path poseLibraryFolder;
    std::filesystem::path poseLibrary() const { return poseLibraryFolder; }
    double poseLeftoverAge = 300;  // seconds
    Discard poseDiscard;           // none: to the Trash
    Trash trash;                   // none: to the Trash through `saveFiles`
    // Every file change of a save, so a test can make any one fail.
    std::shared_ptr<RenameFileSystem> saveFiles = std::make_shared<RenameFileSystem>();

    // ---- Save and revert

    // What a save does when project.json or an edited template it writes
    // changed on disk since it was read or last saved.
    using ChangedFile = ui::ChangedFile;
    // One transaction: everything or, after a rollback, nothing. Throws;
    // refuses before anything is touched when the folder is not the one
    // loaded (PlainMessage) or, as asked, when project.json or one of the
    // edited templates it writes changed.
    SavedTemplates save(const Documents& documents, ChangedFile changed = ChangedFile::refuse);
    bool templateFilesMove() const;
    // Back to the saved project, or to the one on disk when another program
    // has changed project.json since and it reads; the template list to the
    // files on disk.
    void revert();
    // The project folder was moved or deleted since it was loaded (or another
    // folder took its path): nothing is read from it or saved into it.
    bool folderGone() const { return folderGone_; }
    // Looks again; while the folder is gone, why nothing is written into it.
    std::optional<std::string> folderRefusal();
    // That the last save of the project was interrupted, and was undone or
    // finished, or that its journal is kept and why: the sentence of the load
    // or save that put it right, until the window has told it (and clears
    // it). A journal kept again, unchanged, is not told again.
    const std::optional<std::string>& interruptedSave() const { return interruptedSave_; }
    void setInterruptedSave(std::optional<std::string> sentence);
    // With a kept journal, the file's whole path for the alert's details; else empty.
    const std::string& interruptedSaveDetails() const { return interruptedSaveDetails_; }
    // project.json is no longer the file this store read or wrote: another
    // program wrote it (or removed it) since.
    bool projectFileChanged() const;
    // Takes another program's project.json when nothing here is unsaved and
    // no run or recording is under way, and it reads; says so in
    // `outsideChange`. Otherwise the save and a run ask first. Answers why
    // the file was not taken when it no longer reads.
    std::optional<std::string> followProjectFile();
    // That the window now shows another program's project.json, until the window has told it.
    const std::optional<std::string>& outsideChange() const { return outsideChange_; }
    void setOutsideChange(std::optional<std::string> sentence);

    // ---- Environment and setup

    // Returns at once; a newer refresh cancels the one under way.
    void refreshEnvironment();
    int refreshRevision() const { return refreshRevision_; }
    bool isRefreshing() const { return refreshTask_.isRunning(); }
    const EnvironmentFacts& facts() const { return facts_; }
    const std::optional<SetupReport>& setupReport() const { return setupReport_; }
    // Every stored report counts as a look, so a refresh begun earlier keeps its own.
    void storeSetupReport(SetupReport report);
    int setupLooks() const { return setupLooks_; }
    // The set's checklist, checking again; nothing without a project, for a
    // set whose cells cannot be listed, or before the window installs
    // `makeSetupModel`.
    void reviewSetup(const std::string& set);
    // Installed by the window.
    MakeSetupModel makeSetupModel;
    // The stored report narrowed to these cells.
    std::optional<SetupReport> setupProblems(const std::vector<Cell>& cells) const;
    // Names the simulator in the slot as loosely as the listed ones allow.
    void point(const std::string& slot, const SimulatorDevice& device, const std::vector<SimulatorDevice>& among);
    std::string appName() const override;
    std::optional<std::filesystem::path> outputRoot() const override;
    // Lets the problem through: its ignore entry last in preflight.ignore, as
    // an "Edit" step, and the set's matching problems moved aside at once.
    // Nothing when the entry is there already.
    void ignore(const PreflightProblem& problem);
    // Removes every copy of the problem's own entry; the set's next check
    // brings the problem back.
    void stopIgnoring(const PreflightProblem& problem);
    SetupChecker setupChecker;
    SetupChecker& checker() { return setupChecker; }

    // ---- Runs

    // Made on first use and kept for the life of the store.
    RunController& runController(const std::string& set);
    bool isAnyRunActive() const override;
    // Running or in its setup check.
    RunController* activeRun() const;
    bool isPreflighting() const;
    bool isActiveRun(const std::string& set) const override;
    int capturedCount(const std::string& set) override;
    void stopAllRuns();
    std::shared_ptr<void> beginEngineWork(EngineWork kind, std::function<void()> stop);
    bool isEngineWorking(EngineWork kind) const;
    // Cancels every render and export counted; each ends on its own thread.
    void stopEngineWork();
    // The setup check for these cells, then the run; refused silently while
    // another run goes, during a recording, without a project or cells, while
    // the folder is gone, while a run of the set goes elsewhere, or while an
    // unsaved rename would move the set's captures. A check that is not ready
    // shows the checklist, which starts the run once it is.
    void beginRun(const std::string& set, const std::vector<Cell>& cells);
    // The same for a test of a cut flow: the test's cell on `trying` (the
    // working project with the flow cut), captured by a controller of its
    // own (`testRun`) into a scratch folder of the store's own in place of
    // the output folder, so the set's captures and records stay as they are.
    // The working copy is not changed and nothing is saved.
    void beginTest(FlowTest test, Project trying);
    // The run without its check; `bundle` none: the store's. A test's bundle
    // (its output the scratch folder) runs as that test.
    void startRun(const std::string& set, const std::vector<Cell>& cells,
                  const std::optional<ProjectBundle>& bundle = std::nullopt);
    // The controller of every test; never loaded from the set's records.
    RunController& testRun() const { return *testRun_; }
    // The test last begun, and the scratch folder its capture goes to.
    const std::optional<FlowTest>& lastTest() const { return lastTest_; }
    std::optional<std::filesystem::path> testOutput() const;
    // The picture the last test's run left (its screen, or the failure's
    // screenshot), inside its scratch folder; none without one.
    std::optional<std::filesystem::path> testPicture() const;
    void refreshOutOfDate();
    // Only that set's: its manifest changed, the others' standing holds.
    void refreshOutOfDate(const std::string& set);
    void tryClockAgain();
    const std::optional<ClockNote>& clockNote() const { return clockNote_; }
    const std::shared_ptr<RecorderModel>& recorder() const { return recorder_; }
    // No run and no recording: what a capture or a release review waits for.
    bool isIdle() const { return !isAnyRunActive() && !recorder_; }
    // Tells observers on every assignment.
    void setRecorder(std::shared_ptr<RecorderModel> recorder);
    // The flow's recording notes and link offer, made on first ask and kept
    // for the store's life under that name, through renames and deletions.
    FlowNotes& flowNotes(const std::string& flow) override;
    QObject* storeObject() override { return this; }
    QMetaObject::Connection watchWorking(QObject* receiver, std::function<void()> changed) override;
    MakeRunner makeRunner;
    // Where finished captures are reported; the application's own unless replaced.
    UsageReporter* usage;
    UsageReporter* usageReporter() const { return usage; }

    // The faces the window's parts read it through, each an object of the
    // store's own, so this header needs them only declared. The store stands
    // for each where a face is asked for.
    operator FilesStore&();
    operator const FilesStore&() const;
    operator RunsStore&();
    operator const RunsStore&() const;
    operator TemplatesStore&();
    operator const TemplatesStore&() const;
    operator PosesStore&();
    operator const PosesStore&() const;
    operator ExportsStore&();
    operator const ExportsStore&() const;

private:
    struct TemplatePlan;
    // A set's watchers: the manifest it watches, and its lease.
    struct Watch {
        std::filesystem::path manifest;
        std::unique_ptr<ManifestWatcher> watcher;
        std::unique_ptr<LeaseWatcher> lease;
    };

    // Loading and the working copy
    // The working copy becomes the loaded project, with no undo step; the
    // undo steps recorded before no longer apply.
    void adopt(ProjectBundle loaded, std::optional<DiskMarks::Folder> folderMark, std::optional<std::string> fileMark);
    // Whether the folder at the path is still the one loaded (true before any load).
    bool isFolderLoaded() const;
    // The same, keeping `folderGone` current.
    bool checkFolder();
    void folderChanged();
    // Puts right an interrupted save, keeping its sentence to be told; a save
    // refused over a kept journal says so itself (`tellsKept` false).
    InterruptedSave::Repair repairInterruptedSave(bool tellsKept = true);
    void listTemplates();
    void observeWorking(Working previous, bool projectChanged);
    // Whether the working project differs from the saved one, compared.
    bool isEdited() const;
    void reloadShownRuns(const ProjectBundle& bundle, const PendingRenames& renames);
    bool templatesChanged() const;

    // Save
    TemplatePlan templatePlan() const;
    void copyStates(RenameJournal& journal);
    SavedTemplates saveTemplates(const TemplatePlan& plan, const Documents& documents, RenameJournal& journal);
    std::vector<std::string> copyLibraryPoses(const Documents& documents, const IdMap<std::filesystem::path>& placed,
                                              RenameJournal& journal);
    void settleRenamedRuns(const PendingRenames& renames);

    // Environment and runs
    // `read`: the manifest as the set's controller last read it, for a new watcher.
    void watchManifest(const std::string& set, const std::optional<ManifestWatcher::Stamp>& read = std::nullopt);
    std::filesystem::path manifestOf(const std::string& set, const ProjectBundle& current) const;
    void refreshOutOfDate(const std::string& set, RunController& controller,
                          const std::optional<ProjectBundle>& current);
    void manifestChanged(const std::string& set);
    // Whether a run of the set goes elsewhere, from its lease as read now.
    void leaseChanged(const std::string& set, bool readAgain);
    // The sets with a controller whose inputs an edit from `before` changed
    // (the set, or a flow, profile or capture state it uses); none: every
    // set, as when it changed what every set reads.
    std::optional<std::set<std::string>> touchedSets(const std::optional<Project>& before) const;
    void refreshOutOfDate(const std::optional<std::set<std::string>>& only);
    void offerReward(RunController& controller, const std::string& set);
    // The setup check, then the run, on that controller.
    void beginOn(RunController& controller, const std::string& set, const std::vector<Cell>& cells,
                 ProjectBundle runBundle);
    bool isTest(const ProjectBundle& bundle) const;

    const std::filesystem::path folder_;
    std::optional<ProjectBundle> saved_;
    // The folder and the bytes of project.json as last loaded or saved.
    std::optional<DiskMarks::Folder> folderMark_;
    std::optional<std::string> fileMark_;
    bool folderGone_ = false;
    std::optional<std::string> interruptedSave_;
    std::string interruptedSaveDetails_;
    // The kept journal last told, so that every load does not tell it again.
    std::optional<InterruptedSave::Repair> keptTold_;
    // Raised by every load: an undo step recorded before it restores nothing.
    int loads_ = 0;
    std::unique_ptr<ManifestWatcher> folderWatch_;
    // project.json itself, rewritten in place or replaced.
    std::unique_ptr<ManifestWatcher> projectFileWatch_;
    std::optional<std::string> outsideChange_;
    Working working_;
    std::uint64_t projectRevision_ = 0;
    DiskNames disk_;
    // Derived from the fields above on their every change, so that readers
    // (the title, banners, menus, each on every edit) compare nothing.
    bool edited_ = false;
    PendingRenames pending_;
    mutable std::optional<std::vector<Problem>> problems_;
    UndoSnapshots<WorkingSnapshot> projectUndo_;
    SnapshotShelf shelf_;
    PendingRenames shownRenames_;
    QPointer<UndoManager> undoManager_;
    std::optional<std::string> loadError_;
    std::vector<TemplateEntry> templateEntries_;
    IdMap<std::filesystem::path> templateDisk_;
    UndoSnapshots<std::vector<TemplateEntry>> templateUndo_;
    IdMap<Template> templateSeeds_;
    std::vector<std::string> poses_;
    std::vector<std::string> libraryPoses_;
    std::vector<std::string> builtInPoses_;
    std::vector<std::string> exportFolders_;
    std::map<std::string, std::unique_ptr<RunController>> runs_;
    std::unique_ptr<RunController> testRun_;
    std::optional<FlowTest> lastTest_;
    // Removed, with what the test wrote, by the next test or with the store.
    std::unique_ptr<QTemporaryDir> testFolder_;
    bool wasAnyRunActive_ = false;
    std::map<std::string, Watch> watchers_;
    struct CountedWork {
        EngineWork kind;
        std::function<void()> stop;
    };
    std::map<int, CountedWork> engineWork_;
    int nextWork_ = 0;
    std::shared_ptr<RecorderModel> recorder_;
    std::map<std::string, std::unique_ptr<FlowNotes>> flowNotes_;
    EnvironmentFacts facts_;
    std::optional<SetupReport> setupReport_;
    std::optional<ClockNote> clockNote_;
    std::optional<ProjectSheet> sheet_;
    TaskSlot refreshTask_{this};
    int refreshRevision_ = 0;
    int setupLooks_ = 0;
    TaskSlot preflightTask_{this};
    SimulatorClaims& claims_;
    RunAttention* const attention_;
    std::vector<std::string> poseSignature_;
};

}  // namespace veltrix::ui
