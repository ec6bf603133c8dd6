#include "Commands/ProfileCommand.h"

#include "Commands/DeviceResolution.h"
#include "Commands/SignalCancellation.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Simulator/DeviceSetup.h"
#include "VeltrixKit/Simulator/SimulatorLock.h"

namespace veltrix {

CommandInfo ProfileCommand::info() const { return {"profile", "Apply device profiles by hand.", ""}; }

std::vector<std::unique_ptr<Command>> ProfileCommand::subcommands() {
    std::vector<std::unique_ptr<Command>> out;
    out.push_back(std::make_unique<ProfileApplyCommand>());
    return out;
}

CommandInfo ProfileApplyCommand::info() const {
    return {"apply", "Boot a simulator if needed and apply a profile.", ""};
}

void ProfileApplyCommand::configure(CLI::App& app) {
    projectOption.addTo(app);
    app.add_option("name", name)->required();
    app.add_option("--device", device, "Device slot key, simulator name or udid.")->required();
    app.add_option("--appearance", appearance, "Also set the appearance (light or dark).");
}

void ProfileApplyCommand::run(CommandIO& io) {
    ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    auto profile = bundle.project.profiles.find(name);
    if (profile == bundle.project.profiles.end()) throw VeltrixError::unknownName("profile", name);
    Simctl simctl(commandRunner());
    SimulatorDevice simulator = resolveDevice(device, &bundle, simctl);
    // Ctrl-C and SIGTERM end the simulator tool between its steps; what it did stays done.
    const SignalCancellation interrupts;
    const Cancellation cancellation = interrupts.cancellation();
    const SimulatorLock held = SimulatorLock::take(simulator);
    try {
        simctl.boot(simulator.udid, cancellation);
        DeviceSetup{simctl}.apply(profile->second, simulator.udid, cancellation);
        // Checked only here, after the profile is on the simulator, as the command has always done.
        if (appearance) {
            auto chosen = appearanceFromRawValue(*appearance);
            if (!chosen) throw ValidationError("--appearance must be light or dark");
            simctl.setAppearance(simulator.udid, *chosen, cancellation);
        }
    } catch (const Cancelled&) {
        throw interrupts.stopped(name + " was not applied to " + simulator.name +
                                 " in full; the steps it had taken stay done.");
    }
    io.log("Applied " + name + " to " + simulator.name + ".");
    if (interrupts.signalled())
        throw interrupts.stopped("its last step had begun, so " + name + " was applied in full.");
}

std::unique_ptr<Command> makeProfileCommand() { return std::make_unique<ProfileCommand>(); }

}  // namespace veltrix
