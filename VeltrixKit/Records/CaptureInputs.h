#pragma once
// What a capture was made from, kept in its record so a later look at the
// project can tell whether the capture is out of date.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/FlowStep.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct CaptureInputs {
    std::string flow{};  // fingerprint of the flow's steps
    std::optional<std::string> profile = std::nullopt;
    std::optional<std::string> state = std::nullopt;  // fingerprint of state.json
    std::optional<std::string> package = std::nullopt;
    std::optional<bool> clock = std::nullopt;
    std::optional<std::vector<FlowStep>> steps = std::nullopt;

    bool operator==(const CaptureInputs&) const = default;
};

// "flow" is required; every other key may be missing.
void decode(const json::Value& value, CaptureInputs& inputs);
json::Node encode(const CaptureInputs& inputs);

}  // namespace veltrix
