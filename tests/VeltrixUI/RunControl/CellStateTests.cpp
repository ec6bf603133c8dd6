/*
 * Checks the state of one cell and what is worked out from it: the status shown over a stored
 * result, the raw names, the counts with their worst status, the box that tells observers, and the
 * phase of a run. Several tests send a table of cases through one function and compare the answers
 * with values written out by hand. The states come mostly from stateWith, so a case names only
 * what differs from a default state.
 */
#include "VeltrixUI/RunControl/CaptureCounts.h"
#include "VeltrixUI/RunControl/CellBox.h"
#include "VeltrixUI/RunControl/RunPhase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace veltrix;
using namespace veltrix::ui;
using S = CellState::Status;

namespace {

// Writes the fields directly and not through setStatus, so that a result can stand beside problems
// and reasons for status() to weigh. Each flag adds a single entry, and record gives the cell an
// earlier record that differs from a default one only in its status.
CellState stateWith(S result, bool problems = false, bool outOfDate = false,
                    std::optional<CellRecord::Status> record = std::nullopt) {
    CellState state;
    state.result = result;
    if (problems) state.problems.push_back(PreflightProblem{.capture = "set/en/phone/light/home", .sentence = "?"});
    if (outOfDate) state.outOfDate.push_back(OutOfDateReason{OutOfDateReason::FlowChanged{"home"}});
    if (record) {
        CellRecord r;
        r.status = *record;
        state.record = r;
    }
    return state;
}

}  // namespace

// Problems outrank out-of-date reasons, and both matter only over captured. Captured with both
// reads needsReview and with reasons alone outOfDate, while failed with reasons stays failed and
// queued with both stays queued.
TEST(CellState, StatusReadsReviewThenOutOfDateOverACapturedResultOnly) {
    struct Case {
        S result;
        bool problems, outOfDate;
        S status;
    };
    const Case cases[] = {
        {S::captured, true, true, S::needsReview}, {S::captured, false, true, S::outOfDate},
        {S::captured, false, false, S::captured},  {S::failed, false, true, S::failed},
        {S::unsettled, true, false, S::unsettled}, {S::queued, true, true, S::queued},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stateWith(c.result, c.problems, c.outOfDate).status(), c.status) << rawValue(c.result);
    }
    CellState state = stateWith(S::captured, true);
    // The status is written into result itself, even one that status() would otherwise derive from
    // the lists.
    state.setStatus(S::outOfDate);
    EXPECT_EQ(state.result, S::outOfDate);
}

TEST(CellState, MakesEverythingButTheListsFromItsArgumentsAndComparesAllFields) {
    CellState made(S::running, "Opening the app", std::nullopt, CellState::RunningPhase{}, std::nullopt, std::nullopt);
    EXPECT_TRUE(made.outOfDate.empty());
    EXPECT_TRUE(made.problems.empty());
    EXPECT_EQ(made.message, "Opening the app");
    // A default state equals one made from none and five absent values, so no field starts out
    // with anything else in it.
    EXPECT_EQ(CellState(), CellState(S::none, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt));

    using Phase = CellState::RunningPhase;
    CellState settling = made;
    settling.running = Phase{Phase::Settling{{1, 3, PixelBuffer{1, 1, {1, 2, 3, 4}}}}};
    CellState otherFrame = settling;
    // Differs from settling only in the last value of a one-pixel picture, 5 against 4, so
    // equality has to reach into the picture's contents.
    otherFrame.running = Phase{Phase::Settling{{1, 3, PixelBuffer{1, 1, {1, 2, 3, 5}}}}};
    EXPECT_NE(settling, otherFrame);
    EXPECT_NE(made, settling);
}

TEST(CellState, RawValuesAreTheCaseNamesExactly) {
    // Each name has to read back as its own status, which also shows that no two of them share a
    // name.
    for (S status : {S::none, S::queued, S::running, S::captured, S::unsettled, S::failed, S::signedOut, S::outOfDate,
                     S::needsReview}) {
        EXPECT_EQ(cellStatusFromRawValue(rawValue(status)), status);
    }
    EXPECT_EQ(rawValue(S::signedOut), "signedOut");
    // Spelling and letter case must match exactly, and an unknown or empty name gives no status
    // instead of a default. A record can be skipped, but a cell has no status of that name.
    for (const char* other : {"signed-out", "SignedOut", "signedout", "", "skipped"}) {
        EXPECT_EQ(cellStatusFromRawValue(other), std::nullopt) << other;
    }
    EXPECT_EQ(CellState::resultOf(CellRecord::Status::captured), S::captured);
    EXPECT_EQ(CellState::resultOf(CellRecord::Status::unsettled), S::unsettled);
    EXPECT_EQ(CellState::resultOf(CellRecord::Status::failed), S::failed);
    // The one record status that changes its name on the way: skipped becomes signedOut.
    EXPECT_EQ(CellState::resultOf(CellRecord::Status::skipped), S::signedOut);
}

// One cell can add to several fields, so the fields don't sum to total. A failed cell with
// out-of-date reasons adds 1 each to failed, outOfDate, exceptions and finished.
TEST(CaptureCounts, CountsEachStateIntoEveryFieldItBelongsTo) {
    struct Case {
        const char* what;
        CellState state;
        CaptureCounts counts;
    };
    // While a cell is queued or running, captured follows its earlier record: over a captured
    // record it adds 1, over a failed one nothing, and in neither case is the cell finished. A
    // stored outOfDate still counts as captured.
    const Case cases[] = {
        {"failed with reasons",
         stateWith(S::failed, false, true),
         {.total = 1, .failed = 1, .outOfDate = 1, .exceptions = 1, .finished = 1}},
        {"queued over a captured record",
         stateWith(S::queued, false, false, CellRecord::Status::captured),
         {.total = 1, .captured = 1, .queued = 1}},
        {"queued over a failed record",
         stateWith(S::queued, false, false, CellRecord::Status::failed),
         {.total = 1, .queued = 1}},
        {"running over a captured record",
         stateWith(S::running, false, false, CellRecord::Status::captured),
         {.total = 1, .captured = 1, .running = 1}},
        {"captured with problems",
         stateWith(S::captured, true),
         {.total = 1, .captured = 1, .needsReview = 1, .exceptions = 1, .finished = 1}},
        {"stored out of date",
         stateWith(S::outOfDate),
         {.total = 1, .captured = 1, .outOfDate = 1, .exceptions = 1, .finished = 1}},
        {"signed out", stateWith(S::signedOut), {.total = 1, .signedOut = 1, .exceptions = 1, .finished = 1}},
        {"unsettled", stateWith(S::unsettled), {.total = 1, .unsettled = 1, .exceptions = 1, .finished = 1}},
        {"blank", CellState(), {.total = 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureCounts::of(std::vector{c.state}), c.counts) << c.what;
    }
    EXPECT_EQ(CaptureCounts::of(std::vector<CellState>{}), CaptureCounts());
}

// The cases fix the order step by step: failed, signedOut, unsettled, needsReview, outOfDate.
// Numbers don't matter, as one failed cell beats three signed-out ones. Queued, running and
// plainly captured cells give no worst status, and neither does an empty list.
TEST(CaptureCounts, WorstTakesTheFirstStatusInItsOrder) {
    struct Case {
        std::vector<CellState> states;
        std::optional<S> worst;
    };
    const Case cases[] = {
        {{stateWith(S::signedOut), stateWith(S::failed), stateWith(S::signedOut), stateWith(S::signedOut)}, S::failed},
        {{stateWith(S::queued), stateWith(S::captured), stateWith(S::running)}, std::nullopt},
        {{stateWith(S::unsettled), stateWith(S::signedOut)}, S::signedOut},
        {{stateWith(S::captured, true), stateWith(S::unsettled)}, S::unsettled},
        {{stateWith(S::captured, false, true), stateWith(S::captured, true)}, S::needsReview},
        {{stateWith(S::captured, false, true)}, S::outOfDate},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(CaptureCounts::of(c.states).worst(), c.worst);
}

TEST(CaptureCounts, CapturedOfTotalIsPlainDigits) {
    EXPECT_EQ(CaptureCounts().capturedOfTotal(), "0 of 0");
    // No grouping mark is put in, so 12000 stays five digits in a row.
    EXPECT_EQ((CaptureCounts{.total = 12000, .captured = 3}).capturedOfTotal(), "3 of 12000");
}

TEST(CellBox, TellsObserversOnlyOfARealChangeButAlwaysOfAnInPlaceEdit) {
    CellBox box;
    EXPECT_EQ(box.state(), CellState());
    QSignalSpy changed(&box, &CellBox::stateChanged);
    // Equal to what the box already holds, so no signal goes out.
    box.setState(CellState());
    EXPECT_EQ(changed.count(), 0);

    CellState state = stateWith(S::running);
    state.message = "Opening";
    box.setState(state);
    // The second call brings an equal state, so the two calls together give one signal.
    box.setState(state);
    EXPECT_EQ(changed.count(), 1);
    state.message = "Tapping";
    box.setState(state);
    EXPECT_EQ(changed.count(), 2);

    // The list was empty already, yet the signal is sent: modify doesn't compare before and after.
    // Only the edited field changes, so the message stays "Tapping".
    box.modify([](CellState& s) { s.problems = {}; });
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(box.state().message, "Tapping");
}

// Two phases are equal only if both the case and its payload match. Stopped{3, 10} differs from
// Finished{3, 10, 0} although the numbers they share agree, and a device name is compared with its
// letter case.
TEST(RunPhase, ComparesCaseAndPayload) {
    EXPECT_EQ(RunPhase(), RunPhase{RunPhase::Idle{}});
    EXPECT_EQ(RunPhase{RunPhase::Booting{}}, RunPhase{RunPhase::Booting{std::nullopt}});
    EXPECT_NE(RunPhase{RunPhase::Booting{"iPhone"}}, RunPhase{RunPhase::Booting{"iphone"}});
    EXPECT_NE((RunPhase{RunPhase::Finished{3, 10, 5}}), (RunPhase{RunPhase::Finished{3, 10, 6}}));
    EXPECT_NE((RunPhase{RunPhase::Stopped{3, 10}}), (RunPhase{RunPhase::Finished{3, 10, 0}}));
    EXPECT_EQ(title(RunProblem::stoppedEarly), "The run stopped early");
    EXPECT_EQ(title(RunProblem::oneDevice), "A device couldn't run");
    EXPECT_EQ(title(RunProblem::didNotStart), "The run didn't start");
    EXPECT_EQ(title(RunProblem::unreadableResults), "Couldn't read the last results");
}
