#pragma once
// What the in-app package reports about itself after a capture. The package
// writes the file into the app's data container; the engine reads and removes it.

#include "VeltrixKit/Core/JsonFwd.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

struct PackageReport {
    static constexpr std::string_view relativePath = "Library/Application Support/Lumeno/package.json";

    std::string version{};
    std::vector<std::string> features{};
    bool captureMode = false;
    std::optional<std::string> fixtureSet = std::nullopt;

    // Nothing when the file is missing, unreadable or malformed.
    static std::optional<PackageReport> read(const std::string& dataContainer);
    // Removes the report; errors (a missing file included) are ignored.
    static void clear(const std::string& dataContainer);

    bool operator==(const PackageReport&) const = default;
};

void decode(const json::Value& value, PackageReport& report);
json::Node encode(const PackageReport& report);

}  // namespace veltrix
