#include "DriverScriptedRunner.h"

#include "VeltrixKit/Capture/AXeDriver.h"
#include "VeltrixKit/Core/Json.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <gtest/gtest.h>

using namespace veltrix;
using veltrix::testing::ScriptedRunner;

namespace {

using Args = std::vector<std::string>;

struct OnlyReads : AccessibilityDriver {
    AccessibilitySnapshot snapshot(const std::string&, const Cancellation&) override { return {}; }
    void tap(const std::string&, QPointF, const Cancellation&) override {}
};

}  // namespace

TEST(Driver, ArgumentListsOfEachCommand) {
    auto runner = std::make_shared<ScriptedRunner>();
    const QByteArray document = R"([{"type":"Application","children":[{"type":"Button","AXLabel":"Go"}]}])";
    runner->reply({0, document.toStdString(), ""});
    AXeDriver driver("/tools/axe", runner);

    const AccessibilitySnapshot snapshot = driver.snapshot("UDID-1");
    EXPECT_EQ(snapshot.raw, document);
    ASSERT_EQ(snapshot.elements.size(), 2u);
    EXPECT_EQ(snapshot.elements[1].label, "Go");
    driver.tap("UDID-1", {100, 250});
    driver.swipe("UDID-1", {195.25, 600}, {195.25, 400.04});

    ASSERT_EQ(runner->calls.size(), 3u);
    for (const auto& call : runner->calls) {
        EXPECT_EQ(call.executable, "/tools/axe");
        EXPECT_TRUE(call.environment.empty());
    }
    EXPECT_EQ(runner->calls[0].arguments, (Args{"describe-ui", "--udid", "UDID-1"}));
    EXPECT_EQ(runner->calls[1].arguments,
              (Args{"touch", "-x", "100.0", "-y", "250.0", "--down", "--up", "--udid", "UDID-1"}));
    EXPECT_EQ(runner->calls[2].arguments, (Args{"swipe", "--start-x", "195.2", "--start-y", "600.0", "--end-x", "195.2",
                                                "--end-y", "400.0", "--duration", "0.3", "--udid", "UDID-1"}));
}

TEST(Driver, FailingToolAndUnreadableOutput) {
    auto runner = std::make_shared<ScriptedRunner>();
    runner->reply({1, "", "  no such device\n"});
    AXeDriver driver("/tools/axe", runner);
    try {
        driver.snapshot("U");
        FAIL() << "expected commandFailed";
    } catch (const VeltrixError& error) {
        EXPECT_EQ(error, VeltrixError::commandFailed("/tools/axe describe-ui --udid U", 1, "no such device"));
    }
    runner->answers.clear();
    runner->reply({0, "{\"not\":\"a list\"}", ""});
    EXPECT_THROW(driver.snapshot("U"), json::DecodingError);
}

TEST(Driver, MissingToolAndDefaultSwipe) {
    auto runner = std::make_shared<ScriptedRunner>();
    qputenv("LUMENO_AXE", "/nonexistent/axe");
    AXeDriver searching(std::nullopt, runner);
    EXPECT_THROW(searching.snapshot("U"), VeltrixError);
    EXPECT_THROW(searching.tap("U", {1, 1}), VeltrixError);
    qunsetenv("LUMENO_AXE");
    EXPECT_TRUE(runner->calls.empty());

    OnlyReads reads;
    try {
        reads.swipe("U", {0, 0}, {1, 1});
        FAIL() << "expected accessibilityReaderMissing";
    } catch (const VeltrixError& error) {
        EXPECT_EQ(error, VeltrixError::accessibilityReaderMissing());
    }
}
