#include "VeltrixKit/Capture/AppQuit.h"
#include "VeltrixKit/Capture/FlowPlayer.h"
#include "VeltrixKit/Capture/ScreenGeometry.h"

#include "tests/VeltrixKit/Capture/FlowScripted.h"
#include "tests/VeltrixKit/Simulator/ScriptedRunner.h"
#include "tests/support/CommaDecimalLocale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace veltrix {
namespace {

using fixtures::node;
using fixtures::screen;
using ::testing::ElementsAre;

const std::string launchctlCommand = "/usr/bin/xcrun simctl spawn U1 launchctl list";
const std::string safariRunning = "1\t0\tUIKitApplication:com.apple.mobilesafari[1][rb-legacy]\n";

struct FlowPlayerTest : ::testing::Test {
    std::shared_ptr<fixtures::ScriptedRunner> runner = std::make_shared<fixtures::ScriptedRunner>();
    std::shared_ptr<fixtures::ScriptedDriver> driver = std::make_shared<fixtures::ScriptedDriver>();
    std::shared_ptr<fixtures::VirtualClock> clock = std::make_shared<fixtures::VirtualClock>();
    std::vector<std::string> notes;
    std::vector<std::string> logs;

    FlowPlayer player() {
        FlowPlayer p(Simctl(runner), driver, "com.example.moss");
        p.udid = "U1";
        p.clock = clock;
        p.note = [this](const std::string& text) { notes.push_back(text); };
        p.log = [this](const std::string& text) { logs.push_back(text); };
        driver->clock = clock.get();
        return p;
    }
    static FlowPlayer::LaunchEnvironment noEnvironment() {
        return [](const LaunchStep&) { return std::map<std::string, std::string>{}; };
    }
};

TEST_F(FlowPlayerTest, LaunchCarriesLocaleArgumentsStepArgumentsAndPrefixedEnvironment) {
    LaunchStep step{{"-demo", "1"}, std::map<std::string, std::string>{{"FROM_STEP", "x"}}};
    std::optional<LaunchStep> seen;
    player().perform(FlowStep::launch(step), "de-DE", [&](const LaunchStep& s) {
        seen = s;
        return std::map<std::string, std::string>{{"LUMENO_FIXTURES", "garden"}, {"FROM_STEP", "x"}};
    });
    ASSERT_EQ(runner->calls.size(), 1u);
    EXPECT_EQ(runner->calls[0].line(),
              "/usr/bin/xcrun simctl launch --terminate-running-process U1 com.example.moss -AppleLanguages (de-DE) "
              "-AppleLocale de_DE -demo 1");
    EXPECT_EQ(runner->calls[0].environment,
              (Environment{{"SIMCTL_CHILD_FROM_STEP", "x"}, {"SIMCTL_CHILD_LUMENO_FIXTURES", "garden"}}));
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, step);
    EXPECT_TRUE(notes.empty());
}

TEST_F(FlowPlayerTest, FailedLaunchIsTheCommandError) {
    runner->fallback = [](const fixtures::Call&) { return ProcessResult{4, {}, "no such app"}; };
    try {
        player().perform(FlowStep::launch(), "en-US", noEnvironment());
        FAIL() << "no error";
    } catch (const VeltrixError& error) {
        EXPECT_TRUE(error.is<VeltrixError::CommandFailed>());
    }
}

TEST_F(FlowPlayerTest, WaitReturnsTheFirstMatchAfterUnreadableAndFailedReads) {
    driver->answer(screen({}));  // only the app itself: not readable yet
    driver->fail(VeltrixError::commandFailed("axe describe-ui", 1, "busy"));
    driver->answer(screen({node("Button", "Save", {10, 10, 20, 20}, "first"), node("Button", "Save", {}, "second")}));
    ElementQuery query;
    query.label = "Save";
    query.timeout = 5;
    auto element = player().waitFor(query, false);
    ASSERT_TRUE(element);
    EXPECT_EQ(element->identifier, "first");
    EXPECT_EQ(driver->snapshots, 3);
    EXPECT_THAT(clock->sleeps, ElementsAre(0.5, 0.5));
    EXPECT_THAT(notes, ElementsAre("found label \"Save\" after 1.0s"));
}

// Qt sets the C library's locale from the environment; the log reads the same everywhere.
TEST_F(FlowPlayerTest, WaitNoteKeepsItsDecimalPointUnderACommaLocale) {
    testing::CommaDecimalLocale comma;
    ASSERT_EQ(comma.problem(), "");
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    driver->answer(screen({}));
    driver->answer(screen({}));
    driver->answer(screen({}));
    driver->answer(screen({node("Button", "Save", {10, 10, 20, 20}, "first")}));
    ElementQuery query;
    query.label = "Save";
    query.timeout = 5;
    ASSERT_TRUE(player().waitFor(query, false));
    EXPECT_THAT(notes, ElementsAre("found label \"Save\" after 1.5s"));
}

TEST_F(FlowPlayerTest, ZeroTimeoutReadsOnceAndTimesOutWithClosestMatchesAndTheLastTree) {
    auto shown = screen({node("Button", "Saved", {0, 0, 10, 10}, "save")});
    driver->answer(shown);
    ElementQuery query;
    query.identifier = "save";
    query.label = "Save";
    query.timeout = 0;
    try {
        player().perform(FlowStep::tap(query), "en-US", noEnvironment());
        FAIL() << "no error";
    } catch (const ElementWaitTimeout& timeout) {
        EXPECT_EQ(driver->snapshots, 1);
        EXPECT_EQ(timeout.tree, shown.raw);
        EXPECT_EQ(timeout.description(), timeout.error.description());
        EXPECT_EQ(timeout.error, VeltrixError::elementWaitTimedOut(query.description(), 0));
        EXPECT_TRUE(timeout.failure.isTap);
        EXPECT_EQ(timeout.failure.step, 0);
        EXPECT_EQ(timeout.failure.query, query);
        EXPECT_FALSE(timeout.failure.flow);
        EXPECT_EQ(timeout.failure.closest, closestMatches(query, shown.elements, 3));
        EXPECT_FALSE(timeout.failure.closest.empty());
    }
    EXPECT_TRUE(driver->taps.empty());
    EXPECT_TRUE(notes.empty());
}

// An element that never shows because the app ended is said to be the app's
// ending; with the app running, or a list that says nothing, it stays the wait.
TEST_F(FlowPlayerTest, AWaitWhoseAppEndedSaysTheAppQuit) {
    driver->answer(screen({node("Button", "Garden", {0, 0, 10, 10}, "garden")}));
    ElementQuery query;
    query.identifier = "save";
    query.timeout = 0;
    const std::pair<std::string, bool> listings[] = {
        {"-\t0\tUIKitApplication:com.example.moss[2][rb-legacy]\n" + safariRunning, true},
        {safariRunning, true},
        {"12\t0\tUIKitApplication:com.example.moss[2][rb-legacy]\n", false},
        {"", false},
    };
    for (const auto& [listing, ended] : listings) {
        runner->set(launchctlCommand, 0, listing);
        try {
            player().perform(FlowStep::waitFor(query), "en-US", noEnvironment());
            ADD_FAILURE() << "no error";
        } catch (const AppQuit& quit) {
            EXPECT_TRUE(ended) << listing;
            EXPECT_EQ(quit.description(),
                      "The app isn't running: it quit or crashed before identifier \"save\" showed.");
        } catch (const ElementWaitTimeout&) {
            EXPECT_FALSE(ended) << listing;
        }
    }
}

// An app that crashed at launch ends its wait within a few seconds, not at the
// query's time-out; one that runs on is asked only every few seconds.
TEST_F(FlowPlayerTest, AWaitEndsAsSoonAsTheAppHasGone) {
    driver->answer(screen({node("Button", "Garden", {0, 0, 10, 10}, "garden")}));
    ElementQuery query;
    query.identifier = "save";
    query.timeout = 30;
    runner->set(launchctlCommand, 0, safariRunning);
    const double start = clock->t;
    EXPECT_THROW(player().perform(FlowStep::waitFor(query), "en-US", noEnvironment()), AppQuit);
    EXPECT_LE(clock->t - start, FlowPlayer::appCheckPause + FlowPlayer::readPause);

    runner->calls.clear();
    runner->set(launchctlCommand, 0, "12\t0\tUIKitApplication:com.example.moss[2][rb-legacy]\n");
    EXPECT_THROW(player().perform(FlowStep::waitFor(query), "en-US", noEnvironment()), ElementWaitTimeout);
    const auto asked = std::count_if(runner->calls.begin(), runner->calls.end(),
                                     [](const fixtures::Call& call) { return call.line() == launchctlCommand; });
    EXPECT_GE(asked, 2);
    EXPECT_LE(asked, 16);  // at most every 2 s of the 30, and once when the time is up
}

TEST_F(FlowPlayerTest, OneElementTreeNeverSatisfiesEvenAnAbsenceQueryAndIsTheFailureTree) {
    auto lone = AccessibilitySnapshot::parse(R"([{"type":"Application","AXLabel":"Mossgate"}])");
    driver->answer(lone);
    ElementQuery query;
    query.label = "Gone";
    query.absent = true;
    query.timeout = 1;
    try {
        player().waitFor(query, false);
        FAIL() << "no error";
    } catch (const ElementWaitTimeout& timeout) {
        EXPECT_EQ(timeout.tree, lone.raw);
        EXPECT_EQ(driver->snapshots, 3);  // at 0, 0.5 and 1.0 s
    }
}

TEST_F(FlowPlayerTest, ReadErrorInTheLastPollIsThrownItselfAndReaderMissingAtOnce) {
    driver->answer(screen({node("Button", "Other")}));
    driver->fail(VeltrixError::commandFailed("axe describe-ui", 2, "gone"));
    ElementQuery query;
    query.label = "Save";
    query.timeout = 0.5;
    try {
        player().waitFor(query, false);
        FAIL() << "no error";
    } catch (const VeltrixError& error) {
        EXPECT_TRUE(error.is<VeltrixError::CommandFailed>());
    }

    driver->reads.clear();
    driver->snapshots = 0;
    driver->fail(VeltrixError::accessibilityReaderMissing());
    query.timeout = 30;
    EXPECT_THROW(player().waitFor(query, false), VeltrixError);
    EXPECT_EQ(driver->snapshots, 1);
}

TEST_F(FlowPlayerTest, TapHitsTheCentreAndNotesFoundThenTapped) {
    driver->answer(screen({node("Button", "Save", {10, 20, 100, 40})}));
    ElementQuery query;
    query.label = "Save";
    player().perform(FlowStep::tap(query), "en-US", noEnvironment());
    EXPECT_THAT(driver->taps, ElementsAre(QPointF(60, 40)));
    EXPECT_THAT(notes, ElementsAre("found label \"Save\" after 0.0s", "tapped label \"Save\""));
}

TEST_F(FlowPlayerTest, TapWithoutAFrameIsACaptureFailure) {
    ElementQuery absent;
    absent.label = "Spinner";
    absent.absent = true;
    ElementQuery frameless;
    frameless.label = "Save";
    for (const auto& query : {absent, frameless}) {
        driver->reads.clear();
        driver->answer(screen({node("Button", "Save")}));
        try {
            player().perform(FlowStep::tap(query), "en-US", noEnvironment());
            FAIL() << "no error for " << query.description();
        } catch (const CaptureFailure& failure) {
            EXPECT_EQ(failure.description(), "matched " + query.description() + " but the reader gave no frame to tap");
        }
    }
    EXPECT_EQ(absent.description().rfind("absence of ", 0), 0u);
    EXPECT_TRUE(driver->taps.empty());
}

TEST_F(FlowPlayerTest, LinkThatKeepsOpeningInTheBrowserRetriesOnScheduleThenFails) {
    runner->set(launchctlCommand, 0, safariRunning);
    std::vector<double> opened;
    double start = clock->t;
    runner->onCall("/usr/bin/xcrun simctl openurl U1 moss://garden", [&](const fixtures::Call&) {
        opened.push_back(clock->t - start);
        return ProcessResult{};
    });
    try {
        player().perform(FlowStep::openURL("moss://garden"), "en-US", noEnvironment());
        FAIL() << "no error";
    } catch (const VeltrixError& error) {
        EXPECT_EQ(error, VeltrixError::linkOpenedInBrowser("moss://garden"));
    }
    EXPECT_THAT(opened, ElementsAre(0, 3.5, 9, 18.5, 36, 53.5));
    std::vector<std::string> expected;
    for (int n : {2, 4, 8, 16, 16})
        expected.push_back("link opened in Safari; the app's link association may still be loading, retrying in " +
                           std::to_string(n) + "s");
    EXPECT_EQ(notes, expected);
    EXPECT_DOUBLE_EQ(clock->t - start, 55);
    // The browser is ended before each attempt and after each one that it took.
    auto lines = runner->lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "/usr/bin/xcrun simctl terminate U1 com.apple.mobilesafari"), 12);
}

TEST_F(FlowPlayerTest, LinkClaimedByTheAppReturnsAfterOneCheck) {
    runner->set(launchctlCommand, 0, "1\t0\tUIKitApplication:com.example.moss[2][rb-legacy]\n");
    player().openClaimed("moss://garden");
    EXPECT_THAT(runner->lines(), ElementsAre("/usr/bin/xcrun simctl terminate U1 com.apple.mobilesafari",
                                             "/usr/bin/xcrun simctl openurl U1 moss://garden", launchctlCommand));
    EXPECT_THAT(clock->sleeps, ElementsAre(1.5));
    EXPECT_TRUE(notes.empty());
}

ScrollTarget target(std::int64_t swipes) {
    ScrollTarget t;
    t.query.identifier = "bottom";
    t.swipes = swipes;
    return t;
}

TEST_F(FlowPlayerTest, ScrollNotesTheSwipeCount) {
    struct Case {
        int swipesBefore;
        std::string note;
    };
    for (const auto& c : {Case{0, "scrolled to identifier \"bottom\" after 0 swipes"},
                          Case{1, "scrolled to identifier \"bottom\" after 1 swipe"},
                          Case{2, "scrolled to identifier \"bottom\" after 2 swipes"}}) {
        driver->reads.clear();
        driver->swipes.clear();
        notes.clear();
        for (int i = 0; i < c.swipesBefore; ++i)
            driver->answer(screen({node("Other", "x", {0, 2000, 10, 10}, "bottom")}));
        driver->answer(screen({node("Other", "x", {0, 300, 10, 10}, "bottom")}));
        player().perform(FlowStep::scrollTo(target(5)), "en-US", noEnvironment());
        EXPECT_EQ(driver->swipes.size(), std::size_t(c.swipesBefore));
        EXPECT_THAT(notes, ElementsAre(c.note));
    }
    ScreenGeometry geometry(screen({}).elements);
    EXPECT_EQ(driver->swipes.front(), geometry.swipe(ScrollDirection::down));
}

TEST_F(FlowPlayerTest, ScrollOutOfBudgetSaysSwipesAndKeepsTheStoredCase) {
    auto offscreen = screen({node("Other", "x", {0, 2000, 10, 10}, "bottom")});
    driver->answer(offscreen);
    try {
        player().scroll(target(2));
        FAIL() << "no error";
    } catch (const ElementWaitTimeout& timeout) {
        EXPECT_EQ(timeout.description(), "No element matching identifier \"bottom\" after 2 swipes");
        EXPECT_EQ(timeout.error, VeltrixError::elementWaitTimedOut("identifier \"bottom\"", 2));
        EXPECT_EQ(timeout.tree, offscreen.raw);
        EXPECT_FALSE(timeout.failure.isTap);
    }
    EXPECT_EQ(driver->swipes.size(), 2u);
    EXPECT_THAT(clock->sleeps, ElementsAre(0.8, 0.8));
}

TEST_F(FlowPlayerTest, UnreadableScreenSpendsABudgetUnitWithoutASwipe) {
    // One budget unit: three unreadable reads use it, the next usable read is out of budget.
    driver->answer({});
    driver->answer({});
    driver->answer({});
    driver->answer(screen({node("Other", "x", {0, 2000, 10, 10}, "bottom")}));
    try {
        player().scroll(target(1));
        FAIL() << "no error";
    } catch (const ElementWaitTimeout& timeout) {
        EXPECT_EQ(timeout.description(), "No element matching identifier \"bottom\" after 1 swipe");
    }
    EXPECT_TRUE(driver->swipes.empty());
    EXPECT_EQ(driver->snapshots, 4);
}

TEST_F(FlowPlayerTest, WaitStepSleepsAndCancellationStopsIt) {
    player().perform(FlowStep::wait(2.5), "en-US", noEnvironment());
    EXPECT_THAT(clock->sleeps, ElementsAre(2.5));

    std::stop_source stop;
    stop.request_stop();
    ElementQuery query;
    query.label = "Never";
    driver->answer(screen({}));
    EXPECT_THROW(player().waitFor(query, false, Cancellation(stop.get_token())), Cancelled);
}

// The switch is read once per process, so each setting plays its wait in a
// fresh process of its own (the threadsafe death-test style re-runs the binary).
TEST_F(FlowPlayerTest, WaitForFramesSwitchTakesAFrameBeforeEveryReadAndMeasures) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* setting;  // nothing: unset
        bool frames;
        bool measures;
    };
    for (const Case& c : {Case{"1", true, true}, Case{"0", false, true}, Case{nullptr, false, false}}) {
        SCOPED_TRACE(c.setting ? c.setting : "unset");
        EXPECT_EXIT(
            {
                if (c.setting)
                    ::setenv("LUMENO_EXPERIMENT_WAITFOR_FRAMES", c.setting, 1);
                else
                    ::unsetenv("LUMENO_EXPERIMENT_WAITFOR_FRAMES");
                driver->answer(screen({}));  // unreadable at first
                driver->answer(screen({node("Button", "Save", {10, 10, 80, 40}, "save")}));
                ElementQuery save;
                save.identifier = "save";
                player().perform(FlowStep::waitFor(save), "en-US", noEnvironment());
                int frames = 0;
                for (const auto& call : runner->calls)
                    if (call.line().starts_with("/usr/bin/xcrun simctl io U1 screenshot ") &&
                        call.line().find("veltrix-waitfor-") != std::string::npos)
                        ++frames;
                const bool measured = logs.size() == 1 && logs[0].starts_with("experiment: waitFor ") &&
                                      logs[0].find(": 2 reads, 1 failed, ") != std::string::npos;
                std::fprintf(stderr, "frames %d, logs %zu\n", frames, logs.size());
                std::exit(frames == (c.frames ? 2 : 0) && measured == c.measures && (c.measures || logs.empty()) ? 0
                                                                                                                 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace veltrix
