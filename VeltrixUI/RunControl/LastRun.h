#pragma once
// The last started run, as run control remembers it under "LastRun".

#include <optional>
#include <string>

namespace veltrix::ui {

class UserDefaults;

struct LastRun {
    std::string folder;  // the project folder's path
    std::string set;

    static constexpr const char* key = "LastRun";
    // Nothing when the entry, or its "folder" or "set" text, is missing.
    static std::optional<LastRun> from(const UserDefaults& defaults);
    bool operator==(const LastRun&) const = default;
};

}  // namespace veltrix::ui
