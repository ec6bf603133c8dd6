#include "VeltrixUI/Recorder/RecorderModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace veltrix::ui {
namespace {

using Phase = RecorderModel::Phase;

TEST(RecorderModel, TheStatusReadsThePhaseAndAStopRequest) {
    const std::vector<FlowStep> two{FlowStep::launch(), FlowStep::launch()};
    struct Case {
        Phase phase;
        bool stop;
        std::vector<FlowStep> played;
        const char* status;
    };
    const Case cases[] = {
        {{Phase::Preparing{"Booting iPhone 16\u2026"}}, true, {}, "Booting iPhone 16\u2026"},
        {{Phase::Replaying{1}}, false, {}, "Playing 1 step\u2026"},
        {{Phase::Replaying{3}}, false, {}, "Playing 3 steps\u2026"},
        {{Phase::Replaying{3}}, true, {}, "Stopping after this step\u2026"},
        {{Phase::Acting{"Reading the screen\u2026"}}, false, {}, "Reading the screen\u2026"},
        {{Phase::Acting{"Reading the screen\u2026"}}, true, {}, "Stopping after this step\u2026"},
        {{Phase::FindingLink{0, 0}}, false, {}, "Looking for a link\u2026"},
        {{Phase::FindingLink{2, 5}}, true, {}, "Looking for a link \u00B7 2 of 5"},
        {{Phase::Failed{"The simulator quit."}}, true, {}, "The simulator quit."},
        {{Phase::Ready{}}, false, {FlowStep::launch()}, "Catching up with the change\u2026"},
        {{Phase::Ready{}}, false, two, "Recording today \u00B7 2 steps"},
    };
    for (const Case& c : cases) {
        RecorderModel recorder("today");
        recorder.steps = [&] { return two; };
        recorder.setPhase(c.phase);
        recorder.setPlayed(c.played);
        if (c.stop) recorder.stop();
        EXPECT_EQ(recorder.status(), c.status);
    }
    RecorderModel one("today");
    one.steps = [] { return std::vector<FlowStep>{FlowStep::launch()}; };
    one.setPlayed({FlowStep::launch()});
    one.setPhase({Phase::Ready{}});
    EXPECT_EQ(one.status(), "Recording today \u00B7 1 step");
}

TEST(RecorderModel, TellsOfAChangedStatusOnlyWhenItReadsDifferently) {
    RecorderModel recorder("today");
    EXPECT_EQ(recorder.status(), "Starting\u2026");
    QSignalSpy status(&recorder, &RecorderModel::statusChanged);
    QSignalSpy phase(&recorder, &RecorderModel::phaseChanged);
    recorder.setPhase({Phase::Replaying{2}});
    recorder.setPhase({Phase::Replaying{2}});
    EXPECT_EQ(phase.count(), 1);
    EXPECT_EQ(status.count(), 1);
    recorder.stop();
    recorder.stop();
    EXPECT_TRUE(recorder.stopRequested());
    EXPECT_EQ(status.count(), 2);
    // A failure reads the same stopped or not.
    recorder.setPhase({Phase::Failed{"Gone."}});
    EXPECT_EQ(status.count(), 3);
}

}  // namespace
}  // namespace veltrix::ui
