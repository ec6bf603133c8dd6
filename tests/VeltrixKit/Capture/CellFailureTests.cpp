/*
 * Covers what a failed cell tells the user: whether the failing screen looks like a sign-out, how
 * that sentence is worded and how seconds are printed. signOutField weighs the password field in
 * the saved tree, the flow's own steps, and the front process id against the answer of launchctl.
 * The trees are built in memory and launchctl is scripted, so each case changes just the evidence
 * it is about.
 */
#include "VeltrixKit/Capture/CaptureRunner.h"

#include "tests/VeltrixKit/Capture/FlowScripted.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"

#include <gtest/gtest.h>

namespace veltrix {
namespace {

using fixtures::node;

// The scripted runner finds its answer by the whole command line, so this has to match what the
// runner sends for device U1.
const std::string launchctlList = "/usr/bin/xcrun simctl spawn U1 launchctl list";

// A failing screen: the app (with a process id when given), a title and a password field.
CaptureRunner::FailureTree failureTree(std::optional<int> frontPid, bool password = true) {
    auto field = node("TextField", "Password", {0, 0, 10, 10});
    // Only the subrole makes it a password field. Without it the field keeps the label Password,
    // which must not be enough.
    if (password) field["subrole"] = "AXSecureTextField";
    auto snapshot = fixtures::screen({node("StaticText", "Welcome back"), field}, frontPid);
    CaptureRunner::FailureTree tree;
    tree.raw = snapshot.raw;
    tree.elements = snapshot.elements;
    if (password) {
        // Index 2 because the app is element 0 and the title element 1.
        tree.secureField = snapshot.elements[2];
        tree.secureFieldIndex = 2;
    }
    return tree;
}

TEST(CellFailure, SignOutIsOnlyAnUnaskedPasswordFieldOfTheAppItself) {
    ElementQuery welcome;
    welcome.label = "Welcome back";
    struct Case {
        const char* what;
        CaptureRunner::FailureTree tree;
        std::vector<FlowStep> steps;
        std::optional<std::string> launchctlAnswer;  // absent: the question fails
        bool signedOut;
    };
    // Tab separated as launchctl prints it: process id 77, last exit status 0, then the label
    // holding the bundle id.
    const std::string ours = "77\t0\tUIKitApplication:com.example.moss[1][rb-legacy]\n";
    // With front process 77 and launchctl naming 77 for the app, the field counts; with front
    // process 12 it belongs to another app. An empty answer or a failed question gives no match,
    // so no sign-out is claimed. When the tree names no front process there is nothing to compare,
    // and the field counts even though launchctl would fail.
    const std::vector<Case> cases{
        {"no tree", CaptureRunner::FailureTree{}, {}, ours, false},
        {"no password field", failureTree(77, false), {}, ours, false},
        {"the flow waits for this screen", failureTree(77), {FlowStep::waitFor(welcome)}, ours, false},
        {"no front app named", failureTree(std::nullopt), {}, std::nullopt, true},
        {"the app is in front", failureTree(77), {}, ours, true},
        {"another app is in front", failureTree(12), {}, ours, false},
        {"the app is not running", failureTree(77), {}, "", false},
        {"the process question fails", failureTree(77), {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto runner = std::make_shared<fixtures::ScriptedRunner>();
        if (c.launchctlAnswer)
            runner->set(launchctlList, 0, *c.launchctlAnswer);
        else
            runner->set(launchctlList, 1, {}, "launchctl failed");
        ProjectBundle bundle;
        bundle.project.app.bundleID = "com.example.moss";
        CaptureRunner capture(bundle, Simctl(runner), std::make_shared<fixtures::ScriptedDriver>(),
                              [](const std::string&) {});
        auto field = capture.signOutField(c.tree, c.steps, "U1");
        EXPECT_EQ(field.has_value(), c.signedOut) << c.what;
        if (field) {
            EXPECT_EQ(field->label, "Password") << c.what;
        }
    }
}

TEST(CellFailure, SignOutSentenceNamesTheClockOnlyWhenItWasOnAfterASignIn) {
    const std::string base = "The app is showing a sign-in screen, so it has probably signed out.";
    const std::string clock =
        " This happened with the app clock set: apps that end sessions when their clock moves do this.";
    // The clock sentence needs both flags. The original error stays at the end in brackets in all
    // three cases.
    EXPECT_EQ(CaptureRunner::signOutSentence("Boom.", true, true), base + clock + " (Boom.)");
    EXPECT_EQ(CaptureRunner::signOutSentence("Boom.", true, false), base + " (Boom.)");
    EXPECT_EQ(CaptureRunner::signOutSentence("Boom.", false, true), base + " (Boom.)");
}

// Whole numbers gain a ".0", so 2 prints as "2.0", while 1.25 keeps its digits and isn't rounded.
TEST(CellFailure, SecondsAlwaysCarryAFraction) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const auto& c : {Case{2, "2.0"}, Case{0, "0.0"}, Case{1.25, "1.25"}, Case{0.1, "0.1"}, Case{12.5, "12.5"}})
        EXPECT_EQ(CaptureRunner::secondsText(c.seconds), c.text);
}

}  // namespace
}  // namespace veltrix
