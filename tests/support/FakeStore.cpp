/*
 * Answers the store's queries from values in memory and writes down the requests made of it. A
 * project edit runs from change() to setProject(), which hands the old field, the new value and
 * the signal to assign(). Requests such as beginRun() and beginTest() append to public lists and
 * start nothing, while runRefusal() and renameBlocksRun() read maps that a test fills. Run
 * controllers and flow notes are made at the first request for a name and kept until the store
 * goes.
 */
#include "tests/support/FakeStore.h"

#include "VeltrixKit/Preflight/PreflightProblem.h"
#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixKit/Simulator/SimulatorApps.h"
#include "VeltrixUI/Recorder/FlowNotes.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Observed.h"
#include "VeltrixUI/Support/SimulatorClaims.h"

#include <algorithm>
#include <stdexcept>

namespace veltrix::ui::testing {

namespace {

// No tool is here: every call fails as a missing one would.
class NoTools : public ProcessRunner {
public:
    ProcessResult run(const std::string& executable, const std::vector<std::string>&, const Environment&,
                      const Cancellation&) override {
        throw std::runtime_error("No tool runs under a fake store: " + executable);
    }
};

}  // namespace

// Members are initialised in the order the header declares them, so folder_ is filled before
// checker_ builds its path from it, and claims_ exists before testRun_ takes a reference to it.
// The claims get a callback that drops the Deliver it is handed.
FakeStore::FakeStore(Project project, std::filesystem::path folder)
    : project_(std::move(project)),
      folder_(std::move(folder)),
      claims_(std::make_unique<SimulatorClaims>([](SimulatorClaims::Deliver) {})),
      checker_(Simctl(std::make_shared<NoTools>()), SimulatorApps{folder_ / "Devices"},
               [] { return std::optional<std::string>(); }),
      testRun_(std::make_unique<RunController>(*claims_)) {}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the full types.
FakeStore::~FakeStore() = default;

// The edit works on a copy, so project_ still holds the old value when setProject() takes over,
// and stays as it was if `edit` throws. With no project, the edit starts from a default one.
void FakeStore::change(const std::function<void(Project&)>& edit) {
    Project next = project_ ? *project_ : Project{};
    edit(next);
    setProject(std::move(next));
}

void FakeStore::setProject(std::optional<Project> project) {
    assign(&FilesStore::events(), project_, std::move(project), &FilesEvents::workingChanged);
}

void FakeStore::edit(const QString& name, const std::function<void()>& body) {
    // Kept before the body runs, so the name stays listed even if the body throws; nested edits
    // are listed outermost first.
    edits.push_back(name.toStdString());
    body();
}

std::optional<ProjectBundle> FakeStore::bundle() const {
    if (!project_) return std::nullopt;
    return ProjectBundle{folder_, *project_};
}

std::optional<std::filesystem::path> FakeStore::outputRoot() const {
    if (const auto made = bundle()) return made->outputRoot();
    return std::nullopt;
}

std::string FakeStore::appName() const { return project_ ? project_->app.displayName() : std::string(); }

void FakeStore::setSheet(std::optional<ProjectSheet> sheet) {
    sheet_ = std::move(sheet);
    emit FilesStore::events().sheetChanged();
}

// The map's operator[] adds an empty slot for a new name, which is then filled. Slots are not
// erased, so a returned reference holds as long as the store does.
RunController& FakeStore::runController(const std::string& set) {
    std::unique_ptr<RunController>& run = runs_[set];
    if (!run) run = std::make_unique<RunController>(*claims_);
    return *run;
}

FlowNotes& FakeStore::flowNotes(const std::string& flow) {
    std::unique_ptr<FlowNotes>& notes = notes_[flow];
    if (!notes) notes = std::make_unique<FlowNotes>();
    return *notes;
}

void FakeStore::beginRun(const std::string& set, const std::vector<Cell>& cells) {
    runsAsked.push_back({set, cells, true});
}

void FakeStore::beginTest(FlowTest test, Project) {
    // Copied before the move below, which leaves `test` without a dependable value.
    lastTest_ = test;
    testsAsked.push_back(std::move(test));
}

void FakeStore::startRun(const std::string& set, const std::vector<Cell>& cells, const std::optional<ProjectBundle>&) {
    runsAsked.push_back({set, cells, false});
}

// An entry with an empty text still counts as a refusal: the caller gets an optional that holds
// "", not nullopt.
std::optional<std::string> FakeStore::runRefusal(const std::string& set) const {
    if (const auto found = runRefusals.find(set); found != runRefusals.end()) return found->second;
    return std::nullopt;
}

std::optional<std::string> FakeStore::renameBlocksRun(const std::string& set) const {
    if (const auto found = renameBlocks.find(set); found != renameBlocks.end()) return found->second;
    return std::nullopt;
}

// The token is non-null but tied to nothing: dropping it leaves engineWork unchanged, and the stop
// callback is discarded uncalled.
std::shared_ptr<void> FakeStore::beginEngineWork(EngineWork kind, std::function<void()>) {
    engineWork.push_back(kind);
    return std::make_shared<int>(0);
}

std::optional<SetupReport> FakeStore::setupProblems(const std::vector<Cell>&) const { return setupReport; }

void FakeStore::storeSetupReport(SetupReport report) {
    setupReport = std::move(report);
    emit RunsStore::events().setupReportChanged();
}

void FakeStore::point(const std::string& slot, const SimulatorDevice&, const std::vector<SimulatorDevice>&) {
    pointed.push_back(slot);
}

void FakeStore::ignore(const PreflightProblem& problem) { ignored.push_back(problem); }
void FakeStore::stopIgnoring(const PreflightProblem& problem) { unignored.push_back(problem); }

std::optional<TemplateFile> FakeStore::templateNamed(const std::string& name) const {
    const auto found =
        std::find_if(templates_.begin(), templates_.end(), [&](const TemplateFile& file) { return file.name == name; });
    if (found == templates_.end()) return std::nullopt;
    return *found;
}

std::optional<std::string> FakeStore::nameProblem(EditableKind kind, const std::string& name,
                                                  const std::optional<std::string>&) const {
    return nameRule ? nameRule(kind, name) : std::nullopt;
}

std::string FakeStore::freeName(const std::string& base, EditableKind) const { return base; }

// The first list that has the name decides, so a pose found in both the project and the library is
// reported as the project's.
std::optional<PoseLibrary::Source> FakeStore::poseSource(const std::string& name) const {
    const auto has = [&](const std::vector<std::string>& names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (has(poses_)) return PoseLibrary::Source::project;
    if (has(libraryPoses_)) return PoseLibrary::Source::library;
    if (has(builtInPoses_)) return PoseLibrary::Source::builtIn;
    return std::nullopt;
}

void FakeStore::setTemplates(std::vector<TemplateFile> files) {
    assign(&TemplatesStore::events(), templates_, std::move(files), &TemplatesEvents::templateEntriesChanged);
}

void FakeStore::setPoses(std::vector<std::string> project, std::vector<std::string> library) {
    // Compared before the assignments overwrite the old lists. With poses {"a"} and library {"b"}
    // in place, setPoses({"a"}) gives true, since the default empty library replaces {"b"};
    // posesChanged then goes out last, when both lists are new.
    const bool changed = poses_ != project || libraryPoses_ != library;
    assign(&PosesStore::events(), libraryPoses_, std::move(library), &PosesEvents::libraryPosesChanged);
    poses_ = std::move(project);
    if (changed) emit PosesStore::events().posesChanged();
}

void FakeStore::setExportFolders(std::vector<std::string> names) {
    assign(&ExportsStore::events(), exportFolders_, std::move(names), &ExportsEvents::exportFoldersChanged);
}

void FakeStore::setRecorder(std::shared_ptr<RecorderModel> recorder) {
    // As the store: every assignment tells.
    recorder_ = std::move(recorder);
    emit RunsStore::events().recorderChanged();
}

void FakeStore::setAnyRunActive(bool active) {
    assign(&RunsStore::events(), anyRunActive, active, &RunsEvents::isAnyRunActiveChanged);
}

void FakeStore::setClockNote(std::optional<ClockNote> note) {
    assign(&RunsStore::events(), clockNote_, std::move(note), &RunsEvents::clockNoteChanged);
}

void FakeStore::setFolderGone(bool isGone) {
    assign(&FilesStore::events(), gone, isGone, &FilesEvents::folderGoneChanged);
}

}  // namespace veltrix::ui::testing
