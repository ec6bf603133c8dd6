#include "VeltrixKit/Render/Drawing/PhaseTimes.h"

#include <ctime>
#include <vector>

namespace veltrix {

// Checked here, once, rather than in every file that reads the header.
static_assert(rowsCoverByPosition<RenderPhase>(renderPhaseNames), "every phase has its name");

namespace {

struct ThreadClock {
    PhaseTimes* times = nullptr;
    std::vector<RenderPhase> open;  // the innermost last
    std::int64_t since = 0;         // when the innermost was last charged
};

thread_local ThreadClock clock;

std::int64_t now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The time since the last change goes to the innermost open phase.
void charge() {
    const std::int64_t t = now();
    if (!clock.open.empty()) clock.times->nanoseconds[static_cast<std::size_t>(clock.open.back())] += t - clock.since;
    clock.since = t;
}

}  // namespace

void timePhasesInto(PhaseTimes* times) {
    clock.times = times;
    clock.open.clear();
}

PhaseTimer::PhaseTimer(RenderPhase phase) : timing_(clock.times != nullptr) {
    if (!timing_) return;
    charge();
    clock.open.push_back(phase);
}

PhaseTimer::~PhaseTimer() {
    if (!timing_ || !clock.times || clock.open.empty()) return;
    charge();
    clock.open.pop_back();
}

}  // namespace veltrix
