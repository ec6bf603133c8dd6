#pragma once
// What one run captures: frames, in which locales, on which devices, in which
// appearances, with which profile and package settings.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/Appearance.h"
#include "VeltrixKit/Project/Frame.h"
#include "VeltrixKit/Project/PackageSettings.h"

#include <optional>
#include <string>
#include <vector>

namespace veltrix {

struct CaptureSet {
    std::optional<std::string> profile = std::nullopt;
    std::optional<PackageSettings> package = std::nullopt;
    std::vector<std::string> locales{};
    std::vector<std::string> devices{};  // device slot keys
    std::vector<Appearance> appearances{Appearance::light};
    std::vector<Frame> frames{};  // a frame's place, from 1, is its position in cell ids

    // The package settings in force for one of this set's frames: the frame's
    // fields where it gives them, else the set's.
    PackageSettings packageSettings(const Frame& frame) const;

    // The frames' names, in order.
    std::vector<std::string> frameNames() const;

    bool operator==(const CaptureSet&) const = default;
};

void decode(const json::Value& value, CaptureSet& set);
// "appearances" is always written, so a set read without it writes "light".
json::Node encode(const CaptureSet& set);

}  // namespace veltrix
