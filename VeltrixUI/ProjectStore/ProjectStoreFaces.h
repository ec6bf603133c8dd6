/*
 * Splits one ProjectStore into five narrow interfaces, so that code can be handed the files, runs,
 * templates, poses or exports side without seeing the rest. The adapters keep no project state: a
 * call goes straight to the store, so what is changed through one face is seen through the others.
 * Faces builds all five over the same store. Signals take the other direction: the store raises
 * them on the events object of the face concerned, such as faces_->runs.events(). The faces borrow
 * the store and must not outlive it.
 */
#pragma once
// The store's faces as objects of its own, for the store's files: each
// forwards to the store and holds its face's signals.

#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixUI/ProjectStore/ExportsStore.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/PosesStore.h"
#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"

#include <utility>

namespace veltrix::ui {

// The project itself, its folder, its saved state and the open sheet. folderRefusal is not const,
// unlike the other questions here, so asking it takes a mutable face.
class StoreFilesFace final : public FilesStore {
public:
    // Binds the reference and calls nothing on the store, so a face can be made before the store
    // is ready to answer.
    explicit StoreFilesFace(ProjectStore& store) : store_(store) {}
    const std::optional<Project>& project() const override { return store_.project(); }
    // Taken by value and moved on, so a caller that moves its project in pays for no copy. An
    // empty optional is passed through as it is.
    void setProject(std::optional<Project> project) override { return store_.setProject(std::move(project)); }
    void edit(const QString& name, const std::function<void()>& body) override { return store_.edit(name, body); }
    std::optional<ProjectBundle> bundle() const override { return store_.bundle(); }
    std::filesystem::path folder() const override { return store_.folder(); }
    std::optional<std::filesystem::path> outputRoot() const override { return store_.outputRoot(); }
    std::string appName() const override { return store_.appName(); }
    bool isDirty() const override { return store_.isDirty(); }
    std::vector<Problem> foundProblems() const override { return store_.foundProblems(); }
    bool folderGone() const override { return store_.folderGone(); }
    std::optional<std::string> folderRefusal() override { return store_.folderRefusal(); }
    const std::optional<ProjectSheet>& sheet() const override { return store_.sheet(); }
    void setSheet(std::optional<ProjectSheet> sheet) override { return store_.setSheet(std::move(sheet)); }
    UndoManager* undoManager() const override { return store_.undoManager(); }
    PendingRenames pendingRenames() const override { return store_.pendingRenames(); }

private:
    // Borrowed, not owned. As a reference it can be neither null nor pointed at another store
    // later.
    ProjectStore& store_;
};

// Everything about running captures: the controllers, the setup check, leases on the simulator,
// and the problems a project ignores.
class StoreRunsFace final : public RunsStore {
public:
    explicit StoreRunsFace(ProjectStore& store) : store_(store) {}
    // Not const because asking has an effect: the store makes, loads and starts watching the set's
    // controller on the first call. The reference ends when a save settles a rename of that set,
    // so look it up again rather than keep it.
    RunController& runController(const std::string& set) override { return store_.runController(set); }
    bool isAnyRunActive() const override { return store_.isAnyRunActive(); }
    bool isIdle() const override { return store_.isIdle(); }
    const std::shared_ptr<RecorderModel>& recorder() const override { return store_.recorder(); }
    FlowNotes& flowNotes(const std::string& flow) override { return store_.flowNotes(flow); }
    void beginRun(const std::string& set, const std::vector<Cell>& cells) override {
        return store_.beginRun(set, cells);
    }
    // Both are taken by value because the store keeps the test as its last one and points the
    // trial project's output at a scratch folder. The caller's own project is not changed.
    void beginTest(FlowTest test, Project trying) override {
        return store_.beginTest(std::move(test), std::move(trying));
    }
    // An empty bundle stands for the project as the store has it now. Pass one to run exactly what
    // was checked.
    void startRun(const std::string& set, const std::vector<Cell>& cells,
                  const std::optional<ProjectBundle>& bundle) override {
        return store_.startRun(set, cells, bundle);
    }
    // The const covers the face alone: the controller it hands out can be changed.
    RunController& testRun() const override { return store_.testRun(); }
    const std::optional<FlowTest>& lastTest() const override { return store_.lastTest(); }
    // Covers the missing folder and a capture running elsewhere. The rename check is a separate
    // question, renameBlocksRun, and beginRun asks both.
    std::optional<std::string> runRefusal(const std::string& setName) const override {
        return store_.runRefusal(setName);
    }
    std::optional<std::string> renameBlocksRun(const std::string& setName) const override {
        return store_.renameBlocksRun(setName);
    }
    void tryClockAgain() override { return store_.tryClockAgain(); }
    // The work counts as going on for as long as a copy of the returned handle lives, so a caller
    // that drops the result ends the count at once.
    std::shared_ptr<void> beginEngineWork(EngineWork kind, std::function<void()> stop) override {
        return store_.beginEngineWork(kind, std::move(stop));
    }
    const std::optional<ClockNote>& clockNote() const override { return store_.clockNote(); }
    RunAttention* attention() const override { return store_.attention(); }
    SimulatorClaims& claims() const override { return store_.claims(); }
    SetupChecker& checker() override { return store_.checker(); }
    void refreshEnvironment() override { return store_.refreshEnvironment(); }
    void reviewSetup(const std::string& set) override { return store_.reviewSetup(set); }
    std::optional<SetupReport> setupProblems(const std::vector<Cell>& cells) const override {
        return store_.setupProblems(cells);
    }
    void storeSetupReport(SetupReport report) override { return store_.storeSetupReport(std::move(report)); }
    void point(const std::string& slot, const SimulatorDevice& device,
               const std::vector<SimulatorDevice>& among) override {
        return store_.point(slot, device, among);
    }
    void ignore(const PreflightProblem& problem) override { return store_.ignore(problem); }
    void stopIgnoring(const PreflightProblem& problem) override { return store_.stopIgnoring(problem); }

private:
    ProjectStore& store_;
};

// Shares folder and undoManager with the files face. Both ask the same store, so the two faces
// cannot disagree.
class StoreTemplatesFace final : public TemplatesStore {
public:
    explicit StoreTemplatesFace(ProjectStore& store) : store_(store) {}
    std::vector<TemplateFile> templates() const override { return store_.templates(); }
    std::optional<TemplateFile> templateNamed(const std::string& name) const override {
        return store_.templateNamed(name);
    }
    // A mutable reference, so what a caller adds or removes changes the map itself and not a copy.
    IdMap<Template>& templateSeeds() override { return store_.templateSeeds(); }
    std::optional<std::string> nameProblem(EditableKind kind, const std::string& name,
                                           const std::optional<std::string>& renaming) const override {
        return store_.nameProblem(kind, name, renaming);
    }
    std::string freeName(const std::string& base, EditableKind kind) const override {
        return store_.freeName(base, kind);
    }
    std::filesystem::path folder() const override { return store_.folder(); }
    UndoManager* undoManager() const override { return store_.undoManager(); }

private:
    ProjectStore& store_;
};

// The pose names and where they come from. A save that copied library poses rescans by itself, so
// its callers need not ask for it.
class StorePosesFace final : public PosesStore {
public:
    explicit StorePosesFace(ProjectStore& store) : store_(store) {}
    std::vector<std::string> poses() const override { return store_.poses(); }
    const std::vector<std::string>& libraryPoses() const override { return store_.libraryPoses(); }
    const std::vector<std::string>& builtInPoses() const override { return store_.builtInPoses(); }
    bool rescanPoses() override { return store_.rescanPoses(); }
    std::optional<PoseLibrary::Source> poseSource(const std::string& name) const override {
        return store_.poseSource(name);
    }
    std::filesystem::path poseLibrary() const override { return store_.poseLibrary(); }

private:
    ProjectStore& store_;
};

// The exported folders and the usage reporter. The folder list is handed out by reference, so do
// not hold an element of it across a rescan.
class StoreExportsFace final : public ExportsStore {
public:
    explicit StoreExportsFace(ProjectStore& store) : store_(store) {}
    const std::vector<std::string>& exportFolders() const override { return store_.exportFolders(); }
    void rescanExports() override { return store_.rescanExports(); }
    UsageReporter* usageReporter() const override { return store_.usageReporter(); }

private:
    ProjectStore& store_;
};

// Holds the faces by value, so a reference to one is good for as long as this object lives. Being
// nested and defined here, it is a complete type just for the store's files that include this
// header.
struct ProjectStore::Faces {
    explicit Faces(ProjectStore& store) : files(store), runs(store), templates(store), poses(store), exports(store) {}

    StoreFilesFace files;
    StoreRunsFace runs;
    StoreTemplatesFace templates;
    StorePosesFace poses;
    StoreExportsFace exports;
};

}  // namespace veltrix::ui
