/*
 * Turns the application bundle's entries into the reporter the process uses. make reads the
 * version, build number and service address, and picks a sending reporter only when the last two
 * are both usable; in other cases events holds a NoProductEvents, so callers need no null check.
 * baseURL judges the address with the help of isDevelopmentBuild, while isShippedSample stands
 * apart and compares folders on disk.
 */
#include "VeltrixPlatform/UsageSetup.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixPlatform/PlatformProductEvents.h"
#include "VeltrixPlatform/ProductEventPayload.h"
#include "VeltrixPlatform/SampleProject.h"

#include <sys/stat.h>

namespace veltrix {

const UsageSetup& UsageSetup::shared() {
    // Never destroyed: a send may still be in flight while the process ends.
    static const UsageSetup* const setup = new UsageSetup(make(resolvedAppBundle()));
    return *setup;
}

AppBundle UsageSetup::resolvedAppBundle() { return AppBundle::built(); }

UsageSetup UsageSetup::make(const AppBundle& bundle) {
    UsageSetup setup;
    // A bundle without an identifier counts as the release build, so baseURL then refuses http for
    // it.
    setup.defaultsSuite = bundle.identifier.value_or(std::string(releaseBundleIdentifier));
    const std::string version = bundle.text("CFBundleShortVersionString").value_or("");
    const std::optional<std::string> buildText = bundle.text("CFBundleVersion");
    const std::optional<int> build =
        buildNumber(buildText ? std::optional<std::string_view>(*buildText) : std::nullopt);
    const std::optional<std::string> baseText = bundle.text("PlatformAPIBaseURL");
    const std::optional<QUrl> base = baseText ? baseURL(*baseText, setup.defaultsSuite) : std::nullopt;
    if (build && base)
        setup.events =
            std::make_shared<PlatformProductEvents>(*base, version, *build, UsageSharing(setup.defaultsSuite));
    else
        setup.events = std::make_shared<NoProductEvents>();
    return setup;
}

bool UsageSetup::isDevelopmentBuild(std::string_view bundleIdentifier) {
    // Asks for at least one character after the dot: the release identifier plus "." fails, plus
    // ".dev" passes. The size test comes first because it also keeps the index below in range.
    return bundleIdentifier.size() > releaseBundleIdentifier.size() + 1 &&
           bundleIdentifier.starts_with(releaseBundleIdentifier) &&
           bundleIdentifier[releaseBundleIdentifier.size()] == '.';
}

std::optional<QUrl> UsageSetup::baseURL(std::string_view text, std::string_view bundleIdentifier) {
    if (text.empty() || text.find('\\') != std::string_view::npos) return std::nullopt;
    const QString written = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QUrl url(written, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    if (!url.path().isEmpty() && url.path() != QStringLiteral("/")) return std::nullopt;
    if (url.port() == -1) {
        if (written.endsWith(u':') || written.endsWith(QStringLiteral(":/"))) return std::nullopt;
    } else if (url.port() < 1 || url.port() > 65535) {
        return std::nullopt;
    }
    const QString scheme = url.scheme().toLower();
    const QString host = url.host().toLower();
    const bool local = host == QStringLiteral("localhost") || host == QStringLiteral("127.0.0.1");
    if (scheme != QStringLiteral("https") &&
        !(scheme == QStringLiteral("http") && local && isDevelopmentBuild(bundleIdentifier)))
        return std::nullopt;
    url.setScheme(scheme);
    return url;
}

bool UsageSetup::isShippedSample(const ProjectBundle& bundle) {
    // Comparing identifiers first spares the disk lookups for projects that capture another app.
    if (bundle.project.app.bundleID != sampleAppBundleIdentifier) return false;
    struct stat project {};
    struct stat sample {};
    // A folder that can't be examined counts as not the sample, so its events are reported.
    if (::stat(bundle.root.c_str(), &project) != 0 || ::stat(SampleProject::installed().c_str(), &sample) != 0)
        return false;
    return S_ISDIR(project.st_mode) && S_ISDIR(sample.st_mode) && project.st_dev == sample.st_dev &&
           project.st_ino == sample.st_ino;
}

}  // namespace veltrix
