// `veltrix run` reports one usage event through the installed environment,
// against a loopback HTTPS server of the test's own: after a run that
// captured, never after one whose cells all failed, never for the installed
// sample, and never at the cost of the run's output or status.

#include "VeltrixKit/Core/Json.h"
#include "VeltrixPlatform/PlatformProductEvents.h"
#include "VeltrixPlatform/ProductEventPayload.h"
#include "VeltrixPlatform/SampleProject.h"
#include "tests/Commands/CommandHarness.h"
#include "tests/VeltrixKit/Capture/RunnerTestsSupport.h"
#include "tests/VeltrixPlatform/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace veltrix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using runtests::SampleCopy;
using testing::HttpsTestServer;

const std::string suite = "app.veltrix.Veltrix.tests";

class RunUsageReport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtests::standInsBuilt()) << "build the stand-ins and Mossgate";
        UsageSharing(suite).set(true);
    }

    CommandEnvironment reportingTo(const HttpsTestServer& server, std::chrono::milliseconds deadline = 5s) {
        auto events =
            std::make_shared<PlatformProductEvents>(QUrl(QString::fromStdString(server.baseURL())), "0.1.0", 3,
                                                    UsageSharing(suite), testing::sessionTrusting(server, deadline));
        return {events, suite};
    }

    // One cell: the sample's first frame, light, on its iPhone.
    static std::vector<std::string> oneCell(const fs::path& project) {
        return {"run", "-p", project.string(), "--frame", "today", "--appearance", "light"};
    }

    testing::ScopedFolderVariable config{"XDG_CONFIG_HOME"};
    testing::ScopedFolderVariable data{"XDG_DATA_HOME"};
};

// The sample on its iPhone, with `flow` as the first frame's flow.
SampleCopy::Edit withTodayFlow(QJsonArray flow) {
    return [flow](QJsonObject& project) {
        runtests::iphoneOnly(project);
        if (!flow.isEmpty()) runtests::setFlow(project, "today", flow);
    };
}

// Captured and unsettled captures report; failed ones do not.
TEST_F(RunUsageReport, ReportsOnceForARunThatCapturedOrLeftCapturesUnsettled) {
    const QJsonObject launch{{"launch", QJsonObject{{"arguments", QJsonArray{"-link", "mossgate://today"}}}}};
    struct Case {
        const char* name;
        QJsonArray flow;
        const char* standInSwitch;
        int status;
        std::string summary;
        std::size_t reports;
    };
    const std::vector<Case> cases{
        {"captured", {}, nullptr, exitStatus::success, "\n1 captured, 0 unsettled, 0 failed. Manifest: ", 1},
        {"unsettled", {}, "LUMENO_STANDIN_ANIMATE", exitStatus::failure, "\n0 captured, 1 unsettled, 0 failed.", 1},
        {"failed",
         {launch, QJsonObject{{"waitFor", QJsonObject{{"identifier", "todey"}, {"timeout", 1}}}}},
         nullptr,
         exitStatus::failure,
         "\n0 captured, 0 unsettled, 1 failed.",
         0},
    };
    for (const Case& c : cases) {
        HttpsTestServer server;
        SampleCopy sample([&](QJsonObject& project) {
            withTodayFlow(c.flow)(project);
            // An animating screen never settles: its limit is all the case waits for.
            if (c.standInSwitch) project["settle"] = QJsonObject{{"stableFrames", 1}, {"timeout", 3}};
        });
        if (c.standInSwitch) qputenv(c.standInSwitch, "1");
        const auto result = testing::runVeltrix(oneCell(sample.folder()), nullptr, reportingTo(server));
        if (c.standInSwitch) qunsetenv(c.standInSwitch);

        EXPECT_EQ(result.status, c.status) << c.name << result.err;
        EXPECT_NE(result.err.find(c.summary), std::string::npos) << c.name << result.err;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), c.reports) << c.name;
        if (c.reports == 0) {
            EXPECT_EQ(server.connections(), 0) << c.name;
        }
        for (const auto& request : requests) {
            ProductEventPayload payload;
            decode(json::Value::parse(QByteArray::fromStdString(request.body)), payload);
            EXPECT_EQ(payload.event, "own_app_capture_completed");
            EXPECT_EQ(payload.surface, "cli");
            EXPECT_EQ(payload.analyticsID, UsageSharing(suite).analyticsID());
        }
    }
}

TEST_F(RunUsageReport, TheInstalledSampleReportsNothingByAnyPath) {
    HttpsTestServer server;
    SampleCopy sample(runtests::iphoneOnly);
    // The copy moves to the install location; its old path becomes a link to it.
    const fs::path installed = SampleProject::installed();
    fs::create_directories(installed.parent_path());
    fs::rename(sample.folder(), installed);
    fs::create_directory_symlink(installed, sample.folder());

    for (const fs::path& project : {installed, sample.folder()}) {
        const auto result = testing::runVeltrix(oneCell(project), nullptr, reportingTo(server));
        EXPECT_EQ(result.status, exitStatus::success) << result.err;
        EXPECT_NE(result.err.find("\n1 captured,"), std::string::npos) << result.err;
    }
    EXPECT_EQ(server.connections(), 0);
}

// Blanks the run's own timings and paths out of its output.
std::string withoutTimes(std::string text) {
    static const std::regex seconds(R"(\d+(\.\d+)?\s?(ms|s)\b)");
    return std::regex_replace(text, seconds, "#");
}

TEST_F(RunUsageReport, AServerThatNeverAnswersDelaysTheRunByTheDeadlineAtMost) {
    SampleCopy sample(runtests::iphoneOnly);
    const auto quiet = testing::runVeltrix(oneCell(sample.folder()));

    // The run waits for its report, so how long the server held the report's
    // connection is what the run was delayed by.
    HttpsTestServer server(HttpsTestServer::Mode::silent);
    const auto deadline = 1s;
    const auto reported = testing::runVeltrix(oneCell(sample.folder()), nullptr, reportingTo(server, deadline));

    EXPECT_EQ(reported.status, quiet.status);
    EXPECT_EQ(reported.out, quiet.out);
    EXPECT_EQ(withoutTimes(reported.err), withoutTimes(quiet.err));
    EXPECT_EQ(server.requests().size(), 1u);
    // The report has hung up by now; the server may still be reading that.
    const auto hangUps = server.waitForHangUps(1, 30s);
    ASSERT_EQ(hangUps.size(), 1u) << "the report still holds its connection after the run";
    // Room for a loaded machine between the deadline's timer and the hang-up.
    EXPECT_LT(hangUps[0], deadline + 5s);
}

}  // namespace
}  // namespace veltrix
