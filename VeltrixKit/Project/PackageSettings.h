#pragma once
// Settings for the in-app package, handed to the app as environment
// variables. Absent and present-but-off are different values: they merge
// differently, though they give the same environment.

#include "VeltrixKit/Core/JsonFwd.h"

#include <map>
#include <optional>
#include <string>

namespace veltrix {

struct PackageSettings {
    std::optional<bool> captureMode = std::nullopt;
    std::optional<std::string> fixtures = std::nullopt;

    // LUMENO_CAPTURE always; LUMENO_CAPTURE_MODE and LUMENO_FIXTURES when asked for.
    std::map<std::string, std::string> environment() const;
    // True when the environment holds more than LUMENO_CAPTURE.
    bool usesFeatures() const;
    // These settings with every field that `other` gives replaced by its value.
    PackageSettings merged(const std::optional<PackageSettings>& other) const;

    bool operator==(const PackageSettings&) const = default;
};

void decode(const json::Value& value, PackageSettings& settings);
json::Node encode(const PackageSettings& settings);

}  // namespace veltrix
