#pragma once
// The payload of a launch step: what the app gets on top of the run's own
// launch arguments and environment.

#include "VeltrixKit/Core/JsonFwd.h"

#include <map>
#include <string>
#include <vector>

namespace veltrix {

struct LaunchStep {
    std::vector<std::string> arguments{};
    std::map<std::string, std::string> environment{};

    bool operator==(const LaunchStep&) const = default;
};

void decode(const json::Value& value, LaunchStep& step);
// Empty lists are left out, so a bare launch is "{}".
json::Node encode(const LaunchStep& step);

}  // namespace veltrix
