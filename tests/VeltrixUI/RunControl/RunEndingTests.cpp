/*
 * Checks how the facts of a run become the words a user reads: durations, the ending of a run, the
 * standing of a set in the pill, and the reward after a full capture. Each type under test is a
 * plain value built straight from a phase, counts and cell states, so no engine or event loop
 * takes part. The helpers build those states and number them into ids, which lets a table row name
 * its first problem by position. The two large tables set facts against each other in one row,
 * because the order in which the rules win is what they pin down.
 */
#include <gtest/gtest.h>

#include <map>

#include "VeltrixUI/RunControl/RunEnding.h"
#include "tests/support/TestCells.h"

using namespace veltrix;
using veltrix::testing::storeCell;
using namespace veltrix::ui;
using S = CellState::Status;

namespace {

// The result stays captured whichever flags are set; needing review or being out of date has to be
// worked out from the two lists. That is how a cell can count as captured and still be the first
// problem.
CellState captured(bool problems = false, bool outOfDate = false) {
    CellState state;
    state.result = S::captured;
    if (problems) state.problems.push_back(PreflightProblem{.sentence = "Placeholder text shows."});
    if (outOfDate) state.outOfDate.push_back(OutOfDateReason{OutOfDateReason::FlowChanged{"home"}});
    return state;
}

// Gives a state with empty problem and out-of-date lists, so the result alone decides its status.
CellState withResult(S result) {
    CellState state;
    state.result = result;
    return state;
}

// Ids end in the cell's position counted from 1, because the size is read before the cell is
// added: the state at index 4 becomes "store/en/phone/light/5".
std::vector<std::pair<std::string, CellState>> run(const std::vector<CellState>& states) {
    std::vector<std::pair<std::string, CellState>> cells;
    for (const CellState& state : states)
        cells.emplace_back("store/en/phone/light/" + std::to_string(cells.size() + 1), state);
    return cells;
}

// `unwritten` counts pictures that could not be written; most rows leave it at zero.
RunPhase finished(int captured, int total, int seconds, int unwritten = 0) {
    return RunPhase{RunPhase::Finished{captured, total, seconds, unwritten}};
}

}  // namespace

// Minutes don't roll over into hours: 3725 s is 62 × 60 + 5, so "62 min 5 s". From a minute up the
// seconds are kept even at zero, as in "1 min 0 s".
TEST(RunPill, WordsDurationsInMinutesAndSeconds) {
    const std::pair<int, const char*> cases[] = {
        {0, "0 s"}, {59, "59 s"}, {60, "1 min 0 s"}, {65, "1 min 5 s"}, {3725, "62 min 5 s"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(RunPill::elapsed(seconds), text) << seconds;
}

TEST(RunEnding, ComesToOneOutcomeAndSummaryByTheFirstRuleThatApplies) {
    const std::vector<CellState> twelve(12, captured());
    std::vector<CellState> fifthNeedsReview = twelve;
    fifthNeedsReview[4] = captured(true);
    // The failed first cell shows that a run stopped by the user still names its first problem.
    std::vector<CellState> stoppedCells = twelve;
    stoppedCells[0] = withResult(S::failed);
    std::vector<CellState> fourOfTen(10, withResult(S::queued));
    // The first four of ten are captured and the third of them needs review, so the first problem
    // is the id ending in 3. The other six stay queued.
    for (int i = 0; i < 4; ++i) fourOfTen[size_t(i)] = captured(i == 2);
    std::vector<CellState> twoNeedReview = fourOfTen;
    // A second cell in need of review changes the wording to "2 need review", while the first
    // problem stays the third cell.
    twoNeedReview[3] = captured(true);
    const std::vector<CellState> fourPlain(4, captured());

    struct Case {
        const char* what;
        RunPhase phase;
        std::optional<RunProblem> problem;
        std::vector<CellState> states;
        // These go to the ending as arguments of their own, apart from the numbers inside the
        // phase, so a row can make the two disagree.
        int capturedThisRun, target, seconds;
        RunEnding::Outcome outcome;
        std::string summary;
        std::optional<std::string> firstProblem;
    };
    // The first row sets everything against each other: the phase says 9 of 99 and a problem is
    // given, yet the outcome is Stopped and the words say 3 of 12, from the arguments. In the
    // unwritten rows all twelve states are captured, but the summary counts this run alone, so
    // older pictures can't make it look green. A run with nothing to count isn't green either. Of
    // the problem rows, the one that didn't start gives no counts, and none of them gives a
    // duration.
    const Case cases[] = {
        {"stopped by the user", RunPhase{RunPhase::Stopped{9, 99}}, RunProblem::stoppedEarly, stoppedCells, 3, 12, 20,
         RunEnding::Stopped{}, "Stopped · 3 of 12 captured this run", "store/en/phone/light/1"},
        {"all green", finished(12, 12, 65), std::nullopt, twelve, 12, 12, 65, RunEnding::AllGreen{},
         "All 12 captured · 1 min 5 s", std::nullopt},
        {"no picture of the run could be written over the kept ones", finished(0, 12, 41, 12), std::nullopt, twelve, 0,
         12, 41, RunEnding::Problems{}, "0 of 12 captured this run · 12 couldn't be written · 41 s", std::nullopt},
        {"some pictures could not be written", finished(9, 12, 41, 3), std::nullopt, twelve, 9, 12, 41,
         RunEnding::Problems{}, "9 of 12 captured this run · 3 couldn't be written · 41 s", std::nullopt},
        {"the check found a problem in the fifth cell", finished(12, 12, 65), std::nullopt, fifthNeedsReview, 12, 12,
         65, RunEnding::Problems{}, "12 captured · 1 needs review · 1 min 5 s", "store/en/phone/light/5"},
        {"nothing to count",
         finished(0, 0, 1),
         std::nullopt,
         {},
         0,
         0,
         1,
         RunEnding::Problems{},
         "Not captured yet · 1 s",
         std::nullopt},
        {"a failed cell",
         finished(1, 2, 3),
         std::nullopt,
         {captured(), withResult(S::failed)},
         1,
         2,
         3,
         RunEnding::Problems{},
         "1 of 2 captured · 1 failed · 3 s",
         "store/en/phone/light/2"},
        {"did not start", RunPhase{RunPhase::Idle{}}, RunProblem::didNotStart, fourOfTen, 4, 10, 0,
         RunProblem::didNotStart, "The run didn't start", "store/en/phone/light/3"},
        {"stopped early, one needs review", finished(4, 10, 9), RunProblem::stoppedEarly, fourOfTen, 4, 10, 9,
         RunProblem::stoppedEarly, "The run stopped early · 4 of 10 captured · 1 needs review",
         "store/en/phone/light/3"},
        {"stopped early, two need review", finished(4, 10, 9), RunProblem::stoppedEarly, twoNeedReview, 4, 10, 9,
         RunProblem::stoppedEarly, "The run stopped early · 4 of 10 captured · 2 need review",
         "store/en/phone/light/3"},
        {"a device could not run", finished(4, 10, 9), RunProblem::oneDevice, fourPlain, 4, 10, 9,
         RunProblem::oneDevice, "A device couldn't run · 4 of 10 captured", std::nullopt},
        {"unreadable results",
         finished(0, 0, 0),
         RunProblem::unreadableResults,
         {},
         0,
         0,
         0,
         RunProblem::unreadableResults,
         "Couldn't read the last results · 0 of 0 captured",
         std::nullopt},
    };
    for (const Case& c : cases) {
        const RunEnding ending("store", c.phase, c.problem, run(c.states), c.capturedThisRun, c.target, c.seconds);
        EXPECT_EQ(ending.outcome, c.outcome) << c.what;
        EXPECT_EQ(ending.summary, c.summary) << c.what;
        EXPECT_EQ(ending.firstProblem, c.firstProblem) << c.what;
        EXPECT_EQ(ending.seconds, c.seconds) << c.what;
        EXPECT_EQ(ending.set, "store") << c.what;
        // A run the user stopped needs no message to someone away; the other outcomes, all green
        // included, do.
        EXPECT_EQ(ending.tellsSomeoneAway(), !std::holds_alternative<RunEnding::Stopped>(c.outcome)) << c.what;
    }
    // Spelled as bytes to pin the UTF-8 form: a space, the middle dot U+00B7 as C2 B7, and a
    // space. The expected summaries above contain the same sequence.
    EXPECT_EQ(std::string(fragmentSeparator), "\x20\xC2\xB7\x20");
}

// The look statuses are the problem statuses plus needsReview. The first problem goes by the wider
// set, which is why a captured cell with a preflight problem can be named.
TEST(RunEnding, SharesTheProblemAndLookStatuses) {
    EXPECT_EQ(RunEnding::problemStatuses(), (std::set{S::unsettled, S::failed, S::signedOut}));
    EXPECT_EQ(RunEnding::lookStatuses(), (std::set{S::unsettled, S::failed, S::signedOut, S::needsReview}));
    // An out-of-date capture is no look status, so it is not the first problem.
    const RunEnding ending("store", finished(2, 2, 1), std::nullopt,
                           run({captured(false, true), withResult(S::unsettled)}), 2, 2, 1);
    EXPECT_EQ(ending.firstProblem, "store/en/phone/light/2");
}

TEST(RunPillSummary, WordsASetsStandingByTheFirstMatchingRule) {
    using C = CaptureCounts;
    const RunPhase idle;
    struct Case {
        const char* what;
        RunPhase phase;
        CaptureCounts counts;
        std::optional<std::string> runError;
        // With this set, a run error is shown even when every cell is captured; otherwise a
        // complete set drops it.
        bool outranks;
        // Empty when the pill has no status to show, as for a stopped run or a set that is only
        // partly captured without problems.
        std::optional<S> status;
        std::string text;
        // Last and with a default, so the rows that don't need it can leave it out.
        int partlyChecked = 0;
    };
    // A stopped run comes before everything, even an error that outranks captures. Then come the
    // run error, unwritten pictures and the counts. Among the counts the status is the worst
    // present: failed, signed out, unsettled, needs review. Being out of date sets the status only
    // when all are captured: 5 of 5 with 5 out of date has it, 2 of 5 with 1 out of date has none.
    // The text lists its parts in that order too, with partly checked between review and out of
    // date. Large numbers get no separators, as in "11999 of 12000".
    const Case cases[] = {
        {"stopped", RunPhase{RunPhase::Stopped{2, 5}}, C{.total = 5, .failed = 1}, "boom", true, std::nullopt,
         "Stopped · 2 of 5 captured this run"},
        {"a run error when not all captured", idle, C{.total = 5, .captured = 4}, "No simulator.", false, S::failed,
         "No simulator."},
        {"a run error is dropped when all captured", idle, C{.total = 5, .captured = 5}, "No simulator.", false,
         S::captured, "5 captured"},
        {"unless it outranks captures", idle, C{.total = 5, .captured = 5}, "Unreadable.", true, S::failed,
         "Unreadable."},
        {"review over all captured", idle, C{.total = 5, .captured = 5, .outOfDate = 1, .needsReview = 2}, std::nullopt,
         false, S::needsReview, "5 captured · 2 need review · 1 out of date"},
        {"review over some captured", idle, C{.total = 5, .captured = 3, .needsReview = 1}, std::nullopt, false,
         S::needsReview, "3 of 5 captured · 1 needs review"},
        {"out of date", idle, C{.total = 5, .captured = 5, .outOfDate = 5}, std::nullopt, false, S::outOfDate,
         "5 captured · 5 out of date"},
        {"a finished clean run", finished(5, 5, 65), C{.total = 5, .captured = 5}, std::nullopt, false, S::captured,
         "All 5 captured · 1 min 5 s"},
        {"a finished run whose pictures could not be written", finished(1, 5, 65, 3),
         C{.total = 5, .captured = 4, .failed = 1}, std::nullopt, false, S::failed,
         "1 of 5 captured this run · 3 couldn't be written · 1 failed"},
        {"a run error outranks unwritten pictures", finished(0, 5, 65, 5), C{.total = 5, .captured = 4}, "Gone.", false,
         S::failed, "Gone."},
        {"nothing captured", idle, C{.total = 5}, std::nullopt, false, std::nullopt, "Not captured yet"},
        {"some captured", idle, C{.total = 5, .captured = 2, .outOfDate = 1}, std::nullopt, false, std::nullopt,
         "2 of 5 captured · 1 out of date"},
        {"failed and signed out", idle,
         C{.total = 9, .captured = 2, .failed = 3, .unsettled = 1, .signedOut = 2, .outOfDate = 1, .needsReview = 1},
         std::nullopt, false, S::failed,
         "2 of 9 captured · 3 failed · 2 signed out · 1 never settled · 1 needs review · 1 out of date"},
        {"signed out outranks unsettled", idle, C{.total = 3, .captured = 1, .unsettled = 1, .signedOut = 1},
         std::nullopt, false, S::signedOut, "1 of 3 captured · 1 signed out · 1 never settled"},
        {"unsettled alone, all captured otherwise", idle, C{.total = 12000, .captured = 11999, .unsettled = 1},
         std::nullopt, false, S::unsettled, "11999 of 12000 captured · 1 never settled"},
        {"partly checked warns as review does", idle, C{.total = 5, .captured = 5}, std::nullopt, false, S::needsReview,
         "5 captured · 1 partly checked", 1},
        {"partly checked after review", idle, C{.total = 5, .captured = 5, .outOfDate = 1, .needsReview = 1},
         std::nullopt, false, S::needsReview, "5 captured · 1 needs review · 2 partly checked · 1 out of date", 2},
        {"partly checked beside failures", idle, C{.total = 5, .captured = 4, .failed = 1}, std::nullopt, false,
         S::failed, "4 of 5 captured · 1 failed · 1 partly checked", 1},
    };
    for (const Case& c : cases) {
        // The empty third argument is the time of the newest capture; without it the text ends
        // after the counts.
        const RunPillSummary summary(c.phase, c.counts, std::nullopt, c.runError, c.outranks, c.partlyChecked);
        EXPECT_EQ(summary.status, c.status) << c.what;
        EXPECT_EQ(summary.text, c.text) << c.what;
    }
    // Zero gives an empty list and not "0 need review", so nothing is added to the text.
    EXPECT_EQ(RunPillSummary::review(0), std::vector<std::string>{});
    EXPECT_EQ(RunPillSummary::review(1), std::vector<std::string>{"1 needs review"});
    EXPECT_EQ(RunPillSummary::review(2), std::vector<std::string>{"2 need review"});
}

TEST(RunPillSummary, GivesTheNewestCaptureAsATimeOfDayWithoutTheDate) {
    const QDateTime newest(QDate(2031, 7, 9), QTime(14, 5));
    const RunPillSummary summary(RunPhase{}, CaptureCounts{.total = 3, .captured = 3}, newest, std::nullopt, false);
    // This has to be fatal: substr below throws if the text is shorter than the prefix it cuts
    // off.
    ASSERT_TRUE(summary.text.starts_with("3 captured · ")) << summary.text;
    const std::string time = summary.text.substr(std::string("3 captured · ").size());
    // The hour may read 14 or 2 depending on the locale's clock, so only the minutes are looked
    // for.
    EXPECT_NE(time.find("05"), std::string::npos) << time;
    EXPECT_EQ(time.find("2031"), std::string::npos) << time;
    // Catches a year written with two digits; 14:05 itself can't contain "31".
    EXPECT_EQ(time.find("31"), std::string::npos) << time;
}

TEST(RunReward, WordsTheRunWithNoBreakSpacesInTheDuration) {
    // Finds no picture for any cell, which is enough where only the wording matters.
    const auto none = [](const Cell&) { return std::optional<std::filesystem::path>(); };
    // The title takes its number from the first argument, 4, while the detail counts the cells
    // passed in, here a single one.
    const RunReward single(4, {storeCell("home", "en", "phone")}, 42, std::nullopt, std::nullopt, none);
    EXPECT_EQ(single.title(), "All 4 captured");
    EXPECT_EQ(single.detail(), "1 frame on 1 device in 1 language, in 42\u00A0s.");

    // Six cells, but three distinct frames (home, list, more), two devices and two languages. The
    // dark variant of home adds to none of the three.
    const std::vector<Cell> ran{storeCell("home", "en", "phone"),  storeCell("list", "en", "phone"),
                                storeCell("home", "de", "tablet"), storeCell("list", "de", "tablet"),
                                storeCell("more", "en", "phone"),  storeCell("home", "en", "phone", Appearance::dark)};
    const RunReward several(24, ran, 65, "9:41", "upload", none);
    EXPECT_EQ(several.frames, 3);
    EXPECT_EQ(several.devices, 2);
    EXPECT_EQ(several.languages, 2);
    EXPECT_EQ(several.title(), "All 24 captured");
    // The sentence on the status bar appears only when a time is given; the single reward above
    // had none. No-break spaces keep each number of the duration on one line with its unit.
    EXPECT_EQ(several.detail(),
              "3 frames on 2 devices in 2 languages, in 1\u00A0min\u00A05\u00A0s. Every status bar "
              "shows 9:41.");
    EXPECT_EQ(several.listing, "upload");
    EXPECT_NE(several, RunReward(24, ran, 65, "9:41", "upload", none));  // a new identity each time
}

TEST(RunReward, FansTheFirstThreeScreenshotsInColumnOrder) {
    // Given in frame order across columns; the fan takes the first column's frames first.
    const std::vector<Cell> ran{storeCell("home", "en", "phone"),  storeCell("home", "de", "phone"),
                                storeCell("home", "en", "tablet"), storeCell("list", "en", "phone"),
                                storeCell("list", "de", "phone"),  storeCell("list", "en", "tablet")};
    // The name spells out locale, device and frame, so the expected lists below show the order
    // directly.
    const auto file = [](const Cell& c) {
        return std::filesystem::path(c.locale + "-" + c.deviceKey + "-" + c.frame.name);
    };
    const auto every = [&](const Cell& c) { return std::optional(file(c)); };
    using Files = std::vector<std::filesystem::path>;
    // A column is one locale on one device, and the columns stand in the order they first appear
    // in `ran`: en-phone, de-phone, en-tablet. The first gives home and list, and the third place
    // goes to the next column's home.
    EXPECT_EQ(RunReward(6, ran, 1, std::nullopt, std::nullopt, every).captures,
              (Files{"en-phone-home", "en-phone-list", "de-phone-home"}));

    const auto withoutEnglishPhone = [&](const Cell& c) {
        return c.locale == "en" && c.deviceKey == "phone" ? std::nullopt : std::optional(file(c));
    };
    // Cells without a picture are passed over and don't use up a place, so the fan still has
    // three, filled from the two columns left.
    EXPECT_EQ(RunReward(6, ran, 1, std::nullopt, std::nullopt, withoutEnglishPhone).captures,
              (Files{"de-phone-home", "de-phone-list", "en-tablet-home"}));

    // With one frame in each column the fan takes one from each, which here equals the order
    // given.
    const std::vector<Cell> three(ran.begin(), ran.begin() + 3);
    EXPECT_EQ(RunReward(3, three, 1, std::nullopt, std::nullopt, every).captures,
              (Files{"en-phone-home", "de-phone-home", "en-tablet-home"}));
}
