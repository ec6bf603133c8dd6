#pragma once
// Conditions applied to a simulator before capture. Captures fingerprint a
// profile through its encoding, so keys and omissions must stay stable.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Project/ContentSize.h"
#include "VeltrixKit/Project/StatusBar.h"

#include <optional>
#include <string>

namespace veltrix {

struct Profile {
    std::optional<StatusBar> statusBar = std::nullopt;
    std::optional<ContentSize> contentSize = std::nullopt;
    // Kept as written: "status-bar", "9:41" or "2026-01-13T09:41"; read by the app clock.
    std::optional<std::string> appClock = std::nullopt;

    bool operator==(const Profile&) const = default;
};

void decode(const json::Value& value, Profile& profile);
json::Node encode(const Profile& profile);

}  // namespace veltrix
