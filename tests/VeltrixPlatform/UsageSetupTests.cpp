#include "VeltrixPlatform/UsageSetup.h"

#include "VeltrixKit/Project/ProjectBundle.h"
#include "VeltrixPlatform/PlatformProductEvents.h"
#include "VeltrixPlatform/SampleProject.h"
#include "tests/VeltrixPlatform/PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

namespace fs = std::filesystem;

const std::string release(releaseBundleIdentifier);
const std::string development = release + ".dev";

TEST(UsageSetup, BaseURLIsAnOriginOverHTTPSOrLocalHTTPInDevelopment) {
    struct Case {
        std::string text;
        std::optional<std::string> release;      // the URL a release build keeps
        std::optional<std::string> development;  // and a development build
    };
    const std::optional<std::string> none;
    const std::vector<Case> cases{
        {"https://events.example.com", "https://events.example.com", "https://events.example.com"},
        {"https://events.example.com/", "https://events.example.com/", "https://events.example.com/"},
        {"HTTPS://events.example.com:8443", "https://events.example.com:8443", "https://events.example.com:8443"},
        {"https://events.example.com/v2", none, none},
        {"https://events.example.com/?a=1", none, none},
        {"https://events.example.com/#top", none, none},
        {"https://user@events.example.com", none, none},
        {"https://user:secret@events.example.com", none, none},
        {"https://events.example.com:", none, none},
        {"https://events.example.com:/", none, none},
        {"https://events.example.com:0", none, none},
        {"https://events.example.com:65536", none, none},
        {"https:\\\\events.example.com", none, none},
        {"https://", none, none},
        {"", none, none},
        {"ftp://events.example.com", none, none},
        {"http://events.example.com", none, none},
        {"http://localhost:8080", none, "http://localhost:8080"},
        {"http://LOCALHOST", none, "http://localhost"},
        {"http://127.0.0.1/", none, "http://127.0.0.1/"},
        {"http://127.0.0.2", none, none},
    };
    for (const Case& c : cases) {
        const auto asText = [](const std::optional<QUrl>& url) {
            return url ? std::optional(url->toString().toStdString()) : std::nullopt;
        };
        EXPECT_EQ(asText(UsageSetup::baseURL(c.text, release)), c.release) << c.text;
        EXPECT_EQ(asText(UsageSetup::baseURL(c.text, development)), c.development) << c.text;
    }
}

TEST(UsageSetup, DevelopmentBuildsExtendTheReleaseIdentifier) {
    EXPECT_TRUE(UsageSetup::isDevelopmentBuild(release + ".dev"));
    EXPECT_TRUE(UsageSetup::isDevelopmentBuild(release + ".a"));
    EXPECT_FALSE(UsageSetup::isDevelopmentBuild(release));
    EXPECT_FALSE(UsageSetup::isDevelopmentBuild(release + "."));
    EXPECT_FALSE(UsageSetup::isDevelopmentBuild(release + "Dev"));
    EXPECT_FALSE(UsageSetup::isDevelopmentBuild("com.other.app.veltrix.Veltrix.dev"));
}

AppBundle bundleWith(std::optional<std::string> identifier, std::map<std::string, InfoValue, std::less<>> info) {
    return AppBundle{std::move(identifier), std::move(info)};
}

TEST(UsageSetup, SendsOnlyWithABaseURLAndABuildNumber) {
    const UsageSetup sending =
        UsageSetup::make(bundleWith(development, {{"CFBundleShortVersionString", std::string("1.4.0")},
                                                  {"CFBundleVersion", std::string("31")},
                                                  {"PlatformAPIBaseURL", std::string("https://events.example.com/")}}));
    EXPECT_EQ(sending.defaultsSuite, development);
    const auto* events = dynamic_cast<const PlatformProductEvents*>(sending.events.get());
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->endpoint, QUrl("https://events.example.com/api/v1/product-events"));
    EXPECT_EQ(events->appVersion, "1.4.0");
    EXPECT_EQ(events->buildNumber, 31);
    EXPECT_EQ(events->sharing.suite, development);
    EXPECT_EQ(productEventsEndpoint(QUrl("https://events.example.com")), events->endpoint);

    // Missing or unusable keys, or keys of another type: nothing is ever sent.
    const std::vector<std::map<std::string, InfoValue, std::less<>>> silent{
        {{"CFBundleVersion", std::string("31")}},
        {{"PlatformAPIBaseURL", std::string("https://events.example.com")}},
        {{"CFBundleVersion", std::string("0")}, {"PlatformAPIBaseURL", std::string("https://events.example.com")}},
        {{"CFBundleVersion", std::string("3.1")}, {"PlatformAPIBaseURL", std::string("https://events.example.com")}},
        {{"CFBundleVersion", true}, {"PlatformAPIBaseURL", std::string("https://events.example.com")}},
        {{"CFBundleVersion", std::string("31")}, {"PlatformAPIBaseURL", std::string("https://events.example.com/x")}},
    };
    for (const auto& info : silent) {
        const UsageSetup setup = UsageSetup::make(bundleWith(release, info));
        EXPECT_NE(dynamic_cast<const NoProductEvents*>(setup.events.get()), nullptr) << info.size();
    }

    // No identifier: the release domain; no version: an empty one.
    const UsageSetup anonymous =
        UsageSetup::make(bundleWith(std::nullopt, {{"CFBundleVersion", std::string("5")},
                                                   {"PlatformAPIBaseURL", std::string("https://events.example.com")}}));
    EXPECT_EQ(anonymous.defaultsSuite, release);
    const auto* plain = dynamic_cast<const PlatformProductEvents*>(anonymous.events.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->appVersion, "");
}

TEST(UsageSetup, TheShippedSampleIsTheInstalledFolderCapturingTheSampleApp) {
    testing::ScopedFolderVariable data("XDG_DATA_HOME");
    QTemporaryDir elsewhere;
    const fs::path installed = SampleProject::installed();
    EXPECT_EQ(installed.parent_path().parent_path(), data.path());
    EXPECT_EQ(installed.filename(), "Sample Project");

    const auto bundle = [](fs::path root, std::string app) {
        ProjectBundle project;
        project.root = std::move(root);
        project.project.app.bundleID = std::move(app);
        return project;
    };
    const std::string mossgate(sampleAppBundleIdentifier);
    EXPECT_FALSE(UsageSetup::isShippedSample(bundle(installed, mossgate))) << "not installed yet";

    fs::create_directories(installed);
    const fs::path link = fs::path(elsewhere.path().toStdString()) / "link";
    fs::create_directory_symlink(installed, link);
    const fs::path copy = fs::path(elsewhere.path().toStdString()) / "Sample Project";
    fs::create_directories(copy);

    EXPECT_TRUE(UsageSetup::isShippedSample(bundle(installed, mossgate)));
    EXPECT_TRUE(UsageSetup::isShippedSample(bundle(link, mossgate)));
    EXPECT_TRUE(UsageSetup::isShippedSample(bundle(installed / ".", mossgate)));
    EXPECT_FALSE(UsageSetup::isShippedSample(bundle(copy, mossgate)));
    EXPECT_FALSE(UsageSetup::isShippedSample(bundle(installed, "com.example.own")));
}

}  // namespace
}  // namespace veltrix
