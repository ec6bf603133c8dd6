#pragma once
// What a suite of runs on the stand-in simulator shares: standard defaults of
// its own, a copy of the sample, and a claims register that lists nothing.

#include "VeltrixKit/Core/DefaultsStore.h"
#include "VeltrixUI/Support/SimulatorClaims.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"

#include <QTemporaryDir>

namespace veltrix::testing {

struct StandInWorld {
    // `edit` changes the copied project.json.
    explicit StandInWorld(const runtests::SampleCopy::Edit& edit = {}) : sample(edit) {
        ui::UserDefaults::setStandard(
            std::make_unique<ui::UserDefaults>(DefaultsStore("standin.test", config.path().toStdString())));
    }

    QTemporaryDir config;
    runtests::SampleCopy sample;
    ui::SimulatorClaims claims{ui::SimulatorClaims::Listing{}};
};

}  // namespace veltrix::testing
