// The commands that put simulators to work from the window: runs of the
// routed set, Stop, recording a flow and opening a device slot's simulator.
// Each returns at once; runs go on in the store's run controllers and the
// simulator is opened off the main thread.

#include "VeltrixUI/ProjectStore/ProjectStore.h"
#include "VeltrixUI/ProjectWindow/ProjectWindowModel.h"

#include "VeltrixKit/Simulator/Simctl.h"
#include "VeltrixPlatform/SampleProject.h"
#include "VeltrixUI/Editors/FlowEditorModel.h"
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/Bidi.h"
#include "VeltrixUI/Support/PlainProblem.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/TypingInProgress.h"

namespace veltrix::ui {
namespace {

// Turns window commands into work for the store, after checks that let a command fall away quietly
// or answer with a reason. The run commands make sure the wanted set is routed, then pass that
// set's name and its cells to beginRun(). Recording is gated by recordRefusal(), which both
// recordBlocked() and startRecording() ask, so the reason given and the start follow one rule.
// Recording and opening a simulator both claim the device first, and a claim that answers with a
// holder means somebody else has it.
const std::string sampleMissing =
    "The sample's Today screen in English on iphone-6.9 is missing. Open the capture set to choose another screen.";
const std::string noTestCell =
    "No frame uses this flow, so there's no simulator to record on. Give a frame this flow first.";

}  // namespace

// ---- Runs

void ProjectWindowModel::captureSample() {
    // Checked before reveal(), so that a press during a run, a recording or an open sheet doesn't
    // move the window to another place.
    if (store_.sheet() || store_.isAnyRunActive() || store_.recorder()) return;
    const auto& project = store_.project();
    const auto cell = project ? SampleProject::firstCapture(*project) : std::nullopt;
    if (!cell) {
        setSaveError(sampleMissing);
        return;
    }
    reveal(cell->setName, cell->id());
    // canRun() is asked after reveal(), once the window stands on the sample's set. The run gets
    // this one cell, not the whole set.
    if (canRun()) store_.beginRun(cell->setName, {*cell});
}

// cells() gives the routed set's cells, so the set has to be revealed before they are read. An
// unknown set or an open sheet leaves the route alone.
void ProjectWindowModel::run(const std::string& set) {
    const auto& project = store_.project();
    if (!project || !project->sets.contains(set) || store_.sheet()) return;
    reveal(set);
    // The name is compared because reveal() may not have landed on the set; without that, another
    // set's cells would run under this one's name.
    if (canRun() && setName() == set) store_.beginRun(set, cells());
}

void ProjectWindowModel::runAll() {
    if (!canRun()) return;
    if (const auto set = setName()) store_.beginRun(*set, cells());
}

// Shared body of the three narrowed runs: `pick` is a RunController method that chooses among the
// routed cells. It needs the routed set's controller, so nothing starts where run() has none.
void ProjectWindowModel::runPicked(std::vector<Cell> (RunController::*pick)(const std::vector<Cell>&)) {
    if (!canRun()) return;
    const auto set = setName();
    RunController* controller = run();
    if (!set || !controller) return;
    store_.beginRun(*set, (controller->*pick)(cells()));
}

void ProjectWindowModel::runFailed() { runPicked(&RunController::failedCells); }
void ProjectWindowModel::runSignedOut() { runPicked(&RunController::signedOutCells); }
void ProjectWindowModel::runOutOfDate() { runPicked(&RunController::outOfDateCells); }

// Ends whichever is going on, a recording or the store's active run, and does nothing when there
// is neither.
void ProjectWindowModel::stop() {
    // A recording goes first: no run starts while one records.
    if (const auto& recorder = store_.recorder()) {
        recorder->stop();
        return;
    }
    if (RunController* active = store_.activeRun()) active->cancel();
}

// Clears only a Finished phase back to the default one; other phases stay as they are. The
// environment is refreshed either way.
void ProjectWindowModel::activated() {
    // A stopped run keeps saying so until the next one.
    if (RunController* controller = run(); controller && controller->phase().is<RunPhase::Finished>())
        controller->setPhase(RunPhase{});
    store_.refreshEnvironment();
}

// ---- Recording

std::optional<std::string> ProjectWindowModel::recordRefusal(const std::string& flow) {
    // Answers with the first reason that applies, and nullopt means recording may start. The order
    // therefore decides which message is read when several apply.
    if (store_.recorder()) return "A flow is being recorded";
    if (store_.isAnyRunActive()) return "A run is in progress";
    const auto cell = flowModel(flow).testCell();
    const auto& project = store_.project();
    // A flow without a test cell isn't refused yet: the flow's own problems are told first, and
    // the missing cell only after them.
    if (cell && project)
        if (const auto slot = project->devices.find(cell->deviceKey); slot != project->devices.end())
            if (const auto holder = store_.claims().holder(slot->second))
                return "Its simulator is in use: " + Bidi::isolated(*holder);
    // Recording puts a launch step first where the flow lacks one, so the
    // problem that step mends does not stand in its way.
    if (project) {
        // Works on a copy, so the added launch step never reaches the store from here. A flow
        // called A, B is checked as launch, A, B. flows[flow] makes an empty entry for an unknown
        // name, and empty() has to be tested before front().
        Project recorded = *project;
        auto& steps = recorded.flows[flow];
        if (steps.empty() || steps.front().kind() != FlowStep::Kind::launch)
            steps.insert(steps.begin(), FlowStep::launch());
        if (const auto problems = recorded.check(); !problems.empty()) return PlainProblem::text(problems.front());
    }
    if (!cell) return noTestCell;
    // The last setup check may know already that the app is missing there.
    if (const auto& report = store_.setupReport())
        for (const SetupCheck& check : report->problems())
            if (std::holds_alternative<SetupCheck::App>(check.kind) &&
                std::find(check.devices.begin(), check.devices.end(), cell->deviceKey) != check.devices.end())
                return RecorderModel::notInstalled(check.title());
    // No setup report, or one without an app problem on this cell's device, is no reason to
    // refuse.
    return std::nullopt;
}

std::optional<std::string> ProjectWindowModel::recordBlocked(const std::string& flow) { return recordRefusal(flow); }

void ProjectWindowModel::startRecording(const std::string& flow) {
    // Typing still in a field is taken in first, so that the refusal check and the recorder see
    // it.
    TypingInProgress::commit();
    if (recordRefusal(flow)) return;
    const auto cell = flowModel(flow).testCell();
    const auto bundle = store_.bundle();
    if (!cell || !bundle) return;
    const auto slot = bundle->project.devices.find(cell->deviceKey);
    if (slot == bundle->project.devices.end()) return;
    // Copied out before addLaunch() touches the project, since the claim and its release both need
    // the same device later.
    const DeviceSlot device = slot->second;
    addLaunch(flow);
    // A value here is the present holder, so no recorder is made. From this point the claim is
    // ours, and releaseClaim has to give it back.
    if (store_.claims().claim({device}, flow + " is being recorded")) return;
    store_.flowNotes(flow).setLinkOffer(std::nullopt);
    // Read again because the bundle taken above is from before addLaunch(); the recorder must
    // start from the steps as they now stand.
    const auto current = store_.bundle();
    std::shared_ptr<FlowRecorder> engine = makeFlowRecorder ? makeFlowRecorder(*current, *cell) : nullptr;
    auto recorder = std::make_shared<RecorderModel>(store_, flow, *cell, *current, std::move(engine), recordingFrames);
    // Both hooks are set and the store holds the recorder before start(), so a recording that ends
    // at once still finds them in place.
    recorder->releaseClaim = claimRelease(device);
    recorder->onFinish = finishCallback();
    store_.setRecorder(recorder);
    recorder->start();
}

void ProjectWindowModel::record(const std::string& flow, const QUuid& fromStep) {
    const auto steps = flowModel(flow).flow(fromStep);
    if (!steps) return;
    const auto& project = store_.project();
    // Points into the store's project, so it is read only before edit() runs, which may replace
    // what it points at.
    const std::vector<FlowStep>* current = nullptr;
    if (project)
        if (const auto found = project->flows.find(flow); found != project->flows.end()) current = &found->second;
    // Edits only when the steps differ, so recording from the place where the flow already ends
    // adds no empty step to Undo.
    if (!current || *current != *steps) store_.edit("Record from Here", [&] { replaceFlowSteps(flow, *steps); });
    // A recorder already on this flow is told of the new steps and goes on. With another flow's
    // recorder, startRecording() is called and refuses.
    if (const auto& recorder = store_.recorder(); recorder && recorder->flowName() == flow)
        recorder->stepsChanged();
    else
        startRecording(flow);
}

// ---- Simulators

void ProjectWindowModel::openSimulator(const std::string& deviceKey, const std::optional<std::string>& udid) {
    const auto& project = store_.project();
    if (!project) return;
    const auto found = project->devices.find(deviceKey);
    if (found == project->devices.end()) return;
    // A given udid stands in for the slot's configured simulator, while the message below still
    // names the slot's own simulator or, failing that, its key.
    const DeviceSlot opened = udid ? DeviceSlot{.udid = *udid} : found->second;
    if (const auto holder = store_.claims().claim({opened}, "Open Simulator is starting it")) {
        setSimulatorError(Bidi::isolated(found->second.simulator.value_or(deviceKey)) +
                          " is in use: " + Bidi::isolated(*holder) + ".");
        return;
    }
    // The task gets its own Simctl, made from the setup checker's, so it doesn't share that object
    // with the main thread.
    startSimulatorTask(opened, udid, deviceKey, project->app.bundleID,
                       std::make_shared<Simctl>(store_.setupChecker.simctl));
}

}  // namespace veltrix::ui
