#include "Commands/CheckCommand.h"

#include "Commands/DeviceResolution.h"
#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/SetupChecker.h"

namespace veltrix {

CommandInfo CheckCommand::info() const {
    return {"check", "Check this Mac has what a project's runs need: Xcode, runtimes, simulators, the app, AXe.",
            "Exits 1 if anything is missing."};
}

void CheckCommand::configure(CLI::App& app) { projectOption.addTo(app); }

void CheckCommand::run(CommandIO& io) {
    ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    SetupChecker checker(Simctl(commandRunner()), SimulatorApps::forUser());
    SetupReport report = checker.check(bundle.project);
    for (const auto& check : report.checks) {
        const char* symbol = check.result == SetupCheck::Result::passed   ? "✓"
                             : check.result == SetupCheck::Result::failed ? "✗"
                                                                          : "–";
        io.print(std::string(symbol) + " " + terminalDescription(check));
    }
    if (!report.isReady()) throw CheckFailed();
}

std::unique_ptr<Command> makeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace veltrix
