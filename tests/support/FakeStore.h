/*
 * Gathers five store interfaces in one object whose answers come from its own fields. Some fields
 * are private and change through setters that also name a signal; others are public, so a test
 * writes them directly and no signal follows. What the code under test requests ends up in a third
 * group, the lists and counters, which a test reads afterwards.
 */
#pragma once
// The store's faces over a project value, for tests of parts that read the
// store only through its faces: no folder is loaded and nothing is saved.
// Each setter tells of a change as the store does; each request a part makes
// (a run, a review, a refresh) is kept for the test to read.

#include "VeltrixKit/Project/Problem.h"
#include "VeltrixKit/Project/Project.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/PendingRenames.h"
#include "VeltrixKit/Render/Templates/Template.h"
#include "VeltrixKit/Simulator/SetupChecker.h"
#include "VeltrixUI/ProjectStore/ExportsStore.h"
#include "VeltrixUI/ProjectStore/FilesStore.h"
#include "VeltrixUI/ProjectStore/PosesStore.h"
#include "VeltrixUI/ProjectStore/RunsStore.h"
#include "VeltrixUI/ProjectStore/StoreFiles.h"
#include "VeltrixUI/ProjectStore/StoreRuns.h"
#include "VeltrixUI/ProjectStore/TemplatesStore.h"
#include "VeltrixUI/Values/EditableKind.h"
#include "VeltrixUI/Values/WindowRouting.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix::ui {
// Forward declarations suffice because these types appear below just as references and unique_ptr
// members, with the constructor and destructor defined in the .cpp file.
class FlowNotes;
class RunController;
class SimulatorClaims;
}  // namespace veltrix::ui

namespace veltrix::ui::testing {

// A part that takes a FilesStore& and another that takes a RunsStore& can be given the same
// object, and so see one shared project, recorder and run state.
class FakeStore : public FilesStore, public RunsStore, public TemplatesStore, public PosesStore, public ExportsStore {
public:
    // `folder`: where the project's files would be; nothing is written there.
    explicit FakeStore(Project project, std::filesystem::path folder = "/nonexistent/fake-project");
    ~FakeStore() override;

    // Changes the working project as an edit would, telling of it.
    void change(const std::function<void(Project&)>& edit);

    // ---- FilesStore
    const std::optional<Project>& project() const override { return project_; }
    // Passing nullopt stands for having no project: bundle() and outputRoot() then return nullopt
    // and appName() an empty string.
    void setProject(std::optional<Project> project) override;
    void edit(const QString& name, const std::function<void()>& body) override;
    std::optional<ProjectBundle> bundle() const override;
    std::filesystem::path folder() const override { return folder_; }
    std::optional<std::filesystem::path> outputRoot() const override;
    std::string appName() const override;
    bool isDirty() const override { return dirty; }
    std::vector<Problem> foundProblems() const override { return problems; }
    bool folderGone() const override { return gone; }
    std::optional<std::string> folderRefusal() override { return refusal; }
    const std::optional<ProjectSheet>& sheet() const override { return sheet_; }
    void setSheet(std::optional<ProjectSheet> sheet) override;
    UndoManager* undoManager() const override { return undo; }
    PendingRenames pendingRenames() const override { return {}; }

    // ---- RunsStore
    RunController& runController(const std::string& set) override;
    bool isAnyRunActive() const override { return anyRunActive; }
    // A recorder counts as activity too: with anyRunActive false and a recorder set this is false,
    // until setRecorder(nullptr) clears it.
    bool isIdle() const override { return !anyRunActive && !recorder_; }
    const std::shared_ptr<RecorderModel>& recorder() const override { return recorder_; }
    FlowNotes& flowNotes(const std::string& flow) override;
    void beginRun(const std::string& set, const std::vector<Cell>& cells) override;
    void beginTest(FlowTest test, Project trying) override;
    void startRun(const std::string& set, const std::vector<Cell>& cells,
                  const std::optional<ProjectBundle>& bundle = std::nullopt) override;
    // Separate from the controllers that runController() keeps by set name, so asking for a set
    // does not hand out this one.
    RunController& testRun() const override { return *testRun_; }
    const std::optional<FlowTest>& lastTest() const override { return lastTest_; }
    std::optional<std::string> runRefusal(const std::string& set) const override;
    std::optional<std::string> renameBlocksRun(const std::string& set) const override;
    void tryClockAgain() override { ++clockRetries; }
    std::shared_ptr<void> beginEngineWork(EngineWork kind, std::function<void()> stop) override;
    const std::optional<ClockNote>& clockNote() const override { return clockNote_; }
    // Null here, so a part tested with this store must cope without a RunAttention.
    RunAttention* attention() const override { return nullptr; }
    SimulatorClaims& claims() const override { return *claims_; }
    SetupChecker& checker() override { return checker_; }
    void refreshEnvironment() override { ++refreshes; }
    void reviewSetup(const std::string& set) override { reviews.push_back(set); }
    // The cells are ignored: whichever are asked about, the answer is the one stored report, or
    // nullopt before there is one.
    std::optional<SetupReport> setupProblems(const std::vector<Cell>& cells) const override;
    void storeSetupReport(SetupReport report) override;
    void point(const std::string& slot, const SimulatorDevice& device,
               const std::vector<SimulatorDevice>& among) override;
    void ignore(const PreflightProblem& problem) override;
    void stopIgnoring(const PreflightProblem& problem) override;

    // ---- TemplatesStore
    std::vector<TemplateFile> templates() const override { return templates_; }
    std::optional<TemplateFile> templateNamed(const std::string& name) const override;
    // Hands out the map itself, so seeds a caller adds remain for the next call.
    IdMap<Template>& templateSeeds() override { return seeds_; }
    // `renaming` is not passed on to nameRule, so a rule sees a rename and a new name alike.
    std::optional<std::string> nameProblem(EditableKind kind, const std::string& name,
                                           const std::optional<std::string>& renaming = std::nullopt) const override;
    std::string freeName(const std::string& base, EditableKind kind) const override;

    // ---- PosesStore
    std::vector<std::string> poses() const override { return poses_; }
    const std::vector<std::string>& libraryPoses() const override { return libraryPoses_; }
    const std::vector<std::string>& builtInPoses() const override { return builtInPoses_; }
    // Returns false without touching the lists or raising a signal; a test changes them through
    // setPoses().
    bool rescanPoses() override { return false; }
    std::optional<PoseLibrary::Source> poseSource(const std::string& name) const override;
    std::filesystem::path poseLibrary() const override { return folder_ / "pose-library"; }

    // ---- ExportsStore
    const std::vector<std::string>& exportFolders() const override { return exportFolders_; }
    void rescanExports() override { ++exportRescans; }
    UsageReporter* usageReporter() const override { return nullptr; }

    // Each face's signals, which the faces' shared name `events()` leaves ambiguous here.
    FilesEvents& filesEvents() { return FilesStore::events(); }
    RunsEvents& runsEvents() { return RunsStore::events(); }
    TemplatesEvents& templatesEvents() { return TemplatesStore::events(); }
    PosesEvents& posesEvents() { return PosesStore::events(); }
    ExportsEvents& exportsEvents() { return ExportsStore::events(); }

    // ---- What a test sets
    void setTemplates(std::vector<TemplateFile> files);
    // Replaces both lists, so leaving out `library` empties the library poses rather than keeping
    // them.
    void setPoses(std::vector<std::string> project, std::vector<std::string> library = {});
    void setExportFolders(std::vector<std::string> names);
    void setRecorder(std::shared_ptr<RecorderModel> recorder);
    void setAnyRunActive(bool active);
    void setClockNote(std::optional<ClockNote> note);
    void setFolderGone(bool isGone);
    // Why no run of a set starts; set per set name.
    std::map<std::string, std::string> runRefusals;
    // From set name to the reason renameBlocksRun() returns; a set with no entry is not blocked.
    std::map<std::string, std::string> renameBlocks;
    bool dirty = false;
    bool gone = false;
    // Writing this directly changes isAnyRunActive() and isIdle() in silence; setAnyRunActive() is
    // the way that involves the signal.
    bool anyRunActive = false;
    std::vector<Problem> problems;
    std::optional<std::string> refusal;
    std::optional<SetupReport> setupReport;
    // Borrowed: the store does not delete it, so the test keeps it alive as long as parts may use
    // it.
    UndoManager* undo = nullptr;
    // A name's problem; none: every name is free, and a free name is the base.
    std::function<std::optional<std::string>(EditableKind, const std::string&)> nameRule;

    // ---- What parts asked for
    struct RunAsked {
        std::string set;
        std::vector<Cell> cells;
        bool checked = true;  // beginRun; false: startRun
    };
    // Holds beginRun() and startRun() calls in one list in call order, with `checked` telling them
    // apart.
    std::vector<RunAsked> runsAsked;
    std::vector<FlowTest> testsAsked;
    std::vector<std::string> reviews;
    std::vector<std::string> edits;
    std::vector<EngineWork> engineWork;
    std::vector<std::string> pointed;
    // This and `unignored` are plain logs: ignoring a problem and then taking it back leaves one
    // entry in each.
    std::vector<PreflightProblem> ignored;
    std::vector<PreflightProblem> unignored;
    int refreshes = 0;
    int clockRetries = 0;
    int exportRescans = 0;

private:
    std::optional<Project> project_;
    std::filesystem::path folder_;
    std::optional<ProjectSheet> sheet_;
    // Declared before runs_ and testRun_, whose controllers are built from a reference to it.
    // Members are destroyed in reverse order, so the controllers go first; moving this below them
    // would end the claims while the controllers still exist.
    std::unique_ptr<SimulatorClaims> claims_;
    SetupChecker checker_;
    std::map<std::string, std::unique_ptr<RunController>> runs_;
    std::unique_ptr<RunController> testRun_;
    std::optional<FlowTest> lastTest_;
    std::shared_ptr<RecorderModel> recorder_;
    std::map<std::string, std::unique_ptr<FlowNotes>> notes_;
    std::optional<ClockNote> clockNote_;
    std::vector<TemplateFile> templates_;
    IdMap<Template> seeds_;
    std::vector<std::string> poses_;
    std::vector<std::string> libraryPoses_;
    std::vector<std::string> builtInPoses_;
    std::vector<std::string> exportFolders_;
};

}  // namespace veltrix::ui::testing
