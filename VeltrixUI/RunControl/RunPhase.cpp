/*
 * Gives each kind of run error its fixed headline; a value outside the enumeration falls past the
 * switch and yields an empty view.
 */
#include "VeltrixUI/RunControl/RunPhase.h"

namespace veltrix::ui {

std::string_view title(RunProblem problem) {
    switch (problem) {
    case RunProblem::stoppedEarly: return "The run stopped early";
    case RunProblem::oneDevice: return "A device couldn't run";
    case RunProblem::didNotStart: return "The run didn't start";
    case RunProblem::unreadableResults: return "Couldn't read the last results";
    }
    return {};
}

}  // namespace veltrix::ui
