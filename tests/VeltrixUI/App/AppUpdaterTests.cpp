#include "VeltrixApp/AppUpdater.h"
#include "VeltrixApp/SingleInstance.h"
#include "VeltrixPlatform/UpdateFeedConfiguration.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/support/HttpsTestServer.h"

#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace veltrix {
namespace {

AppBundle configuredBundle(const std::string& feed) {
    AppBundle bundle;
    bundle.identifier = "app.veltrix.Veltrix";
    bundle.info.emplace("CFBundleShortVersionString", std::string("1.2.0"));
    bundle.info.emplace("CFBundleVersion", std::string("12"));
    bundle.info.emplace(std::string(feedURLKey), feed);
    bundle.info.emplace(std::string(publicKeyKey), std::string("YSBtYWRlLXVwIHNpZ25pbmcga2V5OiAzMiBieXRlcyE="));
    return bundle;
}

class UpdaterTest : public ::testing::Test {
protected:
    AppUpdater::Options trusting(const veltrix::testing::HttpsTestServer& server) {
        AppUpdater::Options options;
        options.ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(server.certificatePem())));
        options.timeout = std::chrono::seconds(5);
        return options;
    }
    UpdateCheckOutcome checkWith(AppUpdater& updater) {
        QSignalSpy changed(&updater, &AppUpdater::canCheckChanged);
        updater.checkForUpdates();
        EXPECT_FALSE(updater.canCheck());
        EXPECT_TRUE(QTest::qWaitFor([&] { return updater.canCheck(); }, 10000));
        return updater.outcome().value_or(UpdateCheckOutcome::checking());
    }
    QTemporaryDir config;
    ui::UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
};

TEST_F(UpdaterTest, AnUnconfiguredBuildNeverChecks) {
    AppUpdater updater(AppBundle{}, defaults);
    EXPECT_FALSE(updater.isConfigured());
    EXPECT_FALSE(updater.canCheck());
    updater.checkForUpdates();
    EXPECT_EQ(updater.outcome(), std::nullopt);
    updater.setAutomaticallyChecks(true);
    EXPECT_FALSE(updater.automaticallyChecks());
}

TEST_F(UpdaterTest, ReadsTheFeedOverVerifiedHttps) {
    veltrix::testing::HttpsTestServer server;
    server.answerWith("application/xml", R"(<?xml version="1.0"?>
<rss xmlns:u="http://example.com/update"><channel>
<item><title>1.1</title><enclosure url="https://example.com/a" u:shortVersionString="1.1.0"/></item>
<item><title>1.10</title><u:shortVersionString>1.10.0</u:shortVersionString></item>
</channel></rss>)");
    AppUpdater updater(configuredBundle(server.baseURL() + "/feed.xml"), defaults, trusting(server));
    EXPECT_TRUE(updater.canCheck());
    EXPECT_EQ(checkWith(updater), UpdateCheckOutcome::updateAvailable("1.10.0"));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/feed.xml");

    server.answerWith("application/xml", R"(<rss><channel><item shortVersionString="1.2.0"/></channel></rss>)");
    EXPECT_EQ(checkWith(updater).kind, UpdateCheckOutcome::Kind::upToDate);

    // The same server without trust in its certificate gets no answer read.
    AppUpdater untrusting(configuredBundle(server.baseURL() + "/feed.xml"), defaults);
    EXPECT_EQ(checkWith(untrusting).kind, UpdateCheckOutcome::Kind::failed);
}

TEST_F(UpdaterTest, AnInvalidFeedAddressIsReportedAndNothingIsFetched) {
    AppUpdater updater(configuredBundle("http://example.com/feed.xml"), defaults);
    EXPECT_TRUE(updater.isConfigured());
    updater.checkForUpdates();
    ASSERT_TRUE(updater.outcome());
    EXPECT_EQ(updater.outcome()->kind, UpdateCheckOutcome::Kind::unavailable);
    EXPECT_FALSE(updater.outcome()->message().empty());
    EXPECT_TRUE(updater.canCheck());
}

TEST_F(UpdaterTest, AServerThatNeverAnswersTimesOut) {
    veltrix::testing::HttpsTestServer server(veltrix::testing::HttpsTestServer::Mode::silent);
    auto options = trusting(server);
    options.timeout = std::chrono::milliseconds(300);
    AppUpdater updater(configuredBundle(server.baseURL() + "/feed.xml"), defaults, options);
    EXPECT_EQ(checkWith(updater).kind, UpdateCheckOutcome::Kind::timedOut);
}

TEST(AppUpdaterVersions, NewerByNumbers) {
    EXPECT_TRUE(AppUpdater::isNewer("1.10.0", "1.9.3"));
    EXPECT_FALSE(AppUpdater::isNewer("1.2", "1.2.0"));
    EXPECT_FALSE(AppUpdater::isNewer("1.0.9", "1.1.0"));
    EXPECT_EQ(AppUpdater::newestVersion("<rss><channel/></rss>"), std::nullopt);
    EXPECT_EQ(AppUpdater::newestVersion("<rss><unclosed>"), std::nullopt);
}

TEST(SingleInstance, ALaterLaunchHandsItsFoldersOver) {
    QTemporaryDir runtime;
    const QString name = runtime.filePath("app.test.instance");
    SingleInstance second(name);
    EXPECT_FALSE(second.handOver({"/a"}, 200));  // nobody runs yet
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    QSignalSpy received(&first, &SingleInstance::foldersReceived);
    bool handed = false;
    std::thread later([&] { handed = SingleInstance(name).handOver({"/p/one", "/p/two words"}); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.count() == 1; }, 5000));
    later.join();
    EXPECT_TRUE(handed);
    EXPECT_EQ(received.at(0).at(0).toStringList(), (QStringList{"/p/one", "/p/two words"}));
}

}  // namespace
}  // namespace veltrix
