#include "VeltrixKit/Capture/CaptureRunner.h"
#include "VeltrixKit/Records/EnvironmentFacts.h"
#include "VeltrixKit/Records/FreshnessChecker.h"

#include <QDateTime>

namespace veltrix {

CaptureInputs CaptureRunner::inputs(const Cell& cell) const {
    // Only the state's facts: the installed app and the clock are the record's own fields.
    EnvironmentFacts facts;
    if (cell.frame.state) {
        try {
            if (auto state = EnvironmentFacts::StateFacts::at(bundle.stateFolder(*cell.frame.state)))
                facts.states.emplace(*cell.frame.state, *state);
        } catch (const std::exception&) {
            // A state the project lacks leaves its facts out; the capture itself reports it.
        }
    }
    return FreshnessChecker(bundle.project, std::move(facts), QDateTime::currentDateTimeUtc())
        .inputs(cell.setName, cell.frame);
}

}  // namespace veltrix
