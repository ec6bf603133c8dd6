#include "VeltrixKit/Simulator/ProcessRunner.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/StandInHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrix {
namespace {

const std::string mossgate = veltrix::testing::buildPath("/Mossgate.app");
const std::string projects = veltrix::testing::sourcePath("/tests/projects/");

// Mossgate on the stand-in's iPhone 16 Pro Max, under a home of the test's own.
class LinkCheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip or a failed assertion in SetUp keeps the test body from running, so no test
        // starts without a booted device. Inside this namespace testing:: means veltrix::testing,
        // which is why GoogleTest's own is written with a leading ::.
        if (!testing::StandInHome::available(mossgate)) GTEST_SKIP() << "needs the stand-ins and Mossgate built";
        mac.bootListed("iPhone 16 Pro Max", mossgate);
        ASSERT_FALSE(mac.udid.empty());
    }
    // The method shares its name with the namespace. The qualified name in its body still works,
    // because lookup before :: considers only namespaces, types and templates.
    ProcessResult veltrix(std::vector<std::string> arguments, Environment environment = {}) {
        arguments.insert(arguments.begin(), "link-check");
        return runner.run(veltrix::testing::buildPath("/bin/veltrix"), arguments, environment, {});
    }

    testing::StandInHome mac;
    SystemProcessRunner runner;
};

TEST_F(LinkCheckCommand, FindsTheLinkOfATappedScreen) {
    const ProcessResult text = veltrix({"-p", projects + "link-plant", "--flow", "plant-by-tap"});
    EXPECT_EQ(text.exitCode, 0) << text.stderr;
    EXPECT_EQ(text.stdout,
              "plant-by-tap on iphone-6.9 (iPhone 16 Pro Max):\n"
              "  \u2713 mossgate://plant/monty: opens this screen\n"
              "mossgate://plant/monty opens this screen directly. In place of the flow's steps:\n"
              "  {\"launch\":{\"arguments\":[\"-link\",\"mossgate://plant/monty\"]}}\n"
              "  {\"waitFor\":{\"identifier\":\"plant-monty\"}}\n");
    EXPECT_NE(text.stderr.find("▸ iphone-6.9: iPhone 16 Pro Max ("), std::string::npos) << text.stderr;

    const ProcessResult json = veltrix({"-p", projects + "link-plant", "--flow", "plant-by-tap", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    // With --json the progress lines that the text form writes to stderr are gone.
    EXPECT_EQ(json.stderr, "");
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(json.stdout)).object();
    EXPECT_EQ(report.value("opens").toString(), "mossgate://plant/monty");
    EXPECT_TRUE(report.value("wholeWay").toBool());
    EXPECT_EQ(report.value("launchArgument").toString(), "-link");
    EXPECT_EQ(report.value("steps").toArray().size(), 2);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the
    // full list also fails when a field is added, such as the "note" that the prompt test looks
    // for.
    EXPECT_EQ(report.keys(), (QStringList{"device", "flow", "frame", "launchArgument", "opens", "simulator", "steps",
                                          "tried", "wholeWay"}));
    // These two look at the raw text because parsing would hide the difference: an escaped slash
    // decodes to the same string as a plain one.
    EXPECT_EQ(json.stdout.find("null"), std::string::npos);
    EXPECT_NE(json.stdout.find("mossgate://plant/monty"), std::string::npos);  // slashes as they are
}

TEST_F(LinkCheckCommand, CustomSchemeLinksMeetThePrompt) {
    const ProcessResult result = veltrix({"-p", projects + "link-prompt", "--flow", "plant-by-tabs"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.stdout,
              "plant-by-tabs on iphone-6.9 (iPhone 16 Pro Max):\n"
              "  \u2717 mossgate://plant/monty: iOS asked \u201COpen in \u2026?\u201D\n"
              "  \u2717 mossgate://monty: iOS asked \u201COpen in \u2026?\u201D\n"
              "  \u2717 mossgate://garden/monty: iOS asked \u201COpen in \u2026?\u201D\n"
              "  \u2717 mossgate://garden: iOS asked \u201COpen in \u2026?\u201D\n"
              "No link opens this screen; the taps stay.\n"
              "iOS asks \u201COpen in \u2026?\u201D before handing a custom-scheme link to an app opened from outside "
              "it, and nobody answers that during a run. If the app takes the link at launch, set "
              "links.launchArgument in project.json (for example \"-link\").\n");
    // Only the first was opened; the rest were listed without a try.
    EXPECT_EQ(result.stderr.find("link mossgate://monty"), std::string::npos) << result.stderr;

    const ProcessResult stolen = veltrix({"-p", projects + "link-prompt", "--flow", "plant-by-tabs", "--json"},
                                         {{"LUMENO_STANDIN_BROWSER_STEALS", "1"}});
    EXPECT_EQ(stolen.exitCode, 1);
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(stolen.stdout)).object();
    const QJsonArray tried = report.value("tried").toArray();
    EXPECT_EQ(tried.size(), 4);
    for (const auto& entry : tried) EXPECT_EQ(entry.toObject().value("result").toString(), "openedInBrowser");
    EXPECT_FALSE(report.contains("note"));
    EXPECT_FALSE(report.contains("launchArgument"));
    EXPECT_FALSE(report.contains("opens"));
}

TEST_F(LinkCheckCommand, SampleTodayHasNothingToTry) {
    // Having no candidate link also ends with 1, the same as when every candidate fails; the text
    // is what tells the two apart.
    const ProcessResult result = veltrix({"-p", veltrix::testing::sourcePath("/SampleProject"), "--flow", "today"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.stdout,
              "today on iphone-6.9 (iPhone 16 Pro Max):\n"
              "  No link to try: nothing the flow taps or shows suggests one.\n"
              "No link opens this screen; the taps stay.\n");
    EXPECT_NE(result.stderr.find("    a plain launch already shows this screen"), std::string::npos);
}

TEST_F(LinkCheckCommand, RefusalsBeforeAnySimulatorWork) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The second flow exists in the project, but no frame uses it on the iPad, so it has a message
    // of its own.
    const Case cases[] = {
        {{"--flow", "nowhere"}, "Error: No flow named \"nowhere\"\n"},
        {{"--flow", "plant-by-tap", "--device", "ipad-13"}, "Error: No frame on ipad-13 uses the flow plant-by-tap\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-p", projects + "link-plant"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult result = veltrix(arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.stdout, "");
        // Stderr must equal the error exactly. The device line that a normal run prints there
        // would break the match, which shows that the refusal comes first.
        EXPECT_EQ(result.stderr, c.error);
    }
}

}  // namespace
}  // namespace veltrix
