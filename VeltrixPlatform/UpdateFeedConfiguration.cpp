/*
 * Checks a build's version, build number, update feed, public key and channel before they become
 * typed values. The feed, key and channel checks return either the accepted value or an error,
 * which lets two callers share them: the UpdateFeedConfiguration constructor throws the first
 * error, while UpdatePreflight::validate collects them all. The from() functions read the texts
 * out of an application bundle and turn a thrown error into an empty result. Anything that must
 * report why a configuration failed therefore needs the constructor or validate.
 */
#include "VeltrixPlatform/UpdateFeedConfiguration.h"

#include <QByteArray>
#include <QString>

#include <variant>

namespace veltrix {
namespace {

using Kind = UpdateConfigurationError::Kind;

std::string describe(Kind kind) {
    // There is no default case, so a compiler that warns about unhandled enum values points at a
    // new kind without a sentence.
    switch (kind) {
    case Kind::invalidFeedURL: return "The update feed URL must use HTTPS (or explicit localhost development mode).";
    case Kind::invalidChannel: return "The update channel must be stable or beta.";
    case Kind::invalidMarketingVersion: return "The marketing version must use major.minor.patch format.";
    case Kind::invalidBuildNumber: return "The build number must be a positive integer.";
    case Kind::missingFeedURL: return "No update feed is configured for this build.";
    case Kind::missingPublicKey: return "No Sparkle public key for signing updates is configured for this build.";
    case Kind::invalidPublicKey: return "The Sparkle public key for signing updates is invalid.";
    }
    return {};
}

// A plain range test accepts ASCII digits only, in any locale, and is defined for negative char
// values, which std::isdigit is not.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

QString trimmed(const std::string& text) { return QString::fromStdString(text).trimmed(); }

// The scheme and host as written: the URL type lower-cases both, and these
// rules compare them exactly.
struct WrittenOrigin {
    QString scheme;
    QString host;
};

WrittenOrigin writtenOrigin(const QString& text) {
    WrittenOrigin origin;
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) return origin;
    origin.scheme = text.left(colon);
    QString rest = text.mid(colon + 1);
    if (!rest.startsWith(QStringLiteral("//"))) return origin;
    rest = rest.mid(2);
    // The authority ends at the earliest of the three stops. It is cut off first so that an "@" or
    // ":" in the path or query can't be mistaken for part of the host.
    qsizetype end = rest.size();
    for (QChar stop : {u'/', u'?', u'#'})
        if (const qsizetype at = rest.indexOf(stop); at >= 0 && at < end) end = at;
    QString authority = rest.left(end);
    // User information goes before the port is looked for, because it may contain a colon itself,
    // as in "me:pw@localhost".
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0) authority = authority.mid(at + 1);
    if (authority.startsWith(u'[')) {
        // An IPv6 host has colons of its own, so it is taken up to its bracket: "[::1]:8080" gives
        // "[::1]".
        origin.host = authority.left(authority.indexOf(u']') + 1);
    } else {
        const qsizetype port = authority.lastIndexOf(u':');
        origin.host = port >= 0 ? authority.left(port) : authority;
    }
    return origin;
}

// The feed URL rule; the URL, or the problem.
std::variant<QUrl, UpdateConfigurationError> checkFeedURL(const std::optional<std::string>& text, bool allowInsecure) {
    const QString feed = text ? trimmed(*text) : QString();
    // Absent and blank text both count as missing; other rejected text is reported as invalid,
    // with the trimmed text as payload.
    if (feed.isEmpty()) return UpdateConfigurationError(Kind::missingFeedURL);
    const QUrl url(feed, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) {
        const WrittenOrigin origin = writtenOrigin(feed);
        if (origin.scheme == QStringLiteral("https")) return url;
        if (allowInsecure && origin.scheme == QStringLiteral("http") &&
            (origin.host == QStringLiteral("localhost") || origin.host == QStringLiteral("127.0.0.1")))
            return url;
    }
    return UpdateConfigurationError(Kind::invalidFeedURL, feed.toStdString());
}

// Standard Base64: padded to whole quads, padding only at the end.
bool isBase64(const QByteArray& text) {
    if (text.size() % 4 != 0) return false;
    qsizetype padding = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=') {
            ++padding;
            continue;
        }
        // A character after padding has begun, as in "AA=A", is refused.
        if (padding > 0) return false;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(c) || c == '+' || c == '/')) return false;
    }
    // Whole quads alone would let "A===" through.
    return padding <= 2;
}

std::variant<std::string, UpdateConfigurationError> checkPublicKey(const std::optional<std::string>& text) {
    const QString key = text ? trimmed(*text) : QString();
    if (key.isEmpty()) return UpdateConfigurationError(Kind::missingPublicKey);
    const QByteArray ascii = key.toUtf8();
    // The alphabet is checked first because fromBase64 by default skips characters it doesn't
    // know. The length is checked after decoding because 31, 32 and 33 bytes all encode to 44
    // characters.
    if (!isBase64(ascii) || QByteArray::fromBase64(ascii).size() != 32)
        return UpdateConfigurationError(Kind::invalidPublicKey);
    return key.toStdString();
}

std::variant<UpdateChannel, UpdateConfigurationError> checkChannel(const std::optional<std::string>& text) {
    // Only an absent channel defaults to stable. Blank text goes on to the lookup and is an
    // invalid channel.
    if (!text) return UpdateChannel::stable;
    // Case and outer spaces are forgiven: " Beta " becomes "beta". An error carries this
    // normalized text, not the original.
    const std::string name = trimmed(*text).toLower().toStdString();
    if (auto channel = updateChannel(name)) return *channel;
    return UpdateConfigurationError(Kind::invalidChannel, name);
}

template <class T>
T valueOrThrow(std::variant<T, UpdateConfigurationError> checked) {
    // Throws a copy of the error. Past this line the variant must hold the value, so the get below
    // can't fail.
    if (auto* error = std::get_if<UpdateConfigurationError>(&checked)) throw *error;
    return std::get<T>(std::move(checked));
}

}  // namespace

UpdateConfigurationError::UpdateConfigurationError(Kind kind, std::string payload)
    : kind_(kind), payload_(std::move(payload)), description_(describe(kind)) {}

AppReleaseMetadata::AppReleaseMetadata(std::string marketingVersion, std::string buildNumber)
    : marketingVersion(std::move(marketingVersion)), buildNumber(std::move(buildNumber)) {
    // The parameters of the same names have been moved from by now, so the checks must read the
    // members through this->.
    if (!isSemanticVersion(this->marketingVersion))
        throw UpdateConfigurationError(Kind::invalidMarketingVersion, this->marketingVersion);
    if (!isBuildNumber(this->buildNumber)) throw UpdateConfigurationError(Kind::invalidBuildNumber, this->buildNumber);
}

std::optional<AppReleaseMetadata> AppReleaseMetadata::from(const AppBundle& bundle) {
    const auto version = bundle.text("CFBundleShortVersionString");
    const auto build = bundle.text("CFBundleVersion");
    if (!version || !build) return std::nullopt;
    try {
        return AppReleaseMetadata(*version, *build);
    } catch (const UpdateConfigurationError&) {
        return std::nullopt;
    }
}

bool AppReleaseMetadata::isSemanticVersion(std::string_view text) {
    int parts = 0;
    std::size_t run = 0;
    for (char c : text) {
        if (isDigit(c)) {
            ++run;
        } else if (c == '.' && run > 0 && parts < 2) {
            ++parts;
            run = 0;
        } else {
            return false;
        }
    }
    // Catches texts that end too early: "1.2" has one dot, and "1.2." has no digits after its
    // second.
    return parts == 2 && run > 0;
}

bool AppReleaseMetadata::isBuildNumber(std::string_view text) {
    // Refuses "0" as well as "042", so what passes is positive. The digits are never converted to
    // a number, so a long one can't overflow.
    if (text.empty() || text.front() == '0') return false;
    for (char c : text)
        if (!isDigit(c)) return false;
    return true;
}

std::string_view rawValue(UpdateChannel channel) { return channel == UpdateChannel::beta ? "beta" : "stable"; }

// The exact inverse of rawValue for the two channels; callers trim and lower-case beforehand.
std::optional<UpdateChannel> updateChannel(std::string_view raw) {
    if (raw == "stable") return UpdateChannel::stable;
    if (raw == "beta") return UpdateChannel::beta;
    return std::nullopt;
}

std::set<std::string> updaterAllowedChannels(UpdateChannel channel) {
    if (channel == UpdateChannel::beta) return {"beta"};
    return {};
}

// Members are initialized in the order they are declared, which sets which problem is thrown
// first. Reordering the fields in the struct would change that. Inside the parentheses the names
// mean the parameters, not the members.
UpdateFeedConfiguration::UpdateFeedConfiguration(const std::optional<std::string>& feedURL,
                                                 const std::optional<std::string>& publicKey,
                                                 const std::optional<std::string>& channel, bool allowInsecureLocalhost)
    : feedURL(valueOrThrow(checkFeedURL(feedURL, allowInsecureLocalhost))),
      publicKey(valueOrThrow(checkPublicKey(publicKey))),
      channel(valueOrThrow(checkChannel(channel))) {}

std::optional<UpdateFeedConfiguration> UpdateFeedConfiguration::from(const AppBundle& bundle) {
    try {
        // An absent localhost flag counts as false, so plain http is refused unless the bundle
        // allows it.
        return UpdateFeedConfiguration(bundle.text(feedURLKey), bundle.text(publicKeyKey),
                                       bundle.text("AppUpdateChannel"),
                                       bundle.boolean("AppUpdateAllowInsecureLocalhost").value_or(false));
    } catch (const UpdateConfigurationError&) {
        return std::nullopt;
    }
}

std::vector<UpdateConfigurationError> UpdatePreflight::validate(const std::optional<std::string>& marketingVersion,
                                                                const std::optional<std::string>& buildNumber,
                                                                const std::optional<std::string>& feedURL,
                                                                const std::optional<std::string>& publicKey,
                                                                const std::optional<std::string>& channel,
                                                                bool allowInsecureLocalhost) {
    std::vector<UpdateConfigurationError> problems;
    // An absent version or build number becomes empty text, which fails its check, so it is
    // reported as invalid with an empty payload.
    const std::string version = marketingVersion.value_or("");
    const std::string build = buildNumber.value_or("");
    if (!AppReleaseMetadata::isSemanticVersion(version)) problems.emplace_back(Kind::invalidMarketingVersion, version);
    if (!AppReleaseMetadata::isBuildNumber(build)) problems.emplace_back(Kind::invalidBuildNumber, build);
    // Generic because the three checks return variants with different value types. Accepted values
    // are dropped; only errors are kept.
    const auto keep = [&problems](const auto& checked) {
        if (auto* error = std::get_if<UpdateConfigurationError>(&checked)) problems.push_back(*error);
    };
    keep(checkFeedURL(feedURL, allowInsecureLocalhost));
    keep(checkPublicKey(publicKey));
    keep(checkChannel(channel));
    return problems;
}

}  // namespace veltrix
