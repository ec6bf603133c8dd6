// The sender against a loopback HTTPS server of the test's own, trusted only
// through the session each test hands the reporter.

#include "VeltrixPlatform/PlatformProductEvents.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixPlatform/ProductEventPayload.h"
#include "tests/VeltrixPlatform/PlatformTestSupport.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using namespace std::chrono_literals;
using testing::HttpsTestServer;

class PlatformProductEventsTest : public ::testing::Test {
protected:
    testing::ScopedFolderVariable config{"XDG_CONFIG_HOME"};
    UsageSharing sharing{"app.example"};

    PlatformProductEvents reporter(const HttpsTestServer& server, std::shared_ptr<EphemeralSession> session) {
        return PlatformProductEvents(QUrl(QString::fromStdString(server.baseURL())), "2.0.1", 77, sharing,
                                     std::move(session));
    }
};

ProductEventPayload decoded(const HttpsTestServer::Request& request) {
    ProductEventPayload payload;
    decode(json::Value::parse(QByteArray::fromStdString(request.body)), payload);
    return payload;
}

TEST_F(PlatformProductEventsTest, PostsOneJSONEventWhileSharingIsOn) {
    HttpsTestServer server;
    sharing.set(true);
    auto events = reporter(server, testing::sessionTrusting(server));
    events.report(ProductEvent::ownAppCaptureCompleted, ProductSurface::cli);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/v1/product-events");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(requests[0].headers.count("cookie"), 0u);
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
    const ProductEventPayload payload = decoded(requests[0]);
    EXPECT_TRUE(UsageSharing::isUUID(payload.eventID)) << payload.eventID;
    EXPECT_EQ(payload, ProductEventPayload(*sharing.analyticsID(), payload.eventID, "2.0.1", 77, ProductSurface::cli,
                                           ProductEvent::ownAppCaptureCompleted));
}

TEST_F(PlatformProductEventsTest, TwoEventsShareTheAnalyticsIDAndNotTheEventID) {
    HttpsTestServer server;
    sharing.set(true);
    auto events = reporter(server, testing::sessionTrusting(server));
    events.report(ProductEvent::ownAppCaptureCompleted, ProductSurface::cli);
    events.report(ProductEvent::ownAppExportCompleted, ProductSurface::gui);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const ProductEventPayload first = decoded(requests[0]);
    const ProductEventPayload second = decoded(requests[1]);
    EXPECT_EQ(first.analyticsID, second.analyticsID);
    EXPECT_NE(first.eventID, second.eventID);
    EXPECT_EQ(second.event, "own_app_export_completed");
    EXPECT_EQ(second.surface, "gui");
}

TEST_F(PlatformProductEventsTest, ConsentOffOpensNoConnection) {
    HttpsTestServer server;
    auto events = reporter(server, testing::sessionTrusting(server));
    events.report(ProductEvent::ownAppCaptureCompleted, ProductSurface::cli);
    sharing.set(true);
    sharing.set(false);
    events.report(ProductEvent::ownAppCaptureCompleted, ProductSurface::cli);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(PlatformProductEventsTest, AServerThatNeverAnswersReleasesTheCallerAtTheDeadline) {
    HttpsTestServer server(HttpsTestServer::Mode::silent);
    sharing.set(true);
    auto events = reporter(server, testing::sessionTrusting(server));
    const auto start = std::chrono::steady_clock::now();
    events.report(ProductEvent::ownAppCaptureCompleted, ProductSurface::cli);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_GE(waited, 4900ms);
    EXPECT_LT(waited, 6500ms);
}

TEST_F(PlatformProductEventsTest, AnUntrustedCertificateGetsNoBody) {
    HttpsTestServer server;
    sharing.set(true);
    auto events = reporter(server, std::make_shared<EphemeralSession>());
    events.report(ProductEvent::ownAppCaptureCompleted, ProductSurface::cli);
    EXPECT_TRUE(server.requests().empty());

    // The same server, trusted, does get it: the refusal was the certificate's.
    auto trusted = reporter(server, testing::sessionTrusting(server));
    trusted.report(ProductEvent::ownAppCaptureCompleted, ProductSurface::cli);
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(PlatformProductEventsTest, ReportsFromSeveralThreadsAtOnce) {
    HttpsTestServer server;
    sharing.set(true);
    auto events = reporter(server, testing::sessionTrusting(server));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] { events.report(ProductEvent::ownAppWorkflowOpened, ProductSurface::gui); });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(server.requests().size(), 4u);
}

}  // namespace
}  // namespace veltrix
