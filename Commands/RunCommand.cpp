#include "Commands/RunCommand.h"

#include "Commands/ClosingPreflight.h"
#include "Commands/CommandGate.h"
#include "Commands/DeviceResolution.h"
#include "Commands/TerminalText.h"
#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Capture/RunPreparation.h"
#include "VeltrixKit/Capture/RunSummary.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Records/ClockNote.h"
#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixKit/Simulator/SetupChecker.h"

#include "Commands/SignalCancellation.h"
#include "VeltrixKit/Capture/SetClaim.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <algorithm>
#include <mutex>

namespace veltrix {

CommandInfo RunCommand::info() const {
    return {"run", "Capture a set: every frame × locale × device × appearance.",
            "Exits 0 when every capture was captured, 1 otherwise, and 130 when Ctrl-C (SIGINT) stopped the run "
            "(143 for SIGTERM), as the shell reports a command a signal ended; a second Ctrl-C ends it at once."};
}

void RunCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("-s,--set", set, "The set to run. Optional when the project has only one.");
    // One value per occurrence, so a value never swallows the next argument.
    app.add_option("--frame", frames, "Only this frame. Repeatable.")->allow_extra_args(false);
    app.add_option("--locale", locales, "Only this locale. Repeatable.")->allow_extra_args(false);
    app.add_option("--device", devices, "Only this device slot. Repeatable.")->allow_extra_args(false);
    app.add_option("--appearance", appearances, "Only this appearance (light or dark). Repeatable.")
        ->allow_extra_args(false);
    app.add_flag("--retry-clock", retryClock,
                 "Set the app's clock again even though the app signed out under it before.");
}

std::string RunCommand::capturingLine(std::size_t count, const std::string& set, const std::string& outputRoot) {
    return "Capturing " + text::counted(count, "screen") + " of set " + set + " into " + outputRoot;
}

void RunCommand::preflight(const ProjectBundle& bundle, const std::vector<Cell>& cells, CommandIO& io) {
    const SetupChecker checker(Simctl(commandRunner()), SimulatorApps::forUser());
    const SetupReport report = RunPreparation::checkSetup(checker, bundle.project, cells).scoped;
    for (const SetupCheck& problem : report.problems()) io.log("\u2717 " + terminalDescription(problem));
    if (report.isReady()) return;
    std::vector<std::string> keys;
    for (const Cell& cell : cells)
        if (std::find(keys.begin(), keys.end(), cell.deviceKey) == keys.end()) keys.push_back(cell.deviceKey);
    if (report.runnableDevices(keys).empty()) throw CLIError("Nothing can run until that's fixed.");
}

namespace {

ProjectBundle repairedProject(const std::string& project, CommandIO& io) {
    ProjectBundle loaded = ProjectBundle::load(project);
    // A save killed part-way is put right before the run reads its captures;
    // undoing it may bring back the project file it replaced.
    const std::optional<InterruptedSave::Repair> repair = RunPreparation::repairInterruptedSave(loaded.root);
    if (!repair) return loaded;
    if (const std::optional<std::string> said = repair->sentence()) io.log(*said);
    return ProjectBundle::load(project);
}

MatrixFilter matrixFilter(const RunCommand& command) {
    MatrixFilter filter;
    for (const std::string& text : command.appearances) {
        const auto appearance = appearanceFromRawValue(text);
        if (!appearance) throw ValidationError("--appearance must be light or dark");
        filter.appearances.insert(*appearance);
    }
    filter.frames.insert(command.frames.begin(), command.frames.end());
    filter.locales.insert(command.locales.begin(), command.locales.end());
    filter.devices.insert(command.devices.begin(), command.devices.end());
    return filter;
}

// "3 captured, 0 unsettled, 1 failed, 1 signed out. Manifest: …"
std::string outcomeLine(const RunSummary& summary) {
    std::string line = std::to_string(summary.captured()) + " captured, " + std::to_string(summary.unsettled()) +
                       " unsettled, " + std::to_string(summary.failed()) + " failed";
    if (summary.signedOut() > 0) line += ", " + std::to_string(summary.signedOut()) + " signed out";
    if (summary.kept > 0) line += ", " + std::to_string(summary.kept) + " left as they were";
    return line + ". Manifest: " + summary.manifest.string();
}

// Whether the set's profile sets the app's clock, which a clock guard can refuse.
bool setsAppClock(const Project& project, const std::string& setName) {
    const auto& profiles = project.profiles;
    const auto& profileName = project.sets.at(setName).profile;
    const auto profile = profileName ? profiles.find(*profileName) : profiles.end();
    return profile != profiles.end() && profile->second.appClock;
}

}  // namespace

void RunCommand::run(CommandIO& io) {
    // Ctrl-C and SIGTERM cancel the run, so it still shuts down, removes its
    // work folder and frees the set; after its summary they end the process.
    std::optional<SignalCancellation> interrupts(std::in_place);
    const ProjectBundle bundle = repairedProject(projectOption.project, io);
    const std::string setName = veltrix::setName(set, bundle.project);
    const MatrixFilter filter = matrixFilter(*this);

    const std::vector<Cell> cells = bundle.project.cells(setName, filter);
    const std::filesystem::path outputRoot = bundle.outputRoot();
    // Taken before the setup check, so a second run of the set says so at once.
    SetClaim claim = SetClaim::take(setName, outputRoot);
    io.log(capturingLine(cells.size(), setName, outputRoot.string()));
    preflight(bundle, cells, io);

    CaptureRunner runner(bundle, Simctl(commandRunner()), nullptr,
                         [&io](const std::string& line) { io.log(terminalText(line)); });
    runner.retryClock = retryClock;
    // What a cancelled run made, which it does not return.
    std::mutex finishedMutex;
    RunSummary finished;
    runner.onEvent = [&](const RunEvent& event) {
        if (const auto* cell = event.as<RunEvent::CellFinished>()) {
            const std::lock_guard lock(finishedMutex);
            finished.records.push_back(*cell->record);
        }
    };
    RunSummary summary;
    try {
        summary = runner.run(std::move(claim), filter, interrupts->cancellation());
    } catch (const Cancelled&) {
        throw interrupts->stopped(stoppedLine(finished, cells.size()));
    }

    if (summary.captured() + summary.unsettled() > 0)
        CommandGate::report(ProductEvent::ownAppCaptureCompleted, bundle, CommandEnvironment::current());

    io.log("");
    io.log(cells.empty() ? "No captures match these filters." : outcomeLine(summary));
    for (const std::string& hint : summary.terminalHints()) io.log(hint);
    if (interrupts->signalled()) {
        throw interrupts->stopped(
            "every capture of the run had begun, and these are what it made; the preflight of "
            "its captures was not run (`veltrix preflight` runs it).");
    }
    // Nothing is written from here on: a signal ends the process as it would any.
    interrupts.reset();

    // The preflight of this run's own captures; it never changes the status.
    printClosingPreflight(bundle, setName, summary.records, io, &summary.setRecords);

    if (!retryClock && ClockNote::load(ClockNote::file(outputRoot)) && setsAppClock(bundle.project, setName))
        io.log("App clock off. Relax the app's clock guard (" + std::string(ClockNote::recipe) +
               "), then run with --retry-clock.");

    if (!summary.succeeded()) throw CheckFailed();
}

std::string RunCommand::stoppedLine(const RunSummary& finished, std::size_t cells) {
    const std::size_t made = finished.records.size();
    std::string line = std::to_string(finished.captured()) + " captured, " + std::to_string(finished.unsettled()) +
                       " unsettled, " + std::to_string(finished.failed()) + " failed before it stopped";
    if (finished.signedOut() > 0) line += ", " + std::to_string(finished.signedOut()) + " signed out";
    if (made < cells) {
        line += "; " + std::to_string(cells - made) + " of " + std::to_string(cells) +
                " not captured, their earlier captures left as they were";
    }
    return line + ".";
}

std::unique_ptr<Command> makeRunCommand() { return std::make_unique<RunCommand>(); }

}  // namespace veltrix
