#include "Commands/ValidateCommand.h"

#include "VeltrixKit/Core/Text.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Project/ProjectBundle.h"

#include <string>

namespace veltrix {

CommandInfo ValidateCommand::info() const {
    return {"validate", "Check a project and list what each set would capture.", ""};
}

void ValidateCommand::configure(CLI::App& app) { projectOption.addTo(app); }

void ValidateCommand::run(CommandIO& io) {
    ProjectBundle bundle = ProjectBundle::load(projectOption.project);
    // The sets map is ordered by name, which is the order the lines take.
    for (const auto& [name, set] : bundle.project.sets) {
        std::size_t count = bundle.project.cells(name, MatrixFilter{}).size();
        io.print(name + ": " + text::counted(count, "capture"));
    }
    io.print("OK");
}

std::unique_ptr<Command> makeValidateCommand() { return std::make_unique<ValidateCommand>(); }

}  // namespace veltrix
