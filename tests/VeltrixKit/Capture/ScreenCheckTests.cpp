/*
 * Checks what SettledScreenCheck makes of a settled screen's accessibility tree: a result, a
 * warning line, or an exception. Each Fixture queues one launchctl listing in the scripted runner
 * and a list of snapshot texts in the scripted driver, then runs the real checker over both. The
 * checker looks up the app's pid before it reads the screen, so listing and snapshot must agree on
 * the pid for the app to count as in front.
 */
#include "DriverScriptedRunner.h"

#include "VeltrixKit/Capture/SettledScreenCheck.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <gtest/gtest.h>

#include <deque>

using namespace veltrix;
using veltrix::testing::ScriptedRunner;

namespace {

// Reads from a list; an empty snapshot text stands for a missing reader.
struct ScriptedDriver : AccessibilityDriver {
    std::deque<std::string> screens;
    int reads = 0;
    AccessibilitySnapshot snapshot(const std::string&, const Cancellation&) override {
        // Counted before the throws below, so a read that fails counts too.
        ++reads;
        std::string next = screens.front();
        // The last text stays in the list, so a fixture with one text answers a second read with
        // the same screen. The list must not start empty, since front() needs an element.
        if (screens.size() > 1) screens.pop_front();
        if (next == "missing") throw VeltrixError::accessibilityReaderMissing();
        if (next == "fails") throw VeltrixError::commandFailed("axe", 1, "busy");
        return AccessibilitySnapshot::parse(QByteArray::fromStdString(next));
    }
    void tap(const std::string&, QPointF, const Cancellation&) override {}
};

// Pid 123 is also the Application's pid in appOnly, appScreen and signIn; otherApp and alert use
// other pids so that the comparison fails.
const std::string launchctlListing = "PID\tStatus\tLabel\n123\t0\tUIKitApplication:com.example.app[1a2b][rb-legacy]\n";
const std::string appOnly = R"([{"type":"Application","pid":123,"AXLabel":"App"}])";
const std::string appScreen =
    R"([{"type":"Application","pid":123,"AXLabel":"App","children":[{"type":"Button","AXLabel":"Go"}]}])";
const std::string signIn =
    R"([{"type":"Application","pid":123,"children":[{"type":"TextField","AXLabel":"Password","subrole":"AXSecureTextField"}]}])";
// The space and line break around the name show that the message trims it to "Mail".
const std::string otherApp = R"([{"type":"Application","pid":999,"AXLabel":" Mail\n"}])";
const std::string alert = R"([{"type":"Application","pid":7,"AXLabel":"SpringBoard"},{"type":"Alert"}])";

struct Fixture {
    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    Simctl simctl{runner};
    ScriptedDriver driver;
    std::vector<std::string> lines;

    explicit Fixture(std::vector<std::string> screens, std::string processes = launchctlListing) {
        driver.screens.assign(screens.begin(), screens.end());
        runner->reply({0, processes, ""});
    }
    SettledScreen check(const std::vector<FlowStep>& steps = {FlowStep::tap({})}) {
        SettledScreenCheck checker{simctl, driver, [this](const std::string& l) { lines.push_back(l); },
                                   std::chrono::milliseconds(0)};
        return checker.check("U", "com.example.app", steps);
    }
};

ElementQuery labelled(std::string label, bool absent = false) {
    ElementQuery q;
    q.label = std::move(label);
    q.absent = absent;
    return q;
}

}  // namespace

TEST(ScreenCheck, AppScreenIsSignedInWithItsTree) {
    Fixture f({appScreen});
    EXPECT_EQ(f.check(), (SettledScreen{true, QByteArray::fromStdString(appScreen)}));
    EXPECT_EQ(f.driver.reads, 1);
    EXPECT_EQ(f.runner->calls[0].arguments, (std::vector<std::string>{"simctl", "spawn", "U", "launchctl", "list"}));
}

TEST(ScreenCheck, MissingReaderWarnsAndGoesOn) {
    Fixture f({"missing"});
    EXPECT_EQ(f.check(), (SettledScreen{false, std::nullopt}));
    EXPECT_EQ(f.lines, std::vector<std::string>{
                           "    \u26A0\uFE0E couldn't check that the app is in front, or for a sign-in screen"});
    // Unlike a sparse screen, a missing reader isn't tried again.
    EXPECT_EQ(f.driver.reads, 1);
}

TEST(ScreenCheck, SparseScreenIsReadTwiceAndGivesNoTree) {
    Fixture f({appOnly});
    EXPECT_EQ(f.check(), (SettledScreen{false, std::nullopt}));
    // appOnly has nothing under its Application, so the checker reads once more; the list repeats
    // the same text, and the result stays without a tree.
    EXPECT_EQ(f.driver.reads, 2);
    EXPECT_TRUE(f.lines.empty());

    Fixture failing({"fails"});
    EXPECT_EQ(failing.check(), (SettledScreen{false, std::nullopt}));
    EXPECT_EQ(failing.lines.size(), 1u);
}

// The sentence of the AnotherAppInFront that the check throws, and how many reads it took.
std::pair<std::string, int> frontFailure(const std::string& screen) {
    Fixture f({screen});
    try {
        f.check();
    } catch (const AnotherAppInFront& error) {
        return {error.description(), f.driver.reads};
    }
    return {"nothing thrown", f.driver.reads};
}

TEST(ScreenCheck, AnotherAppInFront) {
    // A sparse screen of another app is returned after the first read.
    EXPECT_EQ(frontFailure(otherApp),
              std::pair(std::string("Mail was in front, so nothing was saved. Check the flow's steps."), 1));
    EXPECT_EQ(frontFailure(alert).first, "Another app or a system alert was in front, so nothing was saved.");

    // Without a pid from launchctl ("-" or not listed) there is nothing to compare.
    for (const std::string& processes : {std::string("-\t0\tUIKitApplication:com.example.app[1]\n"), std::string()}) {
        // Pid 999 would count as another app if the listing gave a pid to compare; the Button
        // keeps the screen from being sparse.
        Fixture unknown({R"([{"type":"Application","pid":999},{"type":"Button"}])"}, processes);
        EXPECT_TRUE(unknown.check().signedIn);
    }
}

TEST(ScreenCheck, PasswordFieldUnlessTheFlowAskedForIt) {
    struct Case {
        std::vector<FlowStep> steps;
        bool asks;
    };
    // A password field is accepted when the flow waits for its label and no tap follows. A plain
    // wait(1) afterwards changes nothing, while a tap on Go turns the same screen into a
    // SignInScreen error. So do a wait for the field to be absent, a wait for another label and an
    // empty flow.
    const Case cases[] = {
        {{FlowStep::waitFor(labelled("Password"))}, true},
        {{FlowStep::waitFor(labelled("Password")), FlowStep::wait(1)}, true},
        {{FlowStep::waitFor(labelled("Password")), FlowStep::tap(labelled("Go"))}, false},
        {{FlowStep::waitFor(labelled("Password", true))}, false},
        {{FlowStep::waitFor(labelled("Elsewhere"))}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        Fixture f({signIn});
        if (c.asks) {
            EXPECT_EQ(f.check(c.steps), (SettledScreen{false, QByteArray::fromStdString(signIn)}));
        } else {
            try {
                f.check(c.steps);
                ADD_FAILURE() << "expected SignInScreen for " << c.steps.size() << " steps";
            } catch (const SignInScreen& error) {
                EXPECT_EQ(error.tree(), QByteArray::fromStdString(signIn));
            }
        }
    }
}

TEST(ScreenCheck, SimulatorToolFailurePasses) {
    Fixture f({appScreen});
    // Drops the listing the constructor queued, so that launchctl gets the failing reply.
    f.runner->answers.clear();
    f.runner->reply({2, "", "no device"});
    EXPECT_THROW(f.check(), VeltrixError);
    // The pid lookup comes first and its error ends the check before any read.
    EXPECT_EQ(f.driver.reads, 0);
}
