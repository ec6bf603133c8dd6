// The live preview with a scripted renderer: debounce, supersede, errors,
// and the scale its pictures are drawn at.

#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixUI/TemplateDesign/PreviewController.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace veltrix::ui {
namespace {

using namespace std::chrono_literals;

// Renders one frame named after the request's locale; a locale starting
// "slow" waits at a gate, "bad" throws, and the gate reports who reached it.
struct ScriptedRenderer {
    // The renderer's closure holds its own reference to this state, so a render still running on
    // another thread keeps it alive. The mutex guards the flag and the waiting count; the two
    // atomics are read by the tests without it.
    struct Shared {
        std::mutex mutex;
        // The waiting overload that takes a stop token exists on condition_variable_any and not on
        // condition_variable.
        std::condition_variable_any changed;
        bool open = false;
        int waiting = 0;
        std::atomic<int> calls{0};
        std::atomic<int> stopped{0};
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();

    PreviewController::Renderer renderer() const {
        return [shared = shared](const PreviewController::Request& request, const Cancellation& cancellation,
                                 const std::shared_ptr<PictureCache>&) {
            // Counted before the gate, so a render that is later stopped or fails counts as well.
            ++shared->calls;
            if (request.locale.rfind("slow", 0) == 0) {
                std::unique_lock lock(shared->mutex);
                ++shared->waiting;
                // The test and the renders wait on the same condition variable for different
                // things, so all are woken and each checks its own condition.
                shared->changed.notify_all();
                std::stop_token token = cancellation.token();
                // Returns when the gate opens or a stop is requested, and gives up the mutex while
                // it waits. The check after it tells the two apart.
                shared->changed.wait(lock, token, [&] { return shared->open; });
                if (cancellation.isCancelled()) {
                    ++shared->stopped;
                    throw Cancelled();
                }
            }
            if (request.locale == "bad") throw VeltrixError::unknownName("set", request.set);
            RenderedFrame frame;
            frame.name = request.locale;
            frame.image = QImage(10, 20, QImage::Format_RGB32);
            frame.scale = request.scale;
            return std::vector<RenderedFrame>{frame};
        };
    }
    void waitUntilWaiting(int count) {
        std::unique_lock lock(shared->mutex);
        // The condition also holds when the render reached the gate before this call, so no wakeup
        // can be missed. The time limit turns a render that never starts into a failure instead of
        // a hang.
        ASSERT_TRUE(shared->changed.wait_for(lock, 10s, [&] { return shared->waiting >= count; }));
    }
    void open() {
        std::lock_guard lock(shared->mutex);
        shared->open = true;
        shared->changed.notify_all();
    }
};

PreviewController::Request request(const std::string& locale) {
    PreviewController::Request r;
    r.set = "a";
    r.locale = locale;
    return r;
}

std::vector<std::string> names(const PreviewController& preview) {
    std::vector<std::string> out;
    for (const auto& frame : preview.frames()) out.push_back(frame.name);
    return out;
}

class PreviewControllerTest : public ::testing::Test {
protected:
    void SetUp() override { preview.renderer = script.renderer(); }
    ScriptedRenderer script;
    // Declared before the spies, which connect to it as they are built and are destroyed before
    // it.
    PreviewController preview;
    QSignalSpy framesSpy{&preview, &PreviewController::framesChanged};
    QSignalSpy renderingSpy{&preview, &PreviewController::isRenderingChanged};
};

TEST_F(PreviewControllerTest, ABurstWithinTheDelayRendersOnlyTheLastRequestOnce) {
    // No events are handled between the two calls, so the second request replaces the first while
    // its delay is still running.
    preview.render(request("first"), 150ms);
    preview.render(request("second"), 150ms);
    EXPECT_TRUE(preview.isRendering());
    // Rendering is reported from the request on, delay included. The wait runs the event loop,
    // which the delay and the arriving result need.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.isRendering(); }, 5000));
    EXPECT_EQ(names(preview), std::vector<std::string>{"second"});
    EXPECT_EQ(script.shared->calls.load(), 1);
    EXPECT_EQ(preview.started(), 1);
    EXPECT_EQ(framesSpy.count(), 1);
    EXPECT_EQ(renderingSpy.count(), 2);  // on once, off once
}

TEST_F(PreviewControllerTest, ANewerRequestStopsTheRunningRenderAndOnlyItsFramesShow) {
    preview.render(request("slow-old"), 0ms);
    // Without this wait the newer request could arrive before the old render has begun, and there
    // would be no running render to stop.
    script.waitUntilWaiting(1);
    preview.render(request("new"), 0ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.isRendering(); }, 5000));
    EXPECT_EQ(names(preview), std::vector<std::string>{"new"});
    // The old render counts its stop on its own thread, which may happen after the newer frames
    // have already been shown.
    EXPECT_TRUE(QTest::qWaitFor([&] { return script.shared->stopped.load() == 1; }, 5000));
    // Handles events that are already queued, so that a result published by the old render would
    // be counted below.
    QTest::qWait(0);
    EXPECT_EQ(framesSpy.count(), 1) << "the superseded render published nothing";
    // The two changes are on at the first request and off after the second; the stopped render
    // must not switch it off in between.
    EXPECT_EQ(renderingSpy.count(), 2) << "rendering stayed on across the chain";
}

TEST_F(PreviewControllerTest, AFailureKeepsTheFramesAndASuccessClearsTheError) {
    preview.render(request("good"), 0ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.isRendering(); }, 5000));
    preview.render(request("bad"), 0ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.isRendering(); }, 5000));
    ASSERT_TRUE(preview.error());
    EXPECT_NE(preview.error()->find("a"), std::string::npos) << *preview.error();
    // The frames of the last success stay in place beside the error.
    EXPECT_EQ(names(preview), std::vector<std::string>{"good"});
    preview.render(request("again"), 0ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.isRendering(); }, 5000));
    EXPECT_FALSE(preview.error());
    EXPECT_EQ(names(preview), std::vector<std::string>{"again"});
}

TEST(PreviewScale, TheStagesMagnificationRoundedUpToAnEighthAtMostOne) {
    struct Case {
        std::optional<double> magnification;
        double scale;
    };
    // The magnification is rounded up to the next eighth: 0.3 is 2.4 eighths and becomes 3, or
    // 0.375, while 0.375 itself stays. 0.126 is just over one eighth and becomes 0.25. Without a
    // magnification the scale is a quarter, and 1.4 is held at 1.
    for (const Case& c : {Case{std::nullopt, 0.25}, Case{0.3, 0.375}, Case{0.375, 0.375}, Case{0.126, 0.25},
                          Case{1.4, 1}, Case{0.01, 0.125}, Case{1, 1}})
        EXPECT_DOUBLE_EQ(PreviewController::scaleFor(c.magnification), c.scale) << c.magnification.value_or(-1);
}

}  // namespace
}  // namespace veltrix::ui
