#include "VeltrixPlatform/UpdateCheckOutcome.h"
#include "VeltrixPlatform/UpdateFeedConfiguration.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using Kind = UpdateConfigurationError::Kind;
using Outcome = UpdateCheckOutcome;

// 32 bytes, and 31 and 33.
const std::string key32 = QByteArray(32, '\x5a').toBase64().toStdString();
const std::string key31 = QByteArray(31, '\x5a').toBase64().toStdString();
const std::string key33 = QByteArray(33, '\x5a').toBase64().toStdString();

TEST(UpdateCheckOutcome, TextsAndTimesOfEachOutcome) {
    struct Case {
        Outcome outcome;
        std::string message;
        std::string label;
        double seconds;
    };
    const std::vector<Case> cases{
        {Outcome::updateAvailable("2.1.0"), "Update available: 2.1.0.", "Update available", 4},
        {Outcome::failed("the feed is down"), "Update check failed: the feed is down", "Check failed", 6},
        {Outcome::unavailable("Updates are off."), "Updates are off.", "Unavailable", 6},
        {Outcome::checking(), "Checking for updates\u2026", "Checking\u2026", 0},
        {Outcome::upToDate(), "You're up to date.", "Up to date", 4},
        {Outcome::cancelled(), "Update check cancelled.", "Check for Updates", 0},
        {Outcome::timedOut(), "The update service did not respond. Please try again.", "No response", 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.outcome.message(), c.message);
        EXPECT_EQ(c.outcome.shortLabel(), c.label);
        EXPECT_EQ(c.outcome.transientDisplayDuration(), c.seconds) << c.message;
        EXPECT_EQ(c.outcome.isTerminal(), c.outcome.kind != Outcome::Kind::checking) << c.message;
    }
    EXPECT_FALSE(Outcome::checking().isTerminal());
    EXPECT_EQ(Outcome::timeoutSeconds, 60);
}

TEST(UpdateCheckOutcome, ButtonAndDetailFollowTheOutcome) {
    EXPECT_EQ(Outcome::checkButtonLabel(std::nullopt), "Check for Updates");
    EXPECT_EQ(Outcome::checkButtonLabel(Outcome::cancelled()), "Check for Updates");
    EXPECT_EQ(Outcome::checkButtonLabel(Outcome::upToDate()), "Up to date");
    EXPECT_EQ(Outcome::detailMessage(std::nullopt, Outcome::idleDetailMessage), "No update check has run yet.");
    EXPECT_EQ(Outcome::detailMessage(Outcome::timedOut(), "idle"), Outcome::timedOut().message());

    EXPECT_FALSE(Outcome::isCheckButtonDisabled(std::nullopt, true));
    EXPECT_TRUE(Outcome::isCheckButtonDisabled(Outcome::checking(), true));
    EXPECT_FALSE(Outcome::isCheckButtonDisabled(Outcome::failed("x"), true));
    for (const auto& outcome : {std::optional<Outcome>(), std::optional(Outcome::upToDate())})
        EXPECT_TRUE(Outcome::isCheckButtonDisabled(outcome, false));
}

TEST(UpdateCheckOutcome, ClearsOnlyTheOutcomeItWasScheduledFor) {
    const Outcome shown = Outcome::failed("one");
    EXPECT_TRUE(Outcome::shouldClearOutcome(shown, 3, 3, shown));
    EXPECT_FALSE(Outcome::shouldClearOutcome(shown, 3, 4, shown));
    EXPECT_FALSE(Outcome::shouldClearOutcome(shown, 3, 3, std::nullopt));
    EXPECT_FALSE(Outcome::shouldClearOutcome(shown, 3, 3, Outcome::failed("another")));
    EXPECT_NE(Outcome::failed("a"), Outcome::unavailable("a"));
}

TEST(AppReleaseMetadata, VersionAndBuildRules) {
    for (const char* version : {"1.2.3", "01.002.0", "10.0.12"})
        EXPECT_TRUE(AppReleaseMetadata::isSemanticVersion(version));
    for (const char* version : {"1.2", "v1.2.3", "1.2.3.4", "1..3", " 1.2.3", "1.2.3 ", "", "1.2.x"})
        EXPECT_FALSE(AppReleaseMetadata::isSemanticVersion(version)) << version;
    for (const char* build : {"12", "1", "98765432109876543210"}) EXPECT_TRUE(AppReleaseMetadata::isBuildNumber(build));
    for (const char* build : {"0", "012", "", "-1", "1.0", " 12"})
        EXPECT_FALSE(AppReleaseMetadata::isBuildNumber(build)) << build;

    EXPECT_EQ(AppReleaseMetadata("1.2.3", "45").buildNumber, "45");
    try {
        AppReleaseMetadata("1.2", "0");
        ADD_FAILURE() << "accepted";
    } catch (const UpdateConfigurationError& error) {
        EXPECT_EQ(error, UpdateConfigurationError(Kind::invalidMarketingVersion, "1.2"));
    }
    EXPECT_THROW(AppReleaseMetadata("1.2.3", "012"), UpdateConfigurationError);

    AppBundle bundle{"app.example",
                     {{"CFBundleShortVersionString", std::string("1.2.3")}, {"CFBundleVersion", std::string("7")}}};
    EXPECT_EQ(AppReleaseMetadata::from(bundle), AppReleaseMetadata("1.2.3", "7"));
    bundle.info["CFBundleVersion"] = true;
    EXPECT_EQ(AppReleaseMetadata::from(bundle), std::nullopt);
}

std::optional<UpdateConfigurationError> problem(const std::optional<std::string>& feed,
                                                const std::optional<std::string>& key,
                                                const std::optional<std::string>& channel, bool insecure) {
    try {
        UpdateFeedConfiguration(feed, key, channel, insecure);
        return std::nullopt;
    } catch (const UpdateConfigurationError& error) {
        return error;
    }
}

TEST(UpdateFeedConfiguration, FeedURLRules) {
    struct Case {
        std::optional<std::string> feed;
        bool insecure;
        std::optional<UpdateConfigurationError> expected;
    };
    const auto invalid = [](std::string text) { return UpdateConfigurationError(Kind::invalidFeedURL, text); };
    const std::vector<Case> cases{
        {"  https://updates.example.com/feed.xml\n", false, std::nullopt},
        {"ftp://updates.example.com/feed.xml", true, invalid("ftp://updates.example.com/feed.xml")},
        {"https://", false, invalid("https://")},
        {"not a url", false, invalid("not a url")},
        {"HTTPS://updates.example.com/feed.xml", false, invalid("HTTPS://updates.example.com/feed.xml")},
        {"http://localhost/feed.xml", true, std::nullopt},
        {"http://localhost:8000/feed.xml", true, std::nullopt},
        {"http://127.0.0.1:8000/feed.xml", true, std::nullopt},
        {"http://localhost:8000/feed.xml", false, invalid("http://localhost:8000/feed.xml")},
        {"http://127.0.0.1/feed.xml", false, invalid("http://127.0.0.1/feed.xml")},
        {"http://LocalHost/feed.xml", true, invalid("http://LocalHost/feed.xml")},
        {"http://updates.example.com/feed.xml", true, invalid("http://updates.example.com/feed.xml")},
        {std::nullopt, false, UpdateConfigurationError(Kind::missingFeedURL)},
        {" \n", false, UpdateConfigurationError(Kind::missingFeedURL)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(problem(c.feed, key32, std::nullopt, c.insecure), c.expected) << c.feed.value_or("(none)");

    const UpdateFeedConfiguration kept(" https://updates.example.com/feed.xml ", " " + key32 + "\n", std::nullopt,
                                       false);
    EXPECT_EQ(kept.feedURL, QUrl("https://updates.example.com/feed.xml"));
    EXPECT_EQ(kept.publicKey, key32);
    EXPECT_EQ(kept.channel, UpdateChannel::stable);
}

TEST(UpdateFeedConfiguration, PublicKeyAndChannelRules) {
    const std::string feed = "https://updates.example.com/feed.xml";
    const UpdateConfigurationError invalidKey(Kind::invalidPublicKey);
    EXPECT_EQ(problem(feed, key31, std::nullopt, false), invalidKey);
    EXPECT_EQ(problem(feed, key33, std::nullopt, false), invalidKey);
    EXPECT_EQ(problem(feed, key32.substr(0, 20) + "\n" + key32.substr(20), std::nullopt, false), invalidKey);
    EXPECT_EQ(problem(feed, key32.substr(0, 43), std::nullopt, false), invalidKey) << "unpadded";
    EXPECT_EQ(problem(feed, "   ", std::nullopt, false), UpdateConfigurationError(Kind::missingPublicKey));
    EXPECT_EQ(problem(feed, std::nullopt, std::nullopt, false), UpdateConfigurationError(Kind::missingPublicKey));

    EXPECT_EQ(UpdateFeedConfiguration(feed, key32, "  BETA ", false).channel, UpdateChannel::beta);
    EXPECT_EQ(UpdateFeedConfiguration(feed, key32, "stable", false).channel, UpdateChannel::stable);
    EXPECT_EQ(problem(feed, key32, "", false), UpdateConfigurationError(Kind::invalidChannel, ""));
    EXPECT_EQ(problem(feed, key32, " Nightly ", false), UpdateConfigurationError(Kind::invalidChannel, "nightly"));
    // The first problem only: the feed before the key before the channel.
    EXPECT_EQ(problem("ftp://x", "", "nightly", false), UpdateConfigurationError(Kind::invalidFeedURL, "ftp://x"));

    EXPECT_EQ(updaterAllowedChannels(UpdateChannel::stable), std::set<std::string>{});
    EXPECT_EQ(updaterAllowedChannels(UpdateChannel::beta), std::set<std::string>{"beta"});
    EXPECT_EQ(updateChannel("Beta"), std::nullopt);
}

TEST(UpdateFeedConfiguration, ReadsTheBundlesKeys) {
    AppBundle bundle{"app.example",
                     {{"SUFeedURL", std::string("http://localhost:9000/feed.xml")},
                      {"SUPublicEDKey", key32},
                      {"AppUpdateChannel", std::string("beta")}}};
    EXPECT_EQ(UpdateFeedConfiguration::from(bundle), std::nullopt) << "insecure localhost not allowed";
    bundle.info["AppUpdateAllowInsecureLocalhost"] = std::string("YES");
    EXPECT_EQ(UpdateFeedConfiguration::from(bundle), std::nullopt) << "a text is not a Boolean";
    bundle.info["AppUpdateAllowInsecureLocalhost"] = true;
    const auto configuration = UpdateFeedConfiguration::from(bundle);
    ASSERT_TRUE(configuration);
    EXPECT_EQ(configuration->channel, UpdateChannel::beta);
}

TEST(UpdatePreflight, ListsEveryProblemInOrder) {
    const std::vector<UpdateConfigurationError> everythingMissing{{Kind::invalidMarketingVersion, ""},
                                                                  {Kind::invalidBuildNumber, ""},
                                                                  {Kind::missingFeedURL},
                                                                  {Kind::missingPublicKey}};
    EXPECT_EQ(UpdatePreflight::validate(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false),
              everythingMissing);

    const std::vector<UpdateConfigurationError> allWrong{{Kind::invalidMarketingVersion, "1.2"},
                                                         {Kind::invalidBuildNumber, "0"},
                                                         {Kind::invalidFeedURL, "http://example.com"},
                                                         {Kind::invalidPublicKey},
                                                         {Kind::invalidChannel, "alpha"}};
    EXPECT_EQ(UpdatePreflight::validate("1.2", "0", " http://example.com ", key31, "ALPHA", true), allWrong);
    EXPECT_TRUE(UpdatePreflight::validate("1.2.3", "12", "https://example.com/f.xml", key32, "beta", false).empty());

    for (const auto& error : allWrong) {
        EXPECT_FALSE(error.description().empty());
        if (!error.payload().empty()) {
            EXPECT_EQ(error.description().find(error.payload()), std::string::npos) << error.description();
        }
    }
    EXPECT_NE(UpdateConfigurationError(Kind::missingPublicKey).description().find("Sparkle"), std::string::npos);
    EXPECT_NE(UpdateConfigurationError(Kind::invalidPublicKey).description().find("Sparkle"), std::string::npos);
}

}  // namespace
}  // namespace veltrix
