#pragma once
// The update configuration of a build: its release numbers, its channel and
// its feed, checked before the update framework is handed them. Pure values;
// nothing here downloads or runs anything.

#include "VeltrixPlatform/AppBundle.h"

#include <QUrl>

#include <exception>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veltrix {

// The update framework's own information keys.
inline constexpr std::string_view feedURLKey = "SUFeedURL";
inline constexpr std::string_view publicKeyKey = "SUPublicEDKey";

class UpdateConfigurationError : public std::exception {
public:
    enum class Kind {
        invalidFeedURL,
        invalidChannel,
        invalidMarketingVersion,
        invalidBuildNumber,
        missingFeedURL,
        missingPublicKey,
        invalidPublicKey,
    };

    UpdateConfigurationError(Kind kind, std::string payload = {});

    Kind kind() const { return kind_; }
    // The offending text, for the kinds that carry one.
    const std::string& payload() const { return payload_; }
    // The user sentence; it never includes the payload.
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const UpdateConfigurationError& other) const {
        return kind_ == other.kind_ && payload_ == other.payload_;
    }

private:
    Kind kind_;
    std::string payload_;
    std::string description_;
};

struct AppReleaseMetadata {
    std::string marketingVersion;
    std::string buildNumber;

    // Throws invalidMarketingVersion, then invalidBuildNumber.
    AppReleaseMetadata(std::string marketingVersion, std::string buildNumber);
    // "CFBundleShortVersionString" and "CFBundleVersion"; nothing when either is
    // missing, not text or not valid.
    static std::optional<AppReleaseMetadata> from(const AppBundle& bundle);

    // Three dot-separated runs of digits, the whole text.
    static bool isSemanticVersion(std::string_view text);
    // A positive decimal without leading zeros, any length.
    static bool isBuildNumber(std::string_view text);

    bool operator==(const AppReleaseMetadata&) const = default;
};

enum class UpdateChannel { stable, beta };

std::string_view rawValue(UpdateChannel channel);
std::optional<UpdateChannel> updateChannel(std::string_view raw);
// The channel names the update framework is given: none for stable.
std::set<std::string> updaterAllowedChannels(UpdateChannel channel);

struct UpdateFeedConfiguration {
    QUrl feedURL;
    std::string publicKey;  // the trimmed Base64 text
    UpdateChannel channel = UpdateChannel::stable;

    // Throws the first problem: feed URL, then public key, then channel.
    UpdateFeedConfiguration(const std::optional<std::string>& feedURL, const std::optional<std::string>& publicKey,
                            const std::optional<std::string>& channel, bool allowInsecureLocalhost);
    // The framework's two keys, "AppUpdateChannel" and
    // "AppUpdateAllowInsecureLocalhost"; nothing when they do not pass.
    static std::optional<UpdateFeedConfiguration> from(const AppBundle& bundle);

    bool operator==(const UpdateFeedConfiguration&) const = default;
};

namespace UpdatePreflight {
// Every problem, in check order; empty when the configuration is valid.
std::vector<UpdateConfigurationError> validate(const std::optional<std::string>& marketingVersion,
                                               const std::optional<std::string>& buildNumber,
                                               const std::optional<std::string>& feedURL,
                                               const std::optional<std::string>& publicKey,
                                               const std::optional<std::string>& channel, bool allowInsecureLocalhost);
}  // namespace UpdatePreflight

}  // namespace veltrix
