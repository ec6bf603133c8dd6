#pragma once
// What comes before a set's run, whichever front end starts it: a save
// killed part-way put right, so the run reads the captures and project file
// that save left, and the setup check of the run's cells. The set's claim
// falls between the two on the command line, so a second run of the set is
// refused before the check's wait, and after both in the window, where the
// run takes it, so the set is not held while its checklist is open.

#include "VeltrixKit/Core/Cancellation.h"
#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixKit/Records/InterruptedSave.h"
#include "VeltrixKit/Simulator/SetupChecker.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace veltrix::RunPreparation {

// Nothing when no save was interrupted; else what putting it right did,
// after which the project is read again.
std::optional<InterruptedSave::Repair> repairInterruptedSave(const std::filesystem::path& projectFolder);

struct CheckedSetup {
    SetupReport whole;   // the project's
    SetupReport scoped;  // what stands in the way of the run's cells
};
CheckedSetup checkSetup(const SetupChecker& checker, const Project& project, const std::vector<Cell>& cells,
                        const Cancellation& cancellation = {});

}  // namespace veltrix::RunPreparation
