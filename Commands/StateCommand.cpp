#include "Commands/StateCommand.h"

#include "Commands/DeviceResolution.h"
#include "Commands/SignalCancellation.h"
#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/CaptureState.h"
#include "VeltrixKit/Simulator/SimulatorLock.h"

#include <unistd.h>

#include <iostream>

namespace veltrix {

namespace {

const std::string warningSign = "\u26A0\uFE0F ";

void addDevice(CLI::App& app, std::string& device) {
    app.add_option("--device", device, "Device slot key, simulator name or udid.")->required();
}

}  // namespace

ConfirmationInput ConfirmationInput::standardInput() {
    return {[] { return ::isatty(STDIN_FILENO) == 1; },
            []() -> std::optional<std::string> {
                std::string line;
                if (!std::getline(std::cin, line)) return std::nullopt;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return line;
            }};
}

CommandInfo StateCommand::info() const {
    return {"state", "Save or restore an app's on-device data (a capture state).", ""};
}

std::vector<std::unique_ptr<Command>> StateCommand::subcommands() {
    std::vector<std::unique_ptr<Command>> out;
    out.push_back(std::make_unique<StateSaveCommand>(input));
    out.push_back(std::make_unique<StateRestoreCommand>());
    return out;
}

CommandInfo StateSaveCommand::info() const { return {"save", "Snapshot the app's containers into a named state.", ""}; }

void StateSaveCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("name", name, "State name, as listed under `states` in project.json.")->required();
    addDevice(app, device);
    app.add_flag("--confirm-demo-data", confirmDemoData,
                 "Confirm the app holds only demo data. Needed when not running in a terminal.");
}

void StateSaveCommand::run(CommandIO& io) {
    ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    auto folder = bundle.stateFolder(name);
    Simctl simctl(commandRunner());
    SimulatorDevice simulator = resolveDevice(device, &bundle, simctl);
    io.log(warningSign + CaptureStateStore::realDataWarning);
    bool confirmed = confirmDemoData;
    if (!confirmed) {
        if (!input.isTerminal())
            throw CLIError("Not a terminal: pass --confirm-demo-data once you're sure the app holds only demo data.");
        io.log("Type \"demo\" to confirm " + bundle.project.app.bundleID + " on " + simulator.name +
               " holds only demo data:");
        auto answer = input.readLine();
        confirmed = answer && text::trimmedOfBlanks(*answer) == "demo";
    }
    // After the question, which a signal must still be able to end. Ctrl-C and
    // SIGTERM stop the copying child and remove the staged copy.
    const SignalCancellation interrupts;
    CaptureStateStore store(simctl);
    const SimulatorLock held = SimulatorLock::take(simulator);
    CaptureStateMetadata metadata;
    try {
        metadata = store.save(bundle.project.app.bundleID, simulator, folder, confirmed, interrupts.cancellation());
    } catch (const Cancelled&) {
        throw interrupts.stopped("nothing was saved, and the state " + name + " is as it was.");
    }
    auto groups = metadata.groups.size();
    io.log("Saved " + name + " to " + folder.string() + " (" + metadata.runtime + ", app " +
           metadata.appVersion.value_or("?") + ", " + text::counted(groups, "app group") + ").");
    io.log("The Keychain is not part of a state: sign-in sessions stay on the simulator.");
    if (interrupts.signalled()) throw interrupts.stopped("the state was being put in place, so it was saved whole.");
}

CommandInfo StateRestoreCommand::info() const {
    return {"restore", "Restore a named state into the app's containers.", ""};
}

void StateRestoreCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("name", name)->required();
    addDevice(app, device);
}

void StateRestoreCommand::run(CommandIO& io) {
    ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    Simctl simctl(commandRunner());
    SimulatorDevice simulator = resolveDevice(device, &bundle, simctl);
    auto folder = bundle.stateFolder(name);
    // Ctrl-C and SIGTERM stop the copying child and remove the copy, leaving the app's data as it was.
    const SignalCancellation interrupts;
    CaptureStateStore store(simctl);
    const SimulatorLock held = SimulatorLock::take(simulator);
    std::vector<std::string> warnings;
    try {
        warnings = store.restore(bundle.project.app.bundleID, simulator, folder, QDateTime::currentDateTimeUtc(),
                                 interrupts.cancellation());
    } catch (const Cancelled&) {
        throw interrupts.stopped("nothing was restored, and the app's data on " + simulator.name + " is as it was.");
    }
    for (const auto& warning : warnings) io.log(warningSign + warning);
    io.log("Restored " + name + " onto " + simulator.name + ".");
    if (interrupts.signalled()) throw interrupts.stopped("the state was being put in place, so it was restored whole.");
}

std::unique_ptr<Command> makeStateCommand() { return std::make_unique<StateCommand>(); }

}  // namespace veltrix
