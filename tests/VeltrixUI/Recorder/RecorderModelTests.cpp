/*
 * Takes a RecorderModel from start through replays, taps and edits to its end, checking phase,
 * status, notices and engine calls on the way. The engine works beside the test and logs a call as
 * it begins, so holding it lets a test look at the model in mid-call. Answers are therefore set
 * before start, and hold comes before the action whose call is to be caught. The fixture's two
 * counters tell apart the moment a recording finishes and the moment its simulator is given back.
 * The last test needs no recorder and checks flowLanguages on a project alone.
 */
#include "VeltrixUI/Recorder/RecorderModel.h"
#include "tests/VeltrixUI/Recorder/RecordingFixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace veltrix::ui {
namespace {

using RecorderPhase = RecorderModel::Phase;
using testing::element;
using testing::screenOf;

class RecorderModelTest : public testing::RecordingFixture {};

TEST_F(RecorderModelTest, TheStatusReadsThePhaseAndAStopRequest) {
    struct Case {
        RecorderPhase phase;
        bool stop;
        const char* status;
    };
    // A stop request overrides the text of a running phase, so the two stopped rows read alike. A
    // total of 0 in FindingLink drops the count, while {2, 5} reads 2 of 5.
    const Case cases[] = {
        {{RecorderPhase::Preparing{"Booting iPhone 16\u2026"}}, false, "Booting iPhone 16\u2026"},
        {{RecorderPhase::Replaying{1}}, false, "Playing 1 step\u2026"},
        {{RecorderPhase::Replaying{3}}, false, "Playing 3 steps\u2026"},
        {{RecorderPhase::Replaying{3}}, true, "Stopping after this step\u2026"},
        {{RecorderPhase::Acting{"Reading the screen\u2026"}}, false, "Reading the screen\u2026"},
        {{RecorderPhase::Acting{"Reading the screen\u2026"}}, true, "Stopping after this step\u2026"},
        {{RecorderPhase::FindingLink{0, 0}}, false, "Looking for a link\u2026"},
        {{RecorderPhase::FindingLink{2, 5}}, false, "Looking for a link \u00B7 2 of 5"},
        {{RecorderPhase::Failed{"The simulator quit."}}, false, "The simulator quit."},
        // Nothing played yet: the flow differs.
        {{RecorderPhase::Ready{}}, false, "Catching up with the change\u2026"},
    };
    for (const Case& c : cases) {
        // Not started, so no engine call can move the phase set by hand.
        RecorderModel& r = record(false);
        r.setPhase(c.phase);
        if (c.stop) r.stop();
        EXPECT_EQ(r.status(), c.status);
    }
    RecorderModel& r = record();
    ASSERT_TRUE(ready());
    EXPECT_EQ(r.status(), "Recording main \u00B7 2 steps");
    // The edit leaves played() behind the flow, and the status says so at once, before the replay.
    // The 2 steps counted above are the fixture's launch and wait.
    setFlow({FlowStep::launch()});
    EXPECT_EQ(r.status(), "Catching up with the change\u2026");
    ASSERT_TRUE(ready());
    EXPECT_EQ(r.status(), "Recording main \u00B7 1 step");
}

TEST_F(RecorderModelTest, StartBootsReplaysAndReadsTheScreen) {
    engine = nullptr;
    RecorderModel& r = record(false);
    engine->hold();
    engine->answer(screenOf({element("plant-card-monty", "Monty", {20, 200, 160, 120})}));
    r.start();
    // The device's own name comes with prepare's result: the status says just iPhone while that
    // call is held, and simulatorName reads iPhone 16 afterwards.
    EXPECT_EQ(r.status(), "Booting iPhone\u2026");
    ASSERT_TRUE(engine->began(1));
    engine->letGo();
    ASSERT_TRUE(ready());
    // No settledScreen follows: the screen that play returns is the one the recording starts from.
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"prepare", "play"}));
    EXPECT_EQ(engine->calls()[1].steps, flow());
    EXPECT_EQ(r.simulatorName(), "iPhone 16");
    EXPECT_EQ(r.played(), flow());
    ASSERT_TRUE(r.recording());
    EXPECT_EQ(r.recording()->screen, r.screen()->elements);
    EXPECT_EQ(r.recording()->previousScreen, std::nullopt);
}

TEST_F(RecorderModelTest, StopInEveryPhaseEndsOnceAndFreesTheSimulatorAfterTheEngine) {
    // Preparing: ends at once, the claim freed once the held call ends.
    {
        RecorderModel& r = record(false);
        engine->hold();
        r.start();
        ASSERT_TRUE(engine->began(1));
        // Nothing lets the engine go in this block. The held prepare ends because its token is
        // stopped, which wakes the wait in enter and makes it throw; after that the claim is
        // freed.
        r.stop();
        EXPECT_TRUE(r.isFinished());
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }));
        EXPECT_EQ(released, 1);
        r.stop();
        r.cancel();
        // Gives a late callback the chance to run, which would push a counter to 2.
        QCoreApplication::processEvents();
        EXPECT_EQ(released, 1);
        EXPECT_EQ(finished, 1);
    }
    // Replaying: the stop waits for the step, then closes the flow.
    {
        released = finished = 0;
        RecorderModel& r = record(false);
        engine->answer(screenOf({element("garden-grid", std::nullopt, {0, 100, 390, 600}, "Other")}));
        r.start();
        ASSERT_TRUE(ready());
        engine->hold();
        setFlow({FlowStep::launch()});
        // The third call is the catch-up's play, after prepare and the first play.
        ASSERT_TRUE(engine->began(3));
        r.stop();
        EXPECT_EQ(r.status(), "Stopping after this step\u2026");
        EXPECT_FALSE(r.isFinished());
        engine->letGo();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }));
        EXPECT_EQ(released, 1);
    }
    // Acting, stopped twice: the second ends at once.
    {
        released = finished = 0;
        RecorderModel& r = record();
        ASSERT_TRUE(ready());
        engine->hold();
        r.tap({100, 300});
        EXPECT_EQ(r.status(), "Reading the screen\u2026");
        r.stop();
        EXPECT_FALSE(r.isFinished());
        // isFinished turns true at once, but the claim is kept until the engine call returns, so
        // the simulator isn't given away in the middle of a read.
        r.stop();
        EXPECT_TRUE(r.isFinished());
        EXPECT_EQ(released, 0);  // the engine is still reading
        engine->letGo();
        ASSERT_TRUE(QTest::qWaitFor([&] { return released == 1; }));
    }
    // Failed: ends at once.
    {
        released = finished = 0;
        RecorderModel& r = record();
        ASSERT_TRUE(ready());
        r.setPhase({RecorderPhase::Failed{"Gone."}});
        r.stop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }));
    }
}

TEST_F(RecorderModelTest, StopClosesTheFlowWithAWaitForAndLooksForALinkAfterATap) {
    RecorderModel& r = record(false);
    const auto garden = screenOf({element("plant-card-monty", "Monty", {20, 200, 160, 120})});
    const auto monty = screenOf({element(std::nullopt, "Monty", {20, 100, 300, 40}, "Heading"),
                                 element("plant-detail", std::nullopt, {0, 150, 390, 500}, "Other")});
    engine->answer(garden);
    r.start();
    ASSERT_TRUE(ready());
    // Only tap answers with the detail screen; reading the screen before it still gives the
    // garden, where the card is found.
    engine->answer("tap", monty);
    r.tap({100, 260});
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.takesInput() && r.screen() == monty; }));
    const std::vector<FlowStep> tapped = flow();
    ASSERT_EQ(tapped.back(), FlowStep::tap(ElementQuery{.identifier = "plant-card-monty"}));
    const std::vector<FlowStep> linked{FlowStep::launch(LaunchStep{{"-link", "mossgate://plant/monty"}, {}}),
                                       FlowStep::waitFor(ElementQuery{.identifier = "plant-detail"})};
    engine->find(LinkFinding{.link = "mossgate://plant/monty", .steps = linked, .wholeWay = true});
    // Held before stop, so that the search is caught in its FindingLink phase.
    engine->hold();
    r.stop();
    EXPECT_EQ(undo.undoActionName(), "Add Wait For");
    // The closing wait is appended before stop returns: launch, wait and tap make 3 steps, now 4.
    // findLink then gets the flow with that step in it.
    ASSERT_EQ(flow().size(), tapped.size() + 1);
    EXPECT_EQ(flow().back().kind(), FlowStep::Kind::waitFor);
    EXPECT_TRUE(r.phase().is<RecorderPhase::FindingLink>());
    engine->letGo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }));
    EXPECT_EQ(engine->calls().back().steps, flow());
    const auto& offer = store->flowNotes("main").linkOffer();
    ASSERT_TRUE(offer);
    EXPECT_EQ(*offer,
              (FlowNotes::LinkOffer{FlowNotes::LinkOffer::Opens{"mossgate://plant/monty", linked, flow(), true}}));
    EXPECT_EQ(released, 1);
}

TEST_F(RecorderModelTest, AStopWithoutATapAfterTheLinkLooksForNoLink) {
    RecorderModel& r = record();
    ASSERT_TRUE(ready());
    r.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }));
    // The flow has no tap; a search would show here as a third name, findLink.
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"prepare", "play"}));
}

TEST_F(RecorderModelTest, TwoQuickEditsCatchUpOnceWithTheLastSteps) {
    RecorderModel& r = record();
    // Long enough for both edits to fall inside one delay, so the first one's steps never reach
    // the engine and the log gains a single play.
    r.catchUpDelayMs = 200;
    ASSERT_TRUE(ready());
    const std::vector<FlowStep> last{FlowStep::launch(), FlowStep::wait(2)};
    setFlow({FlowStep::launch(), FlowStep::wait(1)});
    EXPECT_FALSE(r.takesInput());
    EXPECT_EQ(r.status(), "Catching up with the change\u2026");
    setFlow(last);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.takesInput(); }));
    EXPECT_EQ(engine->names(), (std::vector<std::string>{"prepare", "play", "play"}));
    EXPECT_EQ(engine->calls().back().steps, last);
    EXPECT_EQ(r.played(), last);
}

TEST_F(RecorderModelTest, NoticesSayWhyTheFlowDoesNotPlayAndTheNoStateNoticeComesOnce) {
    RecorderModel& r = record();
    ASSERT_TRUE(ready());
    setFlow({FlowStep::wait(1)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.notice().has_value(); }));
    EXPECT_EQ(r.notice(), "The flow needs to start with Launch for the recording to play it.");
    // These are prepare and the first play: a flow without a launch isn't sent to the engine.
    EXPECT_EQ(engine->calls().size(), 2u);
    setFlow({FlowStep::launch(), FlowStep::wait(1)});
    ASSERT_TRUE(ready());
    EXPECT_EQ(r.notice(),
              "No capture state on this frame: what the app saved while recording stays when the flow "
              "plays again.");
    // y 5000 is far below the 844-point screen. The click replaces the notice, so that the last
    // check can tell whether another replay brings the no-state one back.
    r.tap({5, 5000});  // nothing there
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.notice()->starts_with("Nothing there"); }));
    ASSERT_TRUE(ready());
    setFlow({FlowStep::launch()});
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.takesInput() && r.played() == flow(); }));
    EXPECT_TRUE(r.notice()->starts_with("Nothing there"));
}

TEST_F(RecorderModelTest, TheMirrorShowsEveryPictureAndGivesUpAfterThreeRestarts) {
    RecorderModel& r = record();
    QSignalSpy pictures(&r, &RecorderModel::frameChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.opened() == 1; }));
    frames.hand(testing::ScriptedFrames::jpeg());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.frame().isNull(); }));
    const int before = pictures.count();
    frames.hand(testing::ScriptedFrames::jpeg());
    ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.count() > before; }));  // the same pixels tell too
    // Ends without a picture, three times restarted, then the fourth ends it.
    frames.hand(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return frames.opened() == 2; }));
    EXPECT_TRUE(r.frame().isNull());
    frames.hand(testing::ScriptedFrames::jpeg());  // a picture starts the count again
    // The mirror has been opened twice by now. After the picture, three ends lead to openings 3, 4
    // and 5, and the fourth fails the recording. If the picture didn't reset the count, the end
    // before it would count too and opened() would stop at 4.
    for (int i = 0; i < 4; ++i) frames.hand(std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.phase().is<RecorderPhase::Failed>(); }));
    EXPECT_EQ(frames.opened(), 5);
    EXPECT_EQ(r.status(), "The mirror stopped.");
}

TEST_F(RecorderModelTest, AMirrorThatCannotOpenFailsWithItsError) {
    frames.failOpening("AXe quit.");
    RecorderModel& r = record();
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.phase().is<RecorderPhase::Failed>(); }));
    // The first opening plus three restarts; an opening that throws counts like a stream that ends
    // without a picture.
    EXPECT_EQ(frames.opened(), 4);
    EXPECT_EQ(r.status(), "The mirror stopped: AXe quit.");
}

TEST_F(RecorderModelTest, AnEngineErrorFailsTheRecordingWithItsSentence) {
    // Fails in play, after a normal prepare, with the exception that the case brings along.
    class Failing : public testing::ScriptedEngine {
    public:
        Failing(const ProjectBundle& bundle, const Cell& cell, std::function<void()> fail)
            : ScriptedEngine(bundle, cell), fail_(std::move(fail)) {}
        RecordedScreen play(const std::vector<FlowStep>&, const Cancellation&) override {
            fail_();
            // Reached only when fail_ returns, so a case that throws nothing can't carry on with a
            // made-up screen.
            throw std::logic_error("the case threw nothing");
        }

    private:
        std::function<void()> fail_;
    };
    struct Case {
        std::function<void()> fail;
        std::string status;
    };
    const std::vector<Case> cases = {
        {[] { throw VeltrixError(VeltrixError::DeviceNotFound{"phone"}); },
         VeltrixError(VeltrixError::DeviceNotFound{"phone"}).description()},
        // Not the library's "filesystem error: cannot remove: …".
        {[] {
             throw std::filesystem::filesystem_error("cannot remove", std::filesystem::path("/gone/steps.json"),
                                                     std::make_error_code(std::errc::permission_denied));
         },
         "Couldn't delete /gone/steps.json: permission denied."},
    };
    const Cell cell = store->project()->cells("a", {}).front();
    for (const Case& c : cases) {
        auto failing = std::make_shared<Failing>(*store->bundle(), cell, c.fail);
        // Built by hand because record() makes a plain ScriptedEngine; this model has no counters
        // attached and keeps its default delays.
        RecorderModel r(*store, "main", cell, *store->bundle(), failing, frames.source());
        r.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return r.phase().is<RecorderPhase::Failed>(); }));
        EXPECT_EQ(r.status(), c.status);
    }
}

TEST_F(RecorderModelTest, CancelEndsWithoutClosingSteps) {
    RecorderModel& r = record();
    ASSERT_TRUE(ready());
    const auto before = flow();
    // Unlike stop, cancel adds no closing wait, yet it frees the claim and finishes once in the
    // same way.
    r.cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }));
    EXPECT_EQ(flow(), before);
    EXPECT_EQ(released, 1);
}

TEST(FlowLanguages, SetsInNameOrderEachCodeOnce) {
    Project p = testing::sampleProject();
    p.sets["a"].locales = {"en-US", "de-DE", "pt-BR"};
    p.sets["b"].locales = {"en-GB", "fr"};
    p.sets["c"] = testing::setOf({testing::frame("x", "other")});
    p.sets["c"].locales = {"ja"};
    // Codes are cut to the language and kept in the order first met: a gives en, de and pt, then
    // b's en-GB is already there as en, and fr follows. Set c has a frame for the other flow only,
    // so ja stays out of main.
    EXPECT_EQ(flowLanguages(p, "main"), (std::vector<std::string>{"en", "de", "pt", "fr"}));
    EXPECT_EQ(flowLanguages(p, "other"), (std::vector<std::string>{"ja"}));
    EXPECT_TRUE(flowLanguages(p, "gone").empty());
}

}  // namespace
}  // namespace veltrix::ui
