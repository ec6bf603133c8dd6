/*
 * Checks the rules that turn a cell, its run state and a few facts about the view into what a grid
 * tile shows. Most tests fill a table of cases, build a state with the small helpers, call
 * TileLook::of or TileChip::of and compare the result with values written out by hand, so a
 * changed threshold shows up as a named case. The motion functions take their times as arguments
 * and are checked at chosen instants without waiting. The hover test depends on the order of its
 * calls, because each update acts on the claim the one before it left.
 */
#include "VeltrixUI/CaptureGrid/TileHover.h"
#include "VeltrixUI/CaptureGrid/TileLook.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/RunControl/CellState.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace veltrix::ui {
namespace {

using Status = CellState::Status;
using RunningPhase = CellState::RunningPhase;

// The name, locale, device key and appearance set here come back in the accessibility label,
// "home, de-DE, iphone-6.9, dark". The device key doesn't decide the tile's shape: the same cell
// is expected to look like a tablet when the facts give an aspect of 0.75.
Cell homeCell() {
    Cell cell;
    cell.setName = "app-store";
    cell.frame.name = "home";
    cell.frame.flow = "home";
    cell.locale = "de-DE";
    cell.deviceKey = "iphone-6.9";
    cell.appearance = veltrix::Appearance::dark;
    return cell;
}

// Leaving the phase out of a running state is a case of its own, not a shortcut: the tile then has
// its ring and a "Capturing" chip, but neither the scan band nor the live frame.
CellState stateOf(Status status, std::optional<RunningPhase::Case> phase = std::nullopt) {
    CellState state;
    state.result = status;
    if (phase) state.running = RunningPhase{*phase};
    return state;
}

// Settling is the phase that carries a count, so (2, 3) reads "2 of 3" on the chip where the other
// phases say "Capturing".
CellState settlingState(int stable, int target) {
    return stateOf(Status::running, RunningPhase::Settling{SettleProgress{stable, target, {}}});
}

// Two heights matter here. From 140 points the chip has a label beside its symbol, and from 200
// the settling count gains the word "stable". Each is tried one point below and exactly on the
// limit, so turning an inclusive comparison into a strict one fails.
TEST(TileLookTest, ChipsByStatusAndHeight) {
    struct Case {
        CellState state;
        double height;
        std::optional<QString> symbol;  // none: no chip
        std::optional<QString> label;
        bool spinner = false;
        bool bounces = false;
    };
    CellState failed = stateOf(Status::failed);
    // The stored result stays captured; the one problem is what makes the chip say "Needs Review".
    // Without it, a captured state has no chip at all.
    CellState review = stateOf(Status::captured);
    review.problems.resize(1);
    // The spinner goes with the running states. The bounce marks failed, unsettled and signed out,
    // while out of date and needs review stay still although they have chips too.
    const std::vector<Case> cases{
        {stateOf(Status::none), 300, std::nullopt, std::nullopt},
        {stateOf(Status::captured), 300, std::nullopt, std::nullopt},
        {stateOf(Status::queued), 139, "clock", std::nullopt},
        {stateOf(Status::queued), 140, "clock", "Queued"},
        {failed, 139, "xmark.octagon.fill", std::nullopt, false, true},
        {failed, 140, "xmark.octagon.fill", "Failed", false, true},
        {stateOf(Status::unsettled), 200, "waveform.path.ecg", "Never Settled", false, true},
        {stateOf(Status::signedOut), 200, "person.crop.circle.badge.xmark", "Signed Out", false, true},
        {stateOf(Status::outOfDate), 200, "clock.arrow.circlepath", "Out of Date"},
        {review, 200, "exclamationmark.triangle.fill", "Needs Review"},
        {stateOf(Status::running), 139, "circle.dotted", std::nullopt, true},
        {stateOf(Status::running), 140, "circle.dotted", "Capturing", true},
        {stateOf(Status::running, RunningPhase::Step{0, 3, "Launch"}), 200, "circle.dotted", "Capturing", true},
        {settlingState(2, 3), 139, "circle.dotted", std::nullopt, true},
        {settlingState(2, 3), 140, "circle.dotted", "2 of 3", true},
        {settlingState(2, 3), 199, "circle.dotted", "2 of 3", true},
        {settlingState(2, 3), 200, "circle.dotted", "2 of 3 stable", true},
    };
    for (const Case& c : cases) {
        const auto chip = TileChip::of(c.state, c.height);
        SCOPED_TRACE(std::string(rawValue(c.state.status())) + " at " + std::to_string(c.height));
        // Must be an ASSERT: past this line both sides either have a value or don't, so reading
        // the chip and the expected symbol below can't touch an empty optional.
        ASSERT_EQ(chip.has_value(), c.symbol.has_value());
        if (!chip) continue;
        EXPECT_EQ(chip->spec.symbol, *c.symbol);
        EXPECT_EQ(chip->label, c.label);
        EXPECT_EQ(chip->spinner, c.spinner);
        EXPECT_EQ(chip->bounces, c.bounces);
    }
}

// The fitting function is given the room and a way to measure text, so the test needs no real
// font. It tries the full label, then the shorter count, then gives up the text and leaves the
// symbol.
TEST(TileLookTest, ANarrowChipTakesTheShortFormOrOnlyItsSymbol) {
    // A character a point wide: "2 of 3 stable" is 13 wide, "2 of 3" 6.
    const auto width = [](const QString& text) { return double(text.size()); };
    struct Case {
        CellState state;
        double room;
        std::optional<QString> label;
    };
    // An exact fit counts as fitting: 13 takes the 13-character label, while 12.9 drops to the
    // short form. "Never Settled" is also 13 characters but has no short form, so at 12 it goes
    // straight to no label.
    const std::vector<Case> cases{
        {settlingState(2, 3), 13, "2 of 3 stable"},
        {settlingState(2, 3), 12.9, "2 of 3"},
        {settlingState(2, 3), 6, "2 of 3"},
        {settlingState(2, 3), 5, std::nullopt},
        {stateOf(Status::unsettled), 13, "Never Settled"},
        {stateOf(Status::unsettled), 12, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto chip = TileChip::of(c.state, 200);
        ASSERT_TRUE(chip);
        EXPECT_EQ(chip->fitting(c.room, width), c.label) << c.room;
    }
    // Below 200 points the count is the label itself; below 140 there is none to fit.
    EXPECT_EQ(TileChip::of(settlingState(2, 3), 199)->fitting(6, width), QString("2 of 3"));
    // Room can't bring back a label that the height has ruled out: 100 points are offered and
    // there is still no text.
    EXPECT_EQ(TileChip::of(settlingState(2, 3), 139)->fitting(100, width), std::nullopt);
}

// The limit is 0.7 and belongs to the tablet side. NaN lands there as well, which fits a "less
// than 0.7" test for phones, since every ordered comparison with NaN is false. The corner radius
// is asked for at a width of 100, giving 12.5 for a phone and 2 for a tablet.
TEST(TileLookTest, AspectChoosesPhoneOrTablet) {
    struct Case {
        double aspect;
        TileLook::Shape shape;
        QString glyph;
        double radius;  // for a 100-point-wide tile
    };
    const std::vector<Case> cases{
        {0.46, TileLook::Shape::phone, "iphone.gen3", 12.5}, {0.69, TileLook::Shape::phone, "iphone.gen3", 12.5},
        {0.7, TileLook::Shape::tablet, "ipad", 2},           {0.75, TileLook::Shape::tablet, "ipad", 2},
        {std::nan(""), TileLook::Shape::tablet, "ipad", 2},
    };
    for (const Case& c : cases) {
        TileFacts facts;
        facts.aspect = c.aspect;
        const TileLook look = TileLook::of(homeCell(), stateOf(Status::none), facts);
        EXPECT_EQ(look.shape, c.shape) << c.aspect;
        EXPECT_EQ(look.glyph, c.glyph) << c.aspect;
        EXPECT_DOUBLE_EQ(look.cornerRadius(100), c.radius) << c.aspect;
    }
}

// The height picks a step of 170, 300 or 480, which is multiplied by the pixel ratio and then
// limited per step. At ratio 2 a 120-point tile asks for 170 * 2 = 340. At ratio 3 it would be 510
// but stops at 400, and the tallest step stops at 1400 instead of 1440. A ratio of 0 counts as 1,
// so the size never becomes zero.
TEST(TileLookTest, PixelSizeStepsWithHeightAndStopsAtWhatTheBandsTallestTileNeeds) {
    struct Case {
        double height;
        double ratio;
        int pixels;
    };
    const std::vector<Case> cases{{139, 1, 170}, {170, 1, 170}, {171, 1, 300},  {300, 1, 300},
                                  {301, 1, 480}, {480, 1, 480}, {120, 2, 340},  {171, 2, 600},
                                  {301, 2, 960}, {120, 3, 400}, {301, 3, 1400}, {480, 0, 480}};
    for (const auto& c : cases) {
        TileFacts facts;
        facts.height = c.height;
        facts.pixelRatio = c.ratio;
        EXPECT_EQ(TileLook::of(homeCell(), stateOf(Status::none), facts).pixelSize, c.pixels)
            << c.height << " at " << c.ratio;
    }
}

// The ring shows for every running case, with or without reduced motion. The band needs a
// preparing or step phase and the live frame a settling one, and reduced motion removes both.
// Signed out swaps the background for the hatch.
TEST(TileLookTest, RunStateDrawsRingBandOpacityAndButton) {
    struct Case {
        CellState state;
        bool reduceMotion;
        bool ring, band, liveFrame, button, background, hatch;
        double opacity;
    };
    const std::vector<Case> cases{
        {stateOf(Status::none), false, false, false, false, true, true, false, 1},
        {stateOf(Status::queued), false, false, false, false, false, true, false, 0.4},
        {stateOf(Status::running, RunningPhase::Preparing{}), false, true, true, false, false, true, false, 0.32},
        {stateOf(Status::running, RunningPhase::Step{1, 4, "Tap"}), false, true, true, false, false, true, false, 0.32},
        {stateOf(Status::running, RunningPhase::Step{1, 4, "Tap"}), true, true, false, false, false, true, false, 0.32},
        {stateOf(Status::running), false, true, false, false, false, true, false, 0.32},
        {settlingState(1, 3), false, true, false, true, false, true, false, 0.32},
        {settlingState(1, 3), true, true, false, false, false, true, false, 0.32},
        {stateOf(Status::captured), false, false, false, false, true, true, false, 1},
        {stateOf(Status::failed), false, false, false, false, true, true, false, 1},
        {stateOf(Status::signedOut), false, false, false, false, true, false, true, 1},
    };
    for (const Case& c : cases) {
        TileFacts facts;
        // Hovering is on in all cases, so the expected button depends on the state alone: queued
        // and running tiles don't offer it even under the pointer.
        facts.hovering = true;
        facts.reduceMotion = c.reduceMotion;
        const TileLook look = TileLook::of(homeCell(), c.state, facts);
        SCOPED_TRACE(std::string(rawValue(c.state.result)) + (c.reduceMotion ? " reduced" : ""));
        EXPECT_EQ(look.ring, c.ring);
        EXPECT_EQ(look.scanBand, c.band);
        EXPECT_EQ(look.liveFrame, c.liveFrame);
        EXPECT_EQ(look.captureAgain, c.button);
        EXPECT_EQ(look.background, c.background);
        EXPECT_EQ(look.hatch, c.hatch);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
        // The pulse switch follows reduced motion and nothing else, whatever the state is.
        EXPECT_EQ(look.pulseEnabled, !c.reduceMotion);
    }
}

// Hovering lifts a tile by 3 and selection by 2. Reduced motion cancels the hover lift but not the
// selection's, so a tile that is both stays at 2. The shadow deepens on hover even when the lift
// is cancelled. The accent follows the active window and is set for unselected tiles too.
TEST(TileLookTest, HoverSelectionLiftAndShadow) {
    struct Case {
        bool hovering, selected, reduceMotion, windowActive;
        double lift;
        TileLook::Shadow shadow;
    };
    const std::vector<Case> cases{
        {false, false, false, true, 0, {0.07, 6, 4}}, {true, false, false, true, 3, {0.16, 15, 14}},
        {true, false, true, true, 0, {0.16, 15, 14}}, {false, true, false, false, 2, {0.07, 6, 4}},
        {true, true, true, true, 2, {0.16, 15, 14}},
    };
    for (const Case& c : cases) {
        TileFacts facts;
        facts.hovering = c.hovering;
        facts.reduceMotion = c.reduceMotion;
        facts.windowActive = c.windowActive;
        facts.selected = c.selected;
        const TileLook look = TileLook::of(homeCell(), stateOf(Status::captured), facts);
        EXPECT_DOUBLE_EQ(look.lift, c.lift);
        EXPECT_EQ(look.shadow, c.shadow);
        EXPECT_EQ(look.selected, c.selected);
        EXPECT_EQ(look.selectionAccent, c.windowActive);
    }
    // A failed state would otherwise have a chip, so an empty one here can only come from the
    // switch.
    TileFacts plain;
    plain.drawsChip = false;
    EXPECT_FALSE(TileLook::of(homeCell(), stateOf(Status::failed), plain).chip);
}

// The help text formats a number, so the default locale is fixed to US English to get "3.5" with a
// point. The default is shared by the whole process and is put back on the last line. The checks
// in between are EXPECTs, which let the test run on to that line; an ASSERT that failed would skip
// it.
TEST(TileLookTest, HelpAndAccessibilityTexts) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CellState settled = stateOf(Status::captured);
    settled.record = CellRecord{};
    CellState withSettle = settled;
    // 3.46 seconds is shown with one decimal, hence "3.5 s" in the expected help.
    withSettle.record->settle = SettleResult{true, 3.46, 5, std::nullopt};
    // Copied from the settled state on purpose: the review reason must take the place of the
    // settle summary, not be added to it.
    CellState review = withSettle;
    review.problems.resize(2);
    struct Case {
        CellState state;
        QString help;
        QString status;
    };
    const QString failedReason = "The capture didn't finish. The details say what happened.";
    const QString reviewReason = "2 problems to fix or ignore before it can be exported.";
    const std::vector<Case> cases{
        {stateOf(Status::none), "", "Not Captured"},
        {stateOf(Status::queued), "", "Queued"},
        {stateOf(Status::running), "", "Capturing"},
        {settlingState(1, 3), "", "Capturing, 1 of 3 stable"},
        {settled, "", "Captured"},
        {withSettle, "Settled in 3.5 s \u00B7 5 screenshots", "Captured"},
        {stateOf(Status::failed), failedReason, "Failed: " + failedReason},
        {review, reviewReason, "Needs Review: " + reviewReason},
    };
    for (const Case& c : cases) {
        // At 120 points the chip has lost its label and at 480 it has its longest one, but the
        // help and accessibility texts must be the same at both.
        for (double height : {120.0, 480.0}) {
            TileFacts facts;
            facts.height = height;
            const TileLook look = TileLook::of(homeCell(), c.state, facts);
            EXPECT_EQ(look.helpText, c.help);
            EXPECT_EQ(look.accessibilityStatus, c.status);
            EXPECT_EQ(look.accessibilityLabel, "home, de-DE, iphone-6.9, dark");
        }
    }
    QLocale::setDefault(saved);
}

// A path from the record is accepted only if it ends up under the output folder. Three ways out
// are tried: a parent step, an absolute path (which replaces the root when joined to it) and a
// link inside the folder that leads out of it.
TEST(TileLookTest, PictureComesOnlyFromInsideTheOutputFolder) {
    QTemporaryDir scratch;
    const std::filesystem::path root = std::filesystem::path(scratch.path().toStdString()) / "output";
    std::filesystem::create_directories(root / "app-store");
    // The file outside really exists, so a refusal comes from where it lies and not from its
    // absence.
    std::ofstream(root.parent_path() / "canary.png") << "secret";
    std::ofstream(root / "app-store" / "01-home.png") << "png";
    std::filesystem::create_symlink(root.parent_path(), root / "linked");

    struct Case {
        std::vector<std::string> outputs;
        std::optional<std::string> failureScreenshot;
        std::optional<std::filesystem::path> source;
    };
    // The first output wins when there are several, and the failure screenshot is used when there
    // are none. That screenshot is never created on disk, so a source is reported without the file
    // having to exist.
    const std::vector<Case> cases{
        {{"app-store/01-home.png"}, std::nullopt, root / "app-store/01-home.png"},
        {{"app-store/01-home.png", "other.png"}, std::nullopt, root / "app-store/01-home.png"},
        {{}, "_failures/app-store/01-home.png", root / "_failures/app-store/01-home.png"},
        {{"../canary.png"}, std::nullopt, std::nullopt},
        {{(root.parent_path() / "canary.png").string()}, std::nullopt, std::nullopt},
        {{"linked/canary.png"}, std::nullopt, std::nullopt},
        {{}, "../canary.png", std::nullopt},
        {{}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        CellState state = stateOf(Status::captured);
        state.record = CellRecord{};
        for (const auto& path : c.outputs) state.record->outputs.push_back({"screenshot", path});
        state.record->failureScreenshot = c.failureScreenshot;
        state.record->capturedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        TileFacts facts;
        facts.outputRoot = root;
        const TileLook look = TileLook::of(homeCell(), state, facts);
        // The message looks at the first output only when there is one, because front() on an
        // empty vector is undefined.
        ASSERT_EQ(look.source.has_value(), c.source.has_value()) << (c.outputs.empty() ? "" : c.outputs.front());
        if (look.source) {
            EXPECT_EQ(look.source->url, *c.source);
            EXPECT_EQ(look.source->capturedAt, state.record->capturedAt);
        }
    }
    // Without an output folder there is nothing to show.
    CellState captured = stateOf(Status::captured);
    captured.record = CellRecord{};
    captured.record->outputs.push_back({"screenshot", "app-store/01-home.png"});
    EXPECT_FALSE(TileLook::of(homeCell(), captured, TileFacts{}).source);
}

// The band starts wholly above the tile and leaves at its bottom edge, so for a height of 200 it
// travels from -56 to 200 in 1.6 seconds. Halfway, at 0.8, its top is at -56 + 256 / 2 = 72. One
// period later it is there again, compared with a tolerance because the sum isn't exact in
// floating point.
TEST(TileLookTest, ScanBandCrossesTheTileAndThePulseFlashesOnce) {
    EXPECT_DOUBLE_EQ(TileMotion::scanBandHeight(200), 56);
    EXPECT_DOUBLE_EQ(TileMotion::scanBandTop(0, 200), -56);
    EXPECT_DOUBLE_EQ(TileMotion::scanBandTop(0.8, 200), 72);
    EXPECT_NEAR(TileMotion::scanBandTop(1.6 + 0.8, 200), 72, 1e-9);

    const QDateTime landed = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const QDateTime soon = landed.addMSecs(100);
    // The pulse rises to 1 at 0.084 and falls to 0 at 0.28. The two half values sit midway on each
    // slope: 0.084 / 2 = 0.042 and (0.084 + 0.28) / 2 = 0.182.
    EXPECT_DOUBLE_EQ(TileMotion::pulseOpacity(0.042, landed, soon, true), 0.5);
    EXPECT_DOUBLE_EQ(TileMotion::pulseOpacity(0.084, landed, soon, true), 1);
    EXPECT_NEAR(TileMotion::pulseOpacity(0.182, landed, soon, true), 0.5, 1e-9);
    EXPECT_EQ(TileMotion::pulseOpacity(0.28, landed, soon, true), 0);
    EXPECT_EQ(TileMotion::pulseOpacity(0.084, landed, soon, false), 0);
    EXPECT_EQ(TileMotion::pulseOpacity(0.084, std::nullopt, soon, true), 0);
    // A capture that landed a full second ago no longer flashes, though the elapsed time is the
    // one that gives the peak for a fresh capture.
    EXPECT_EQ(TileMotion::pulseOpacity(0.084, landed, landed.addSecs(1), true), 0);
}

// Enter and leave events of neighbouring tiles can arrive crossed. A leave from a tile that no
// longer holds the claim must change nothing, or b would lose its hover to a's late leave. The
// signal counts real changes only: a, b and then none make 3, while the repeated enter and the
// late leave add nothing.
TEST(TileHoverTest, LeavingClearsOnlyItsOwnClaim) {
    TileHover hover;
    QSignalSpy changed(&hover, &TileHover::cellChanged);
    hover.update("a", true);
    hover.update("a", true);
    EXPECT_EQ(changed.count(), 1);
    hover.update("b", true);  // b's enter before a's leave
    hover.update("a", false);
    EXPECT_EQ(hover.cell(), "b");
    hover.update("b", false);
    EXPECT_FALSE(hover.cell());
    EXPECT_EQ(changed.count(), 3);
}

}  // namespace
}  // namespace veltrix::ui
