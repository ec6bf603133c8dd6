/*
 * Tests the wait for a screen to stop changing, first through SettleTracker alone and then through
 * a whole SettleDetector on a made-up clock. Script supplies the detector's screenshot, clock,
 * pause and progress callbacks. Each screenshot moves the clock by `step`, so in scripted runs the
 * elapsed time is the number of screenshots times `step`, however fast the machine is.
 */
#include "VeltrixKit/Capture/SettleDetector.h"
#include "VeltrixKit/Capture/SettleTracker.h"
#include "VeltrixKit/Project/VeltrixError.h"

#include <QImage>
#include <QTemporaryDir>

#include "tests/VeltrixKit/Png/ImageFolderEntries.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace veltrix;
namespace fs = std::filesystem;

namespace {

// A screen of 16 × 16 pixels whose top-left `changed` × `changed` block is white.
QImage screenWithChange(int changed) {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The block's side over 16 is the changed region the tests expect: 8 pixels give 0.5 and 12
    // give 0.75.
    for (int y = 0; y < changed; ++y)
        for (int x = 0; x < changed; ++x) image.setPixelColor(x, y, Qt::white);
    return image;
}

// Screenshots from a list (the last repeats), each taken `step` seconds after the one before.
struct Script {
    std::vector<QImage> screens;
    double step = 0.25;
    double clock = 0;
    std::size_t taken = 0;
    std::vector<double> pauses{};
    std::vector<SettleProgress> progress{};

    // The callbacks hold a pointer to this Script, so it must outlive the detector and must not
    // move.
    SettleDetector detector(SettleOptions options) {
        SettleDetector d;
        d.options = options;
        d.takeScreenshot = [this](const fs::path& path, const Cancellation&) {
            // Past the end of the list the index stays on the last screen. `screens` must not be
            // empty, or size() - 1 wraps round.
            screens[std::min(taken++, screens.size() - 1)].save(QString::fromStdString(path.string()), "PNG");
            clock += step;
        };
        d.onFrame = [this](const SettleProgress& p) { progress.push_back(p); };
        d.now = [this] { return clock; };
        // Only recorded: a pause doesn't move the clock, so the times in results come from
        // screenshots alone.
        d.pause = [this](std::chrono::duration<double> pause, const Cancellation&) { pauses.push_back(pause.count()); };
        return d;
    }
};

}  // namespace

TEST(Settle, TrackerDecisions) {
    SettleOptions options;  // 3 stable frames, 1 s minimum, 15 s time-out
    SettleTracker tracker(options);
    // The first frame has nothing before it to compare with, so it adds to `frames` but not to the
    // stable count.
    EXPECT_EQ(tracker.add(std::nullopt, 0.1), SettleTracker::Decision::keepWaiting);
    EXPECT_EQ(tracker.add(0.0, 0.2), SettleTracker::Decision::keepWaiting);
    EXPECT_EQ(tracker.add(0.0002, 0.3), SettleTracker::Decision::keepWaiting);  // threshold is inclusive
    EXPECT_EQ(tracker.add(0.0, 0.4), SettleTracker::Decision::keepWaiting);     // 3 stable, but before 1 s
    EXPECT_EQ(tracker.add(0.0, 1.0), SettleTracker::Decision::settled);
    EXPECT_EQ(tracker.frames, 5);

    SettleTracker moving(options);
    EXPECT_EQ(moving.add(0.5, 15), SettleTracker::Decision::timedOut);
    moving.consecutiveStable = 2;
    EXPECT_EQ(moving.add(0.0, 15), SettleTracker::Decision::settled);  // settling wins at the time-out
    EXPECT_EQ(moving.add(0.1, 1), SettleTracker::Decision::keepWaiting);
    EXPECT_EQ(moving.consecutiveStable, 0);

    // With a minimum wait longer than the time-out, even six stable frames can't settle at 15 s.
    options.minimumWait = 20;
    SettleTracker never(options);
    never.consecutiveStable = 5;
    EXPECT_EQ(never.add(0.0, 15), SettleTracker::Decision::timedOut);
}

TEST(Settle, StillScreenSettlesAtTheFourthScreenshot) {
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    Script script{{screenWithChange(0)}};
    const SettleOutcome outcome = script.detector(SettleOptions{}).waitForSettle(folder);
    // Four screenshots at 0.25 s each give 1.0 s, and the three comparisons between them give 3
    // stable frames, so both conditions are met at the same screenshot.
    EXPECT_EQ(outcome.result, (SettleResult{true, 1.0, 4, std::nullopt}));
    EXPECT_EQ(outcome.frame, folder / "settle-3.png");
    // The detector removes the earlier screenshots and leaves the one named in the outcome.
    EXPECT_EQ(veltrix::testing::folderEntries(folder), std::vector<std::string>{"settle-3.png"});
    EXPECT_EQ(script.pauses, (std::vector<double>{0.2, 0.2, 0.2}));
    ASSERT_EQ(script.progress.size(), 4u);
    EXPECT_EQ(script.progress[3].stable, 3);
    EXPECT_EQ(script.progress[3].target, 3);
    EXPECT_EQ(script.progress[3].preview.width, 4);

    SettleOptions quick;
    quick.stableFrames = 1;
    quick.minimumWait = 0;
    Script fast{{screenWithChange(0)}};
    EXPECT_EQ(fast.detector(quick).waitForSettle(folder).result.screenshots, 2);
}

TEST(Settle, MovingScreenTimesOutWithTheRecentChanges) {
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    SettleOptions options;
    options.timeout = 2;
    options.stableFrames = 2;
    // Changes grow, then the screen stands still before the time-out.
    Script script{
        {screenWithChange(0), screenWithChange(4), screenWithChange(8), screenWithChange(12), screenWithChange(12)}};
    // Screenshots fall at 0.5, 1.0, 1.5 and 2.0 s. The fourth reaches the time-out without a
    // stable pair, so the fifth entry isn't taken.
    script.step = 0.5;
    const SettleOutcome outcome = script.detector(options).waitForSettle(folder);
    EXPECT_FALSE(outcome.result.settled);
    EXPECT_EQ(outcome.result.screenshots, 4);
    EXPECT_EQ(outcome.result.seconds, 2.0);
    // The last two comparisons changed the top-left 8 and 12 pixel blocks.
    EXPECT_EQ(outcome.result.changedRegion, (UnitRect{0, 0, 0.75, 0.75}));

    // Only the first comparison finds a change; the next two are still. The fourth screenshot, at
    // 2.0 s, passes the 1.9 s limit with 2 of the 4 stable frames, and the region reported is
    // still the earlier block, 8 / 16 = 0.5.
    Script settledLate{{screenWithChange(0), screenWithChange(8), screenWithChange(8), screenWithChange(8)}};
    settledLate.step = 0.5;
    options.stableFrames = 4;
    options.timeout = 1.9;
    const SettleResult late = settledLate.detector(options).waitForSettle(folder).result;
    EXPECT_FALSE(late.settled);
    EXPECT_EQ(late.changedRegion, (UnitRect{0, 0, 0.5, 0.5}));
}

TEST(Settle, SecondsRoundHalvesAwayAndErrorsEndTheWait) {
    QTemporaryDir dir;
    const fs::path folder(dir.path().toStdString());
    SettleOptions once;
    once.timeout = 0.1;
    // The 0.1 s limit is below both steps, so one screenshot ends the wait and its step is the
    // elapsed time. 0.125 is exact in binary, so it tells rounding halves away from zero (0.13)
    // from rounding them to even (0.12).
    for (auto [step, stored] : {std::pair{3.456, 3.46}, std::pair{0.125, 0.13}}) {
        Script script{{screenWithChange(0)}};
        script.step = step;
        EXPECT_EQ(script.detector(once).waitForSettle(folder).result.seconds, stored);
    }

    SettleDetector broken;
    broken.takeScreenshot = [](const fs::path& path, const Cancellation&) { std::ofstream(path) << "no image"; };
    try {
        broken.waitForSettle(folder);
        FAIL() << "expected imageUnreadable";
    } catch (const VeltrixError& error) {
        EXPECT_EQ(error, VeltrixError::imageUnreadable((folder / "settle-0.png").string()));
    }

    std::stop_source stop;
    Script cancelled{{screenWithChange(0), screenWithChange(5)}};
    SettleDetector detector = cancelled.detector(SettleOptions{});
    // Replaces the recording pause, which ignores the Cancellation it is given.
    detector.pause = SettleDetector::cancellableSleep;
    stop.request_stop();
    EXPECT_THROW(detector.waitForSettle(folder, Cancellation(stop.get_token())), Cancelled);
}

TEST(Settle, ProgressComparesPreviewsByteForByte) {
    SettleProgress a{1, 3, PixelBuffer{1, 1, {1, 2, 3, 4}}};
    SettleProgress b = a;
    EXPECT_EQ(a, b);
    // The counts and the preview's size still agree, so the inequality can only come from this one
    // byte.
    b.preview.bytes[2] = 9;
    EXPECT_NE(a, b);
}
