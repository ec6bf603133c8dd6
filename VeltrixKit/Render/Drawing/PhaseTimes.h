#pragma once
// Where a picture's time goes: the render's steps time themselves into the
// times its caller hands the drawing thread, none by default. The clock is
// the process's CPU time, which counts the painter's helper threads too, so
// the figures are a picture's own only when one thread renders.

#include "VeltrixKit/Project/EnumRows.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>

namespace veltrix {

enum class RenderPhase { decode, masks, compose, caption, encode };
inline constexpr std::array<std::string_view, 5> renderPhaseNames{"decode", "masks", "compose", "caption", "encode"};

struct PhaseTimes {
    std::array<std::atomic<std::int64_t>, renderPhaseNames.size()> nanoseconds{};

    double seconds(RenderPhase phase) const {
        return static_cast<double>(nanoseconds[static_cast<std::size_t>(phase)].load()) / 1e9;
    }
};

// The calling thread times into `times` (none: it stops timing) until it is
// given others.
void timePhasesInto(PhaseTimes* times);

// Charges its scope to the phase; a phase timed inside another is taken out
// of the outer one's time.
class PhaseTimer {
public:
    explicit PhaseTimer(RenderPhase phase);
    ~PhaseTimer();
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    bool timing_ = false;
};

}  // namespace veltrix
