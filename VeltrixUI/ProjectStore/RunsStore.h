#pragma once
// The runs of a store as the window's parts start and read them: a
// controller per capture set, the tests of a cut flow, the recording, the
// setup check and the simulators it names. The store implements it; the
// values it names are StoreRuns.h's.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veltrix {
struct Cell;
struct ClockNote;
struct PreflightProblem;
struct Project;
struct ProjectBundle;
struct SetupChecker;
struct SetupReport;
struct SimulatorDevice;
}  // namespace veltrix

namespace veltrix::ui {

class FlowNotes;
class ProjectStore;
class RecorderModel;
class RunAttention;
class RunController;
class SimulatorClaims;
struct FlowTest;
enum class EngineWork;

// The signals of a runs face, each after a real change.
class RunsEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void recorderChanged();
    // Some run of the project started or ended its setup check or its run.
    void isAnyRunActiveChanged();
    // For tests: the facts of the machine's environment were read anew.
    void factsChanged();
    void setupReportChanged();
    void clockNoteChanged();
    // A refresh applied its results.
    void environmentRefreshed();
    // A test of a cut flow ended.
    void testEnded();
};

class RunsStore {
public:
    virtual ~RunsStore() = default;

    RunsEvents& events() { return events_; }
    // Made on first use and kept for the life of the store.
    virtual RunController& runController(const std::string& set) = 0;
    virtual bool isAnyRunActive() const = 0;
    // No run and no recording.
    virtual bool isIdle() const = 0;
    virtual const std::shared_ptr<RecorderModel>& recorder() const = 0;
    virtual FlowNotes& flowNotes(const std::string& flow) = 0;
    // The setup check for these cells, then the run.
    virtual void beginRun(const std::string& set, const std::vector<Cell>& cells) = 0;
    virtual void beginTest(FlowTest test, Project trying) = 0;
    // The run without its check; `bundle` none: the store's.
    virtual void startRun(const std::string& set, const std::vector<Cell>& cells,
                          const std::optional<ProjectBundle>& bundle) = 0;
    virtual RunController& testRun() const = 0;
    virtual const std::optional<FlowTest>& lastTest() const = 0;
    // Why no run of the set starts here now; none when it may.
    virtual std::optional<std::string> runRefusal(const std::string& setName) const = 0;
    virtual std::optional<std::string> renameBlocksRun(const std::string& setName) const = 0;
    virtual void tryClockAgain() = 0;
    // Counts a render or an export until the answer goes; `stop` (main
    // thread) cancels it.
    virtual std::shared_ptr<void> beginEngineWork(EngineWork kind, std::function<void()> stop) = 0;
    virtual const std::optional<ClockNote>& clockNote() const = 0;
    virtual RunAttention* attention() const = 0;
    virtual SimulatorClaims& claims() const = 0;

    // ---- The setup check
    virtual SetupChecker& checker() = 0;
    // Returns at once; a newer refresh cancels the one under way.
    virtual void refreshEnvironment() = 0;
    virtual void reviewSetup(const std::string& set) = 0;
    virtual std::optional<SetupReport> setupProblems(const std::vector<Cell>& cells) const = 0;
    virtual void storeSetupReport(SetupReport report) = 0;
    virtual void point(const std::string& slot, const SimulatorDevice& device,
                       const std::vector<SimulatorDevice>& among) = 0;
    virtual void ignore(const PreflightProblem& problem) = 0;
    virtual void stopIgnoring(const PreflightProblem& problem) = 0;

private:
    RunsEvents events_;
};

// The face of a store held only declared.
RunsStore& runsOf(ProjectStore& store);
const RunsStore& runsOf(const ProjectStore& store);

}  // namespace veltrix::ui
