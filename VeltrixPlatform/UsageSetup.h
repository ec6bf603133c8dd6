#pragma once
// The process's usage reporter and the defaults domain of the consent, made
// once from the application bundle. A build without a valid service address
// or build number never sends, whatever the consent.

#include "VeltrixPlatform/AppBundle.h"
#include "VeltrixPlatform/ProductEvents.h"

#include <QUrl>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace veltrix {

struct ProjectBundle;

// The app the shipped sample project captures.
inline constexpr std::string_view sampleAppBundleIdentifier = "com.veltrix.mossgate";

struct UsageSetup {
    std::shared_ptr<ProductEventReporting> events;
    std::string defaultsSuite;

    // Made on first use, from any thread, and kept until the process ends.
    static const UsageSetup& shared();
    static AppBundle resolvedAppBundle();
    static UsageSetup make(const AppBundle& bundle);

    // The project is the installed copy of the shipped sample: the same folder
    // on disk (by device and inode, so other paths to it count) capturing the
    // sample app.
    static bool isShippedSample(const ProjectBundle& bundle);

    // "PlatformAPIBaseURL" as an origin: https, or http to localhost in a
    // development build only; no credentials, path, query or fragment.
    static std::optional<QUrl> baseURL(std::string_view text, std::string_view bundleIdentifier);
    // The release identifier, ".", and more.
    static bool isDevelopmentBuild(std::string_view bundleIdentifier);
};

}  // namespace veltrix
