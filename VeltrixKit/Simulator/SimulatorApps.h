#pragma once
// Which apps a simulator holds, read from its folders on disk, so the answer
// is the same whether the simulator is booted or not.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace veltrix {

struct InstalledApp {
    std::optional<std::string> version;  // CFBundleShortVersionString, unchanged
    std::optional<std::string> build;    // CFBundleVersion
    std::optional<std::string> name;     // CFBundleDisplayName, else CFBundleName

    // Nothing when the file is unreadable or not a dictionary of the keys.
    static std::optional<InstalledApp> fromPlist(const std::filesystem::path& file);
    bool operator==(const InstalledApp&) const = default;
};

struct SimulatorApps {
    std::filesystem::path devicesRoot;  // one folder per simulator, named by its udid

    // <home>/Library/Developer/CoreSimulator/Devices
    static SimulatorApps forUser();

    // Never fails; nothing means the disk shows no such app.
    std::optional<InstalledApp> installed(const std::string& bundleID, const std::string& udid,
                                          const std::optional<std::string>& runtimeRoot = std::nullopt) const;
    // User apps only, keyed by bundle identifier; empty when nothing can be read.
    std::map<std::string, InstalledApp> userApps(const std::string& udid) const;

private:
    std::optional<InstalledApp> systemApp(const std::string& bundleID, const std::string& runtimeRoot) const;
};

}  // namespace veltrix
