#include "VeltrixPlatform/AppBundle.h"

#include "AppBundleSettings.h"
#include "VeltrixPlatform/UpdateFeedConfiguration.h"

namespace veltrix {

std::optional<std::string> AppBundle::text(std::string_view key) const {
    const auto found = info.find(key);
    if (found == info.end()) return std::nullopt;
    if (auto text = std::get_if<std::string>(&found->second)) return *text;
    return std::nullopt;
}

std::optional<bool> AppBundle::boolean(std::string_view key) const {
    const auto found = info.find(key);
    if (found == info.end()) return std::nullopt;
    if (auto value = std::get_if<bool>(&found->second)) return *value;
    return std::nullopt;
}

AppBundle AppBundle::built() {
    AppBundle bundle;
    const auto put = [&bundle](std::string_view key, std::string value) {
        if (!value.empty()) bundle.info.emplace(std::string(key), std::move(value));
    };
    if (*settings::bundleIdentifier) bundle.identifier = settings::bundleIdentifier;
    put("CFBundleShortVersionString", settings::shortVersion);
    put("CFBundleVersion", settings::bundleVersion);
    put("PlatformAPIBaseURL", settings::platformAPIBaseURL);
    put(feedURLKey, settings::updateFeedURL);
    put(publicKeyKey, settings::updatePublicKey);
    return bundle;
}

}  // namespace veltrix
