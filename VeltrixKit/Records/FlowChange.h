#pragma once
// The step-by-step difference between the steps a capture kept and the
// flow's current steps.

#include "VeltrixKit/Project/FlowStep.h"

#include <vector>

namespace veltrix {

struct FlowChange {
    enum class Kind { same, removed, added };

    Kind kind = Kind::same;
    FlowStep step{};  // the new list's step, or for `removed` the old list's

    // Every step of `to` once and in order, from a shortest edit script; each
    // removed step stands just before the next kept or added one, removed
    // steps at the end come last.
    static std::vector<FlowChange> changes(const std::vector<FlowStep>& from, const std::vector<FlowStep>& to);

    bool operator==(const FlowChange&) const = default;
};

}  // namespace veltrix
