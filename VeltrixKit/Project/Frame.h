#pragma once
// One screen of a capture set: the flow that reaches it and, if wanted, the
// capture state restored first.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/PackageSettings.h"

#include <optional>
#include <string>

namespace veltrix {

struct Frame {
    std::string name{};
    std::string flow{};
    std::optional<std::string> state = std::nullopt;
    // Overrides the set's settings field by field.
    std::optional<PackageSettings> package = std::nullopt;

    bool operator==(const Frame&) const = default;
};

void decode(const json::Value& value, Frame& frame);
json::Node encode(const Frame& frame);

}  // namespace veltrix
