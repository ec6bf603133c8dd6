// Run attention over a fake tile, notifier and keep-awake hold: the keep-awake
// hold and the tile over all runs, the announcement, attention and
// notifications at a run's end, the offer, and the last run.

#include "VeltrixUI/RunControl/RunAttention.h"

#include "VeltrixUI/RunControl/LastRun.h"
#include "VeltrixUI/RunControl/RunController.h"
#include "VeltrixUI/Support/UserDefaults.h"
#include "tests/VeltrixUI/RunControl/AttentionFakes.h"
#include "tests/VeltrixUI/Support/SettleTasks.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using veltrix::testing::FakeAwake;
using veltrix::testing::FakeDock;
using veltrix::testing::FakeNotifier;
using veltrix::testing::HeldRuns;

// Builds the ending of a one-cell run without running anything. endingOf(5) is finished with 1 of
// 1 captured in 5 s; with `failed` it is still a finished run, but its cell failed and 0 were
// captured. `stopped` decides the phase even when `failed` is set too.
RunEnding endingOf(int seconds, bool stopped = false, bool failed = false) {
    CellState state;
    state.result = failed ? CellState::Status::failed : CellState::Status::captured;
    const RunPhase phase = stopped ? RunPhase{RunPhase::Stopped{0, 1}} : RunPhase{RunPhase::Finished{1, 1, seconds}};
    return RunEnding("store", phase, std::nullopt, {{"store/en-US/phone/light/today", state}},
                     failed || stopped ? 0 : 1, 1, seconds);
}

// The watcher gets fakes for everything outside it, and its defaults live in a temporary folder.
// Tests either hand it an ending directly through endAway(), which gives exact durations, or drive
// real controllers through `held`, which also exercises the tile, the hold and the last run.
class RunAttentionTest : public ::testing::Test {
protected:
    RunAttentionTest() {
        // The callback is a member, not a constructor argument, so it is put in place before any
        // test can track a run.
        attention.requestAttention = [this] { ++attentionRequests; };
    }
    RunController& controller() { return held.controller(); }
    void start(RunController& run, int cells = 1) { held.start(run, cells); }
    void stop(RunController& run) { held.stop(run); }
    // The end-of-run task has read the permission.
    void waitForTask() {
        // The permission is empty until first read, so this suits a watcher's first ending only.
        // Once it has a value the wait returns at once, and a test then needs settleTasks() or a
        // signal.
        ASSERT_TRUE(QTest::qWaitFor([&] { return attention.permission().has_value(); }, 5000));
    }
    // A tracked controller's run ended while the user was away.
    void endAway(const RunEnding& ending) {
        // Each call takes another controller but registers it under the same folder and set. The
        // last argument of runEnded says that the application was not in front when the run ended.
        RunController& run = controller();
        attention.track(run, "/p/Moss", "store");
        attention.runEnded(run, ending, false);
    }

    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
    std::shared_ptr<FakeDock> dock = std::make_shared<FakeDock>();
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    std::shared_ptr<FakeAwake> awake = std::make_shared<FakeAwake>();
    bool active = false;
    std::vector<std::string> announced;
    RunAttention attention{dock,
                           notifier,
                           &defaults,
                           [this] { return active; },
                           [this](const std::string& text) { announced.push_back(text); },
                           awake};
    int attentionRequests = 0;
    // Declared after the watcher, so the controllers it tracks are destroyed before it.
    HeldRuns held;
};

TEST_F(RunAttentionTest, OnlyAnUnnoticedFinishedRunOfATrackedSetReachesTheUser) {
    struct Case {
        const char* name;
        bool stopped, endedInFront, activeNow, tracked;
        const char* announcement;
        bool reaches;
    };
    // The first case meets every condition, and each of the others breaks exactly one of them. The
    // announcement is made in all five, so only the request and the notification depend on the
    // conditions.
    const Case cases[] = {
        {"away", false, false, false, true, "Run finished: All 1 captured \u00B7 5 s", true},
        {"ended in front", false, true, false, true, "Run finished: All 1 captured \u00B7 5 s", false},
        {"in front now", false, false, true, true, "Run finished: All 1 captured \u00B7 5 s", false},
        {"stopped", true, false, false, true, "Run stopped: Stopped \u00B7 0 of 1 captured this run", false},
        {"not tracked", false, false, false, false, "Run finished: All 1 captured \u00B7 5 s", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new watcher for each case starts with no permission read. That lets the last check
        // prove that a run which does not reach the user never even starts the permission task.
        RunAttention watcher(
            dock, notifier, &defaults, [&] { return c.activeNow; },
            [this](const std::string& text) { announced.push_back(text); }, awake);
        int requests = 0;
        watcher.requestAttention = [&] { ++requests; };
        RunController& run = controller();
        if (c.tracked) watcher.track(run, "/p/Moss", "store");
        announced.clear();
        // The notifier is shared by the cases, so posts are counted from here. After "away" has
        // posted one, "ended in front" expects the total to stay at one.
        const std::size_t postsBefore = notifier->posted().size();
        // Being in front is judged at two moments: when the run ended, passed here, and now,
        // through the watcher's callback. Either one is enough to keep the user undisturbed.
        watcher.runEnded(run, endingOf(5, c.stopped), c.endedInFront);
        EXPECT_EQ(announced, std::vector<std::string>{c.announcement});
        EXPECT_EQ(requests, c.reaches ? 1 : 0);
        if (c.reaches) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->posted().size() == postsBefore + 1; }, 5000));
        }
        // The wait above ends at the first post. Letting the remaining tasks finish exposes a
        // second post, or any post in the cases that expect none.
        veltrix::testing::settleTasks();
        EXPECT_EQ(notifier->posted().size(), postsBefore + (c.reaches ? 1 : 0));
        EXPECT_EQ(watcher.permission().has_value(), c.reaches);
    }
}

TEST_F(RunAttentionTest, TheNotificationNamesTheSetItsSummaryAndTheFirstProblem) {
    endAway(endingOf(5, false, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifier->posted().size() == 1; }, 5000));
    const FakeNotifier::Post post = notifier->posted().front();
    EXPECT_EQ(post.title, "store");
    EXPECT_EQ(post.body, endingOf(5, false, true).summary);
    // The target carries the id of the failed cell, which the ending worked out from its cell
    // states. endingOf() passes no problem explicitly.
    EXPECT_EQ(post.target, (NotificationTarget{"/p/Moss", "store", "store/en-US/phone/light/today"}));
    EXPECT_EQ(attention.permission(), NotificationPermission::allowed);
    EXPECT_EQ(attentionRequests, 1);
}

TEST_F(RunAttentionTest, AfterMoreThanAMinuteWithoutAPermissionTheOfferIsMade) {
    notifier->set(NotificationPermission::notAsked);
    // Exactly 60 seconds is not yet more than a minute, so no offer is made, while 61 seconds
    // below is enough. Attention is asked for either way.
    endAway(endingOf(60));
    waitForTask();
    EXPECT_EQ(attentionRequests, 1);
    EXPECT_FALSE(attention.offersNotifications());

    // Created after the 60-second run, so it counts only the offer appearing and being answered.
    QSignalSpy offers(&attention, &RunAttention::offersNotificationsChanged);
    endAway(endingOf(61));
    ASSERT_TRUE(offers.wait(5000));
    EXPECT_TRUE(attention.offersNotifications());
    // A permission that was never asked for leads to an offer in place of a notification, not in
    // addition to it.
    EXPECT_TRUE(notifier->posted().empty());

    attention.answerOffer();
    EXPECT_FALSE(attention.offersNotifications());
    EXPECT_EQ(defaults.boolean("NotificationOfferAnswered"), true);
    // Never again, also in a later launch.
    RunAttention relaunched(
        dock, notifier, &defaults, [] { return false; }, {}, awake);
    relaunched.requestAttention = [] {};
    for (RunAttention* watcher : {&attention, &relaunched}) {
        RunController& run = controller();
        watcher->track(run, "/p/Moss", "store");
        watcher->runEnded(run, endingOf(600), false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher->permission().has_value(); }, 5000));
        // The first watcher may know its permission from earlier endings, in which case the wait
        // above returns at once. Settling gives this run's task time to make a wrong offer.
        veltrix::testing::settleTasks();
        EXPECT_FALSE(watcher->offersNotifications());
    }
    // One change when the offer appeared and one when it was answered. The later ten-minute runs
    // add none.
    EXPECT_EQ(offers.count(), 2);
}

TEST_F(RunAttentionTest, WithNotificationsOffAttentionIsAskedButNothingPostedOrOffered) {
    notifier->set(NotificationPermission::notAsked);
    endAway(endingOf(61));
    ASSERT_TRUE(QTest::qWaitFor([&] { return attention.offersNotifications(); }, 5000));
    defaults.set("NotifyWhenRunsFinish", false);
    // Switching the setting off withdraws an offer already on show at once, without waiting for
    // another run to end.
    attention.settingsChanged();
    EXPECT_FALSE(attention.offersNotifications());

    // With the permission now allowed, only the setting can be what keeps the second run from
    // posting.
    notifier->set(NotificationPermission::allowed);
    endAway(endingOf(61));
    EXPECT_EQ(attentionRequests, 2);
    veltrix::testing::settleTasks();  // a task would have posted by now; none was started
    EXPECT_TRUE(notifier->posted().empty());
    EXPECT_FALSE(attention.offersNotifications());
}

TEST_F(RunAttentionTest, DeniedNotificationsPostNothingAndOfferNothing) {
    notifier->set(NotificationPermission::denied);
    endAway(endingOf(61));
    // Once the permission is read, the ending has passed the point where being allowed would lead
    // to a post and not having been asked to an offer. Denied must lead to neither.
    waitForTask();
    EXPECT_EQ(attention.permission(), NotificationPermission::denied);
    EXPECT_EQ(attentionRequests, 1);
    EXPECT_TRUE(notifier->posted().empty());
    EXPECT_FALSE(attention.offersNotifications());
}

TEST_F(RunAttentionTest, TurningNotificationsOnAsksAndRereadsThePermission) {
    notifier->set(NotificationPermission::notAsked);
    QSignalSpy changed(&attention, &RunAttention::permissionChanged);
    attention.refreshPermission();
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(attention.permission(), NotificationPermission::notAsked);
    // Asks the notifier once and then reads the permission anew. The second signal comes from that
    // reading, as the answer changes from not asked to allowed.
    attention.turnOnNotifications();
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(attention.permission(), NotificationPermission::allowed);
    EXPECT_EQ(notifier->requests, 1);
    attention.refreshPermission();  // the same answer tells nobody
    veltrix::testing::settleTasks();
    // Two changes in all: from unknown to not asked, then to allowed.
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(RunAttentionTest, TheTileAndTheHoldFollowEveryTrackedRun) {
    RunController& first = controller();
    RunController& second = controller();
    attention.track(first, "/p/Moss", "store");
    attention.track(second, "/p/Moss", "store-dark");
    // Tracking two idle runs has not touched the tile, so this pass accounts for the single state
    // shown.
    attention.runChanged();
    ASSERT_EQ(dock->shown.size(), 1u);  // the first pass always shows
    EXPECT_EQ(dock->shown.back(), DockTileState());
    EXPECT_FALSE(awake->held());

    // Two failures that nobody has looked at yet.
    start(second, 2);
    held.finish(second, 0, CellRecord::Status::failed);
    held.finish(second, 1, CellRecord::Status::failed);
    stop(second);
    ASSERT_EQ(second.unreviewed().size(), 2u);
    // Created after the second controller's run is over, so it sees just the first one's start and
    // stop.
    QSignalSpy going(&attention, &RunAttention::runsGoingChanged);
    start(first, 3);
    EXPECT_TRUE(attention.runsGoing());
    EXPECT_TRUE(awake->held());
    // Progress counts only the run that is going: 0 of 3 cells. The other controller's two
    // finished cells would have raised it, but they appear only in the badge, as failures not yet
    // looked at.
    EXPECT_EQ(dock->shown.back().progress, 0.0);
    EXPECT_EQ(dock->shown.back().badge, "2");
    const std::size_t shown = dock->shown.size();
    attention.runChanged();  // nothing changed: the tile is not handed the same state again
    EXPECT_EQ(dock->shown.size(), shown);

    // The badge and the progress are independent: hiding the badge leaves the progress in place.
    defaults.set("ShowDockBadge", false);
    attention.settingsChanged();
    EXPECT_EQ(dock->shown.back().progress, 0.0);
    EXPECT_EQ(dock->shown.back().badge, std::nullopt);

    // A hold already taken is released in the middle of the run, not at its end.
    defaults.set("KeepMacAwake", false);
    attention.settingsChanged();
    EXPECT_FALSE(awake->held());

    QSignalSpy ended(&attention, &RunAttention::runsEndedChanged);
    stop(first);
    // The total includes the second controller's earlier run, while the spy below was created
    // after that run and so counts one change.
    EXPECT_EQ(attention.runsEnded(), 2);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(attention.runsGoing());
    EXPECT_EQ(going.count(), 2);
    EXPECT_EQ(dock->shown.back().progress, std::nullopt);
}

TEST_F(RunAttentionTest, WithKeepAwakeOffNothingIsHeldDuringARun) {
    defaults.set("KeepMacAwake", false);
    RunController& run = controller();
    attention.track(run, "/p/Moss", "store");
    start(run);
    EXPECT_TRUE(attention.runsGoing());
    // Looks at the whole record of holds, not just the latest, so one taken briefly at the start
    // would be caught.
    for (bool held : awake->holds) EXPECT_FALSE(held);
}

TEST_F(RunAttentionTest, AForgottenRunKeepsTheRunsGoingButLeavesTheTile) {
    RunController& run = controller();
    attention.track(run, "/p/Moss", "store");
    start(run, 2);
    ASSERT_EQ(dock->shown.back().progress, 0.0);
    // Forgetting takes the run off the tile, but the machine must stay awake until the run has
    // really ended. The watcher therefore goes on following it for that purpose.
    attention.forget({&run});
    EXPECT_EQ(dock->shown.back().progress, std::nullopt);
    EXPECT_TRUE(attention.runsGoing());
    EXPECT_TRUE(awake->held());

    // Its end is announced, but asks nobody's attention: it is no longer registered.
    stop(run);
    EXPECT_FALSE(attention.runsGoing());
    EXPECT_FALSE(awake->held());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !announced.empty(); }, 5000));
    EXPECT_EQ(announced.back().rfind("Run stopped: ", 0), 0u) << announced.back();
    EXPECT_EQ(attentionRequests, 0);
}

TEST_F(RunAttentionTest, ForgettingARunWhoseEndingWaitsForTheCheckTellsItAtOnce) {
    RunController& run = controller();
    // An hour is far longer than the test, so the ending can be told only because forget() does
    // so, not because the wait ran out.
    run.checkWait = std::chrono::hours(1);
    attention.track(run, "/p/Moss", "store");
    start(run);
    // The run's only cell finishes, so the stop ends it as finished.
    held.finish(run, 0, CellRecord::Status::captured);
    stop(run);
    EXPECT_TRUE(announced.empty());
    attention.forget({&run});
    // Checked without waiting for events: forget() must tell the ending before it returns.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.front().rfind("Run finished: ", 0), 0u) << announced.front();
    EXPECT_EQ(attentionRequests, 1);  // told while still registered
}

TEST_F(RunAttentionTest, AStartWritesTheLastRunOfItsLatestEntry) {
    RunController& run = controller();
    RunController& stranger = controller();
    attention.track(run, "/p/Moss", "store");
    // The same controller tracked under another folder and set. The run started below must be
    // stored under this entry, not the first.
    attention.track(run, "/p/Garden", "shop");  // replaces, never duplicates
    start(stranger);
    // The stranger was never tracked, so its start writes no last run.
    EXPECT_EQ(LastRun::from(defaults), std::nullopt);
    stop(stranger);  // it holds the simulator
    start(run);
    EXPECT_EQ(LastRun::from(defaults), (LastRun{"/p/Garden", "shop"}));
    const DockTileState::Run counted{true, 0, 1, 0};
    // The tile shows exactly one run. Had the second track() call added an entry, there would be
    // two.
    EXPECT_EQ(dock->shown.back(), DockTileState({counted}));
}

// Tests and fresh launches replace the standard defaults; the application's
// watcher must never keep the replaced one.
TEST(RunAttentionShared, ReadsTheStandardDefaultsAsTheyAreAtEachUse) {
    RunAttention& shared = RunAttention::shared();
    QTemporaryDir config;
    UserDefaults::setStandard(std::make_unique<UserDefaults>(DefaultsStore("app.test", config.path().toStdString())));
    // Compares addresses, not contents: the shared watcher has to look the standard defaults up at
    // each use, since a kept reference would point to the replaced object.
    EXPECT_EQ(&shared.defaults(), &UserDefaults::standard());
    shared.settingsChanged();
    // Drops the store while its temporary folder still exists, as the folder is removed only when
    // the test returns.
    UserDefaults::setStandard(nullptr);
}

TEST(LastRun, MalformedEntriesReadAsNone) {
    QTemporaryDir config;
    UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
    EXPECT_EQ(LastRun::from(defaults), std::nullopt);
    // A map without the set, an empty map and a value that is not a map. Each reads as no last
    // run, just like the missing key above, and a valid entry can still be stored over them.
    for (const DefaultsValue& value :
         {DefaultsValue(DefaultsMap{{"folder", "/p"}}), DefaultsValue(DefaultsMap{}), DefaultsValue(3.0)}) {
        defaults.set(LastRun::key, value);
        EXPECT_EQ(LastRun::from(defaults), std::nullopt);
    }
    LastRun{"/p", "Home"}.store(defaults);
    EXPECT_EQ(LastRun::from(defaults), (LastRun{"/p", "Home"}));
}

TEST(LastRun, FollowsARenameOfItsSetInItsFolder) {
    QTemporaryDir config;
    QTemporaryDir projects;
    UserDefaults defaults{DefaultsStore("app.test", config.path().toStdString())};
    const std::filesystem::path folder = projects.path().toStdString() + "/Moss";
    std::filesystem::create_directories(folder);
    // Another spelling of the same folder, with a dot component and a trailing slash. Folders have
    // to be compared as paths, since comparing the strings would miss the rename.
    const std::string spelled = projects.path().toStdString() + "/./Moss/";
    struct Case {
        std::map<std::string, std::string> renames;
        std::filesystem::path folder;
        std::string expectedSet;
    };
    // The map leads from the new name to the old one. With Start mapped to Home, a stored Home
    // becomes Start; in another folder it stays. In the last case Home is the new name of Start,
    // so a stored Home must stay, and reading the map the wrong way round would turn it into
    // Start.
    const Case cases[] = {
        {{{"Start", "Home"}}, spelled, "Start"},
        {{{"Start", "Home"}}, projects.path().toStdString() + "/Other", "Home"},
        {{{"Home", "Start"}}, folder, "Home"},
    };
    for (const Case& c : cases) {
        // Stored anew for each case, because the first case changes the entry.
        LastRun{folder.string(), "Home"}.store(defaults);
        LastRun::follow(c.renames, c.folder, defaults);
        EXPECT_EQ(LastRun::from(defaults), (LastRun{folder.string(), c.expectedSet})) << c.folder;
    }
}

}  // namespace
}  // namespace veltrix::ui
