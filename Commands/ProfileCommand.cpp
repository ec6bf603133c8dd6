#include "Commands/ProfileCommand.h"

#include "Commands/DeviceResolution.h"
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

CommandInfo ProfileApplyCommand::info() const { return {"apply", "Boot a simulator if needed and apply a profile.", ""}; }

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
    const SimulatorLock held = SimulatorLock::take(simulator);
    simctl.boot(simulator.udid);
    DeviceSetup{simctl}.apply(profile->second, simulator.udid);
    // Checked only here, after the profile is on the simulator, as the command has always done.
    if (appearance) {
        auto chosen = appearanceFromRawValue(*appearance);
        if (!chosen) throw ValidationError("--appearance must be light or dark");
        simctl.setAppearance(simulator.udid, *chosen);
    }
    io.log("Applied " + name + " to " + simulator.name + ".");
}

std::unique_ptr<Command> makeProfileCommand() { return std::make_unique<ProfileCommand>(); }

}  // namespace veltrix
