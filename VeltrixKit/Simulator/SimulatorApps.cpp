#include "VeltrixKit/Simulator/SimulatorApps.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixKit/Simulator/Plist.h"

#include <system_error>
#include <vector>

namespace veltrix {

namespace fs = std::filesystem;

namespace {

// Entries as the file system lists them; not sorted, hidden ones included.
std::optional<std::vector<fs::path>> listing(const fs::path& folder) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return std::nullopt;
    std::vector<fs::path> out;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return std::nullopt;
        out.push_back(it->path());
    }
    return out;
}

std::optional<fs::path> firstAppIn(const fs::path& container) {
    auto entries = listing(container);
    if (!entries) return std::nullopt;
    for (const auto& entry : *entries)
        if (entry.extension() == ".app" && entry.stem() != "") return entry;
    return std::nullopt;
}

std::optional<std::string> containerIdentifier(const fs::path& container) {
    auto plist = Plist::read(container / ".com.apple.mobile_container_manager.metadata.plist");
    if (!plist || !plist->isDictionary()) return std::nullopt;
    return Plist::text(Plist::item(plist->root(), "MCMMetadataIdentifier"));
}

}  // namespace

std::optional<InstalledApp> InstalledApp::fromPlist(const fs::path& file) {
    auto plist = Plist::read(file);
    if (!plist || !plist->isDictionary()) return std::nullopt;
    InstalledApp app;
    app.version = Plist::text(Plist::item(plist->root(), "CFBundleShortVersionString"));
    app.build = Plist::text(Plist::item(plist->root(), "CFBundleVersion"));
    app.name = Plist::text(Plist::item(plist->root(), "CFBundleDisplayName"));
    if (!app.name) app.name = Plist::text(Plist::item(plist->root(), "CFBundleName"));
    return app;
}

SimulatorApps SimulatorApps::forUser() {
    return SimulatorApps{homeFolder() / "Library/Developer/CoreSimulator/Devices"};
}

std::optional<InstalledApp> SimulatorApps::installed(const std::string& bundleID, const std::string& udid,
                                                     const std::optional<std::string>& runtimeRoot) const {
    if (runtimeRoot)
        if (auto app = systemApp(bundleID, *runtimeRoot)) return app;
    auto containers = listing(devicesRoot / udid / "data/Containers/Bundle/Application");
    if (!containers) return std::nullopt;
    for (const auto& container : *containers) {
        if (containerIdentifier(container) != bundleID) continue;
        auto app = firstAppIn(container);
        if (!app) return std::nullopt;
        return InstalledApp::fromPlist(*app / "Info.plist").value_or(InstalledApp{});
    }
    return std::nullopt;
}

std::map<std::string, InstalledApp> SimulatorApps::userApps(const std::string& udid) const {
    std::map<std::string, InstalledApp> out;
    auto containers = listing(devicesRoot / udid / "data/Containers/Bundle/Application");
    if (!containers) return out;
    for (const auto& container : *containers) {
        auto identifier = containerIdentifier(container);
        if (!identifier) continue;
        auto app = firstAppIn(container);
        if (!app) continue;
        out[*identifier] = InstalledApp::fromPlist(*app / "Info.plist").value_or(InstalledApp{});
    }
    return out;
}

std::optional<InstalledApp> SimulatorApps::systemApp(const std::string& bundleID,
                                                     const std::string& runtimeRoot) const {
    if (!bundleID.starts_with("com.apple.")) return std::nullopt;
    auto entries = listing(fs::path(runtimeRoot) / "Applications");
    if (!entries) return std::nullopt;
    for (const auto& entry : *entries) {
        if (entry.extension() != ".app") continue;
        auto plist = Plist::read(entry / "Info.plist");
        if (!plist || !plist->isDictionary()) continue;
        if (Plist::text(Plist::item(plist->root(), "CFBundleIdentifier")) == bundleID)
            return InstalledApp::fromPlist(entry / "Info.plist");
    }
    return std::nullopt;
}

}  // namespace veltrix
