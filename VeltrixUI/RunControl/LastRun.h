#pragma once
// The last started run, as run control remembers it under "LastRun".

#include <filesystem>
#include <map>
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
    void store(UserDefaults& defaults) const;
    // After set renames were saved in `folder` (`renames`: current name to
    // saved name), a last run of a renamed set follows it to its new name.
    static void follow(const std::map<std::string, std::string>& renames, const std::filesystem::path& folder,
                       UserDefaults& defaults);
    bool operator==(const LastRun&) const = default;
};

}  // namespace veltrix::ui
