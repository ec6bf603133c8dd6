#include "VeltrixKit/Capture/RunPreparation.h"

namespace veltrix::RunPreparation {

std::optional<InterruptedSave::Repair> repairInterruptedSave(const std::filesystem::path& projectFolder) {
    if (!std::filesystem::exists(InterruptedSave::logFile(projectFolder))) return std::nullopt;
    return InterruptedSave::repair(projectFolder);
}

CheckedSetup checkSetup(const SetupChecker& checker, const Project& project, const std::vector<Cell>& cells,
                        const Cancellation& cancellation) {
    CheckedSetup checked;
    checked.whole = checker.check(project, cancellation);
    checked.scoped = checked.whole.scoped(cells, project);
    return checked;
}

}  // namespace veltrix::RunPreparation
