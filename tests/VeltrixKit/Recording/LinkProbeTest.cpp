/*
 * Runs the link probes of a FlowRecorder against a scripted simulator and measures them on a
 * manual clock. In the Harness, the driver's next function supplies every screen read, chosen from
 * what the runner was last launched with or asked to open. The LinkProbe tests try one link and
 * check the outcome and the time it took. The LinkFinding tests let findLink take a baseline
 * launch and then try candidate links in turn, and check the links tried, the progress and the new
 * steps. A test that replaces next also replaces the Harness's rules for what is in front.
 */
#include "Elements.h"
#include "ScriptedSimulator.h"
#include "VeltrixKit/Capture/CaptureFailure.h"
#include "VeltrixKit/Recording/FlowRecorder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace veltrix;
using namespace veltrix::testing;
using Kind = LinkCheckOutcome::Kind;

namespace {

// The three screens have no identifier in common, so a destination's identifier fits one of them.
// Labels do repeat: Garden is on two screens and so is Monty.
const std::vector<AccessibilityElement> todayScreen{application(), element("Heading", "Today", "today"),
                                                    element("Button", "Garden", nullptr, {}, nullptr, "AXTabButton")};
const std::vector<AccessibilityElement> gardenScreen{application(), element("Heading", "Garden", "garden-grid"),
                                                     element("Button", "Monty", "plant-card-monty")};
const std::vector<AccessibilityElement> plantScreen{application(), element("Heading", "Monty", "plant-monty"),
                                                    element("StaticText", "Bright light")};

// Builds the system's question whether to open a link. The sheet spans x 40 to 340 and y 300 to
// 500, and up to three buttons fit inside it. The first has its centre at 50 + 45 = 95 and 440 +
// 25 = 465. The button named Elsewhere is at y 700, outside the sheet, so it must not be counted
// among the sheet's buttons.
std::vector<AccessibilityElement> promptScreen(int buttons) {
    std::vector<AccessibilityElement> out{
        element("Application", "SpringBoard"),
        element("Sheet", "Open in \u201CExample\u201D?", nullptr, QRectF(40, 300, 300, 200))};
    for (int i = 0; i < buttons; ++i)
        out.push_back(element("Button", i == 0 ? "Cancel" : "Open", nullptr, QRectF(50 + 100 * i, 440, 90, 50)));
    out.push_back(element("Button", "Elsewhere", nullptr, QRectF(0, 700, 90, 50)));
    return out;
}

// The default timeout is well above the 12 s at which a probe stops polling, so tests that pass no
// timeout meet that limit first.
ElementQuery probed(const char* identifier, double timeout = 30) {
    return ElementQuery{.identifier = identifier, .timeout = timeout};
}

FlowStep launchWith(std::vector<std::string> arguments) {
    return FlowStep::launch(LaunchStep{std::move(arguments), {}});
}

// Holds one recorder with its scripted surroundings. The callbacks keep a pointer to this object,
// so it has to stay where it was built.
struct Harness {
    explicit Harness(std::optional<std::string> launchArgument = "-link") {
        ProjectBundle bundle;
        bundle.project.app.bundleID = "com.example.app";
        bundle.project.flows["garden"] = {launchWith({"-link", "app://garden"}),
                                          FlowStep::waitFor(probed("garden-grid"))};
        // With an argument name, links reach the app through its launch arguments. Without one,
        // the flows have to go as well: the garden flow has a -link argument from which the name
        // could be inferred, and then links would not go through openurl.
        if (launchArgument)
            bundle.project.links = LinkSettings{launchArgument};
        else
            bundle.project.flows.clear();
        Cell cell;
        cell.locale = "en-US";
        recorder = std::make_unique<FlowRecorder>(bundle, cell, Simctl(runner), driver,
                                                  [this](const std::string& line) { lines.push_back(line); });
        // Waits run on the manual clock, so the tests can compare elapsed times exactly.
        recorder->flowClock = clock;
        // The app in front shows what its launch arguments and the last link ask for.
        driver->next = [this]() -> Read {
            // Safari hides the prompt and the prompt hides the app, so they are asked about in
            // that order. The number in FrontmostApp tells whose screen it is: 100 stands for the
            // tested app.
            if (runner->safariRunning)
                return {{element("Application", "Safari"), element("WebView", "page")}, FrontmostApp{7, "Safari"}};
            if (promptShown) return {promptScreen(promptButtons), FrontmostApp{1, "SpringBoard"}};
            return {screen(), FrontmostApp{100, "Example"}};
        };
    }

    std::vector<AccessibilityElement> screen() const {
        if (runner->launchedWith("app://plant/monty") || runner->lastOpened == "https://example.com/plant/monty")
            return plantScreen;
        if (runner->launchedWith("app://garden")) return gardenScreen;
        return todayScreen;
    }

    // Reorders the recorder's parameters so that the ones few tests need come last. Without an
    // expected screen, the destination query alone decides whether the link opened it.
    ProbeResult probe(std::optional<std::string> link, LaunchStep launch, ElementQuery destination,
                      std::optional<std::vector<AccessibilityElement>> screen = std::nullopt,
                      std::vector<FlowStep> then = {}, const Cancellation& c = {}) {
        return recorder->probe(link, launch, then, destination, screen, c);
    }

    std::shared_ptr<ScriptedRunner> runner = std::make_shared<ScriptedRunner>();
    std::shared_ptr<ScriptedDriver> driver = std::make_shared<ScriptedDriver>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<FlowRecorder> recorder;
    std::vector<std::string> lines;
    bool promptShown = false;
    int promptButtons = 2;
};

}  // namespace

TEST(LinkProbe, PlainLaunchComesToRest) {
    Harness h;
    const double start = h.clock->time;
    // Today never fits this destination, and the query allows 30 s. The probe ends early because
    // the screen has stopped changing.
    const ProbeResult result = h.probe(std::nullopt, {}, probed("plant-monty"));
    EXPECT_EQ(result, (ProbeResult{LinkCheckOutcome::otherScreen(), todayScreen}));
    EXPECT_NEAR(h.clock->time - start, 3.0, 1e-9);  // the first unchanged pass after 2.5 s
    EXPECT_EQ(h.runner->count("terminate"), 1);     // the fresh start
}

TEST(LinkProbe, ChangingScreenPollsToTheLimit) {
    // Polling lasts for the query's timeout but no longer than 12 s, so 30 gives 12 and 5 gives 5.
    for (double timeout : {30.0, 5.0}) {
        Harness h;
        int tick = 0;
        h.driver->next = [&]() -> Read {
            auto screen = todayScreen;
            // A new value on each read means no two trees are equal, so the screen never comes to
            // rest.
            screen.back().value = std::to_string(tick++);
            return {screen, FrontmostApp{100, "Example"}};
        };
        const double start = h.clock->time;
        const ProbeResult result = h.probe(std::nullopt, {}, probed("plant-monty", timeout));
        EXPECT_EQ(result.outcome, LinkCheckOutcome::otherScreen());
        ASSERT_TRUE(result.tree);
        // The last value handed out is tick - 1, so the tree returned is that of the last read and
        // not of an earlier one.
        EXPECT_EQ(result.tree->back().value, std::to_string(tick - 1));
        EXPECT_NEAR(h.clock->time - start, std::min(timeout, 12.0), 0.51);
    }
}

TEST(LinkProbe, LinkBackToTheLaunchScreenEndsEarly) {
    Harness h;
    const double start = h.clock->time;
    EXPECT_EQ(h.probe("app://nowhere", {}, probed("plant-monty")).outcome, LinkCheckOutcome::otherScreen());
    EXPECT_NEAR(h.clock->time - start, 12.0, 0.51);  // no plain launch known yet
    // Once the plain launch is known to end on Today, a link that comes to rest on the same screen
    // has plainly led nowhere, and the probe can stop at 3 s. Without that knowledge the link
    // might still be on its way, so the first probe above polls to the limit.
    h.recorder->bareLaunch = todayScreen;
    const double again = h.clock->time;
    EXPECT_EQ(h.probe("app://nowhere", {}, probed("plant-monty")).outcome, LinkCheckOutcome::otherScreen());
    EXPECT_NEAR(h.clock->time - again, 3.0, 1e-9);
}

TEST(LinkProbe, Opens) {
    Harness h;
    // Here an expected screen is given, so the content has to agree as well as the identifier.
    const ProbeResult result = h.probe("app://plant/monty", {}, probed("plant-monty"), plantScreen);
    EXPECT_EQ(result, (ProbeResult{LinkCheckOutcome::opens(), plantScreen}));
    // Another screen's content does not count, even with the identifier there.
    EXPECT_EQ(h.probe("app://plant/monty", {}, probed("plant-monty", 2), gardenScreen).outcome,
              LinkCheckOutcome::otherScreen());
}

TEST(LinkProbe, HalfDrawnReadsAreSkipped) {
    Harness h;
    int reads = 0;
    // Full and one-element reads alternate, so no two reads in a row are alike.
    h.driver->next = [&]() -> Read {
        if (++reads % 2 == 0) return {{application()}, FrontmostApp{100, "Example"}};
        return {todayScreen, FrontmostApp{100, "Example"}};
    };
    const double start = h.clock->time;
    EXPECT_EQ(h.probe(std::nullopt, {}, probed("plant-monty")).outcome, LinkCheckOutcome::otherScreen());
    // The one-element reads between never count as the screen before, so the full reads meet.
    EXPECT_NEAR(h.clock->time - start, 3.0, 1e-9);
}

TEST(LinkProbe, OpenPrompt) {
    // No launch argument, so the link goes through openurl, which is what brings up the system's
    // prompt.
    Harness h(std::nullopt);
    h.promptShown = true;
    EXPECT_EQ(h.probe("app://plant/monty", {}, probed("plant-monty")).outcome, LinkCheckOutcome::asksToOpen());
    // The prompt is answered with its Cancel button, so it doesn't stay in front of the next
    // probe.
    ASSERT_EQ(h.driver->taps.size(), 1u);
    EXPECT_EQ(h.driver->taps[0], QPointF(95, 465));  // the first button's centre
    EXPECT_EQ(h.runner->lastOpened, "app://plant/monty");

    // A sheet with three buttons is some other sheet. It is not tapped away, and the probe runs to
    // its timeout. One button is no open prompt either, as the last line shows.
    h.promptButtons = 3;
    EXPECT_EQ(h.probe("app://plant/monty", {}, probed("plant-monty", 3)).outcome, LinkCheckOutcome::otherScreen());
    EXPECT_EQ(FlowRecorder::openPromptCancel(promptScreen(1)), std::nullopt);
}

TEST(LinkProbe, OwnProcessInFrontIsTheApp) {
    Harness h;
    // The tree looks just like the open prompt, but the process in front is the app. It therefore
    // counts as the app's own sheet: the destination on it is found and no button is tapped.
    auto sheet = promptScreen(2);
    sheet.push_back(element("Heading", "Monty", "plant-monty"));
    h.driver->next = [&]() -> Read { return {sheet, FrontmostApp{100, "Example"}}; };
    EXPECT_EQ(h.probe(std::nullopt, {}, probed("plant-monty")).outcome, LinkCheckOutcome::opens());
    EXPECT_TRUE(h.driver->taps.empty());
}

TEST(LinkProbe, Browser) {
    Harness h(std::nullopt);
    // Safari takes every link here.
    h.runner->browserTakes = [](const std::string&) { return true; };
    const double start = h.clock->time;
    // A custom-scheme link is not retried when Safari takes it.
    EXPECT_EQ(h.probe("app://plant/monty", {}, probed("plant-monty")).outcome, LinkCheckOutcome::openedInBrowser());
    // The app never gets this link, so there is nothing to poll for and the answer comes quickly.
    EXPECT_LT(h.clock->time - start, 2.0);
    // A web link is retried for 20 s first.
    const double web = h.clock->time;
    EXPECT_EQ(h.probe("https://example.com/x", {}, probed("plant-monty")).outcome, LinkCheckOutcome::openedInBrowser());
    // The bounds are loose on purpose: at least 18 s shows that the link was retried, and less
    // than 40 s that the retries end.
    EXPECT_GE(h.clock->time - web, 18.0);
    EXPECT_LT(h.clock->time - web, 40.0);
    // Safari in front after the app had the link: ended and told.
    Harness late(std::nullopt);
    // The flag goes up during a read, after the launch, so Safari comes to the front late. Every
    // read raises it again, so finding it down at the end means Safari was ended after the last
    // read.
    late.driver->next = [&]() -> Read {
        late.runner->safariRunning = true;
        return {{element("Application", "Safari"), element("WebView", "page")}, FrontmostApp{7, "Safari"}};
    };
    EXPECT_EQ(late.probe(std::nullopt, {}, probed("plant-monty")).outcome, LinkCheckOutcome::openedInBrowser());
    EXPECT_FALSE(late.runner->safariRunning);
}

TEST(LinkProbe, Failures) {
    Harness h;
    // A scroll that never finds its element means another screen.
    const std::vector<FlowStep> then{FlowStep::scrollTo(ScrollTarget{probed("nowhere"), ScrollDirection::down, 1})};
    // There is no tree in the result: the probe stopped at the scroll, before it looked for the
    // destination.
    EXPECT_EQ(h.probe(std::nullopt, {}, probed("plant-monty"), std::nullopt, then),
              (ProbeResult{LinkCheckOutcome::otherScreen(), std::nullopt}));

    // Without a process list the app counts as not running, and the Safari question fails.
    h.runner->listFails = true;
    // The failure comes back as an outcome with a reason, not as an exception, so a search can
    // note it against the link.
    const auto failed = h.probe(std::nullopt, {}, probed("plant-monty")).outcome;
    EXPECT_EQ(failed.kind, Kind::failed);
    EXPECT_NE(failed.reason.find("launchctl"), std::string::npos) << failed.reason;
    h.runner->listFails = false;

    std::stop_source stop;
    int reads = 0;
    h.driver->next = [&]() -> Read {
        // The third read falls in the middle of polling. The probe has to notice the stop there
        // and report it as an outcome, like any other failure.
        if (++reads == 3) stop.request_stop();
        return {todayScreen, FrontmostApp{100, "Example"}};
    };
    const auto stopped =
        h.probe(std::nullopt, {}, probed("plant-monty"), std::nullopt, {}, Cancellation(stop.get_token()));
    EXPECT_EQ(stopped.outcome, LinkCheckOutcome::failed("stopped"));
    EXPECT_EQ(stopped.outcome.label(), "couldn't be tried: stopped");
}

TEST(LinkFinding, FindsTheWholeWayLink) {
    Harness h;
    const std::vector<FlowStep> flow{launchWith({"-link", "app://garden"}), FlowStep::tap(probed("plant-card-monty")),
                                     FlowStep::waitFor(probed("plant-monty"))};
    std::vector<std::string> progress;
    const LinkFinding finding = h.recorder->findLink(
        flow, "Monty", {plantScreen, std::nullopt}, [&](int attempt, int total, const std::string& link) {
            progress.push_back(std::to_string(attempt) + "/" + std::to_string(total) + " " + link);
        });
    EXPECT_EQ(finding.link, "app://plant/monty");
    EXPECT_TRUE(finding.wholeWay);
    // The link goes all the way, so the tap is dropped and just the launch with the new link and
    // the wait remain.
    EXPECT_EQ(finding.steps, (std::vector<FlowStep>{launchWith({"-link", "app://plant/monty"}),
                                                    FlowStep::waitFor(probed("plant-monty"))}));
    // The first candidate opens the screen, so the second is never tried.
    EXPECT_EQ(progress, (std::vector<std::string>{"1/2 app://plant/monty"}));
    EXPECT_EQ(h.lines, (std::vector<std::string>{"    link app://plant/monty: opens this screen"}));
    EXPECT_EQ(h.recorder->bareLaunch, gardenScreen);
}

TEST(LinkFinding, Preconditions) {
    Harness h;
    // Neither flow can be searched. The first ends with a wait for something to go, which names no
    // screen, and the second has no launch step to start a probe from.
    ElementQuery gone = probed("spinner");
    gone.absent = true;
    EXPECT_EQ(h.recorder->findLink({FlowStep::launch(), FlowStep::tap(probed("a")), FlowStep::waitFor(gone)}, {}, {}),
              LinkFinding{});
    EXPECT_EQ(h.recorder->findLink(
                  {FlowStep::openURL("app://x"), FlowStep::tap(probed("a")), FlowStep::waitFor(probed("b"))}, {}, {}),
              LinkFinding{});
    // Both are turned away before any simulator command runs and before a line is logged.
    EXPECT_TRUE(h.runner->calls.empty());
    EXPECT_TRUE(h.lines.empty());

    // A plain launch that already shows the screen.
    const LinkFinding remembered = h.recorder->findLink(
        {launchWith({"-link", "app://garden"}), FlowStep::tap(probed("x")), FlowStep::waitFor(probed("garden-grid"))},
        {}, {});
    // The launch alone shows the destination, so every link would seem to open it. That is why
    // none is tried.
    EXPECT_TRUE(remembered.remembersScreen);
    EXPECT_TRUE(remembered.tried.empty());
    EXPECT_EQ(h.lines, (std::vector<std::string>{"    a plain launch already shows this screen: the app reopens "
                                                 "where it was, so links can't be checked"}));
}

TEST(LinkFinding, PromptStopsCustomSchemeProbes) {
    Harness h(std::nullopt);
    // This folder plays the installed app. Its Info.plist gives the scheme app, and the signing
    // output below gives the domain example.com, so both kinds of link are among the candidates.
    QTemporaryDir app;
    std::ofstream(app.filePath("Info.plist").toStdString())
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>CFBundleURLTypes</key>)"
           R"(<array><dict><key>CFBundleURLSchemes</key><array><string>app</string></array></dict></array></dict></plist>)";
    h.runner->appPath = app.path().toStdString();
    h.runner->codesign = {
        0,
        R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
        R"(<key>com.apple.developer.associated-domains</key><array><string>applinks:example.com</string>)"
        R"(</array></dict></plist>)",
        ""};
    // Custom-scheme links raise the prompt and web links go to Safari, so no candidate can succeed
    // and the whole list is walked.
    h.runner->browserTakes = [&](const std::string& link) {
        if (link.starts_with("app:")) h.promptShown = true;
        return link.starts_with("https:");
    };
    // The prompt is in front just while there is a link that was opened last. A read without one
    // lowers the flag and shows Today, so the prompt doesn't leak into a plain launch.
    h.driver->next = [&]() -> Read {
        if (h.runner->safariRunning)
            return {{element("Application", "Safari"), element("WebView", "page")}, FrontmostApp{7, "Safari"}};
        if (h.promptShown && h.runner->lastOpened) return {promptScreen(2), FrontmostApp{1, "SpringBoard"}};
        h.promptShown = false;
        return {todayScreen, FrontmostApp{100, "Example"}};
    };
    const std::vector<FlowStep> flow{FlowStep::launch(), FlowStep::tap(ElementQuery{.label = "Garden"}),
                                     FlowStep::tap(probed("plant-card-monty")),
                                     FlowStep::waitFor(probed("plant-monty"))};
    std::vector<int> attempts;
    const LinkFinding finding =
        h.recorder->findLink(flow, std::nullopt, {}, [&](int attempt, int total, const std::string&) {
            // Three paths on two bases make six links for the whole way, and garden on the same
            // two bases makes two more for the screen before the last tap.
            EXPECT_EQ(total, 8);
            attempts.push_back(attempt);
        });
    std::vector<std::string> tried;
    for (const auto& [link, outcome] : finding.tried) tried.push_back(outcome.code() + " " + link);
    EXPECT_EQ(tried, (std::vector<std::string>{
                         "asksToOpen app://plant/monty", "asksToOpen app://monty", "asksToOpen app://garden/monty",
                         "openedInBrowser https://example.com/plant/monty", "openedInBrowser https://example.com/monty",
                         "openedInBrowser https://example.com/garden/monty", "asksToOpen app://garden",
                         "openedInBrowser https://example.com/garden"}));
    // Numbers 2, 3 and 7 are skipped. After the first prompt the remaining app links are listed as
    // asksToOpen without a probe, but they keep their places in the count of eight.
    EXPECT_EQ(attempts, (std::vector<int>{1, 4, 5, 6, 8}));
    EXPECT_FALSE(finding.link);
    EXPECT_TRUE(finding.metOpenPrompt());
    // One custom-scheme link was opened; the others were listed unprobed.
    const auto custom = std::count_if(h.runner->calls.begin(), h.runner->calls.end(), [](const auto& c) {
        // In an openurl command the link is the fourth word. The size is tested first because
        // shorter commands are in the same list.
        return c.size() > 3 && c[1] == "openurl" && c[3].starts_with("app:");
    });
    EXPECT_EQ(custom, 1);
}

TEST(LinkFinding, ScreenBeforeTheLastTapRetriesOtherScreenLinks) {
    Harness h;
    const ElementQuery gardenLabel{.label = "Garden"};
    // The identifier garden and the label Garden are different queries but give the same word,
    // hence the path garden/garden among the links tried.
    const std::vector<FlowStep> flow{FlowStep::launch(), FlowStep::tap(probed("garden")), FlowStep::tap(gardenLabel),
                                     FlowStep::waitFor(probed("plant-monty"))};
    const LinkFinding finding = h.recorder->findLink(flow, std::nullopt, {});
    std::vector<std::string> tried;
    for (const auto& [link, outcome] : finding.tried) tried.push_back(outcome.code() + " " + link);
    // app://garden reached another screen for the whole way, so the second target tries it again.
    EXPECT_EQ(tried, (std::vector<std::string>{"otherScreen app://garden", "otherScreen app://garden/garden",
                                               "opens app://garden"}));
    EXPECT_EQ(finding.link, "app://garden");
    // The link stops one screen short, so the last tap is kept between the launch and the wait.
    EXPECT_FALSE(finding.wholeWay);
    EXPECT_EQ(finding.steps, (std::vector<FlowStep>{launchWith({"-link", "app://garden"}), FlowStep::tap(gardenLabel),
                                                    FlowStep::waitFor(probed("plant-monty"))}));
}

TEST(LinkFinding, CancelledDuringAProbe) {
    Harness h;
    std::stop_source stop;
    h.driver->next = [&]() -> Read {
        if (h.runner->lastLaunch.size() > 2 && h.runner->launchedWith("app://plant/monty")) stop.request_stop();
        return {h.screen() == plantScreen ? todayScreen : h.screen(), FrontmostApp{100, "Example"}};
    };
    const std::vector<FlowStep> flow{launchWith({"-link", "app://garden"}), FlowStep::tap(probed("plant-card-monty")),
                                     FlowStep::waitFor(probed("plant-monty"))};
    const LinkFinding finding = h.recorder->findLink(flow, std::nullopt, {}, {}, Cancellation(stop.get_token()));
    // The stopped link is recorded as tried, and the search ends there without going on to another
    // candidate.
    ASSERT_EQ(finding.tried.size(), 1u);
    EXPECT_EQ(finding.tried[0],
              (std::pair<std::string, LinkCheckOutcome>{"app://plant/monty", LinkCheckOutcome::failed("stopped")}));
    EXPECT_FALSE(finding.link);
}
