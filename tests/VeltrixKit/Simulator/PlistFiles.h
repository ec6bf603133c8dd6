#pragma once
// Writes small XML property lists for folder fixtures.

#include <filesystem>
#include <fstream>
#include <string>

namespace veltrix::fixtures {

// `body` is the inside of the top-level <dict>.
inline void writePlist(const std::filesystem::path& file, const std::string& body) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << body
                        << "</dict></plist>\n";
}

inline std::string key(const std::string& name, const std::string& text) {
    return "<key>" + name + "</key><string>" + text + "</string>";
}

// A user app container in the simulator's folder layout.
inline std::filesystem::path addUserApp(const std::filesystem::path& devicesRoot, const std::string& udid,
                                        const std::string& container, const std::string& bundleID,
                                        const std::string& infoBody, const std::string& appName = "App") {
    auto folder = devicesRoot / udid / "data/Containers/Bundle/Application" / container;
    writePlist(folder / ".com.apple.mobile_container_manager.metadata.plist", key("MCMMetadataIdentifier", bundleID));
    auto app = folder / (appName + ".app");
    std::filesystem::create_directories(app);
    if (!infoBody.empty()) writePlist(app / "Info.plist", infoBody);
    return app;
}

}  // namespace veltrix::fixtures
