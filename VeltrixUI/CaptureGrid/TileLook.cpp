/*
 * Turns a cell's run state and the facts of its tile into plain values that a delegate can paint
 * without knowing how a run works. `TileLook::of` draws on `TileChip::of` for the status chip, and
 * both read the settling progress through one helper, so chip, preview and accessibility text
 * agree on the same counts. The `TileMotion` functions stand apart: they map seconds to a position
 * or an opacity and hold no state, so the caller keeps the clock.
 */
#include "VeltrixUI/CaptureGrid/TileLook.h"

#include "VeltrixKit/Project/CaptureMatrix.h"
#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/Support/Formats.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {
namespace {

using Status = CellState::Status;
using Phase = CellState::RunningPhase;

// Points into `state`, so the result must not outlive it or a change to it; null while nothing
// runs or while the run is in another phase.
const SettleProgress* settling(const CellState& state) {
    if (!state.running) return nullptr;
    const auto* phase = std::get_if<Phase::Settling>(&state.running->value);
    return phase ? &phase->progress : nullptr;
}

QString counts(const SettleProgress& progress) {
    return QString::number(progress.stable) + " of " + QString::number(progress.target);
}

bool quiet(Status status) {
    return status == Status::none || status == Status::queued || status == Status::running ||
           status == Status::captured;
}

}  // namespace

std::optional<TileChip> TileChip::of(const CellState& state, double height) {
    const Status status = state.status();
    if (status == Status::none || status == Status::captured) return std::nullopt;
    TileChip chip{StatusSpec::of(status), std::nullopt, status == Status::running, StatusSpec::bounces(status),
                  std::nullopt};
    // Height decides the text: with 2 of 3 stable, a tile of 130 points has the symbol alone, one
    // of 160 says "2 of 3", and one of 200 says "2 of 3 stable" with "2 of 3" to fall back on.
    if (height < 140) return chip;
    if (status != Status::running) {
        chip.label = chip.spec.label;
    } else if (const SettleProgress* progress = settling(state)) {
        chip.label = counts(*progress) + (height < 200 ? "" : " stable");
        if (height >= 200) chip.shortLabel = counts(*progress);
    } else {
        chip.label = "Capturing";
    }
    return chip;
}

std::optional<QString> TileChip::fitting(double room, const std::function<double(const QString&)>& width) const {
    // A cut label ("0 of 3 sta…") reads as neither count nor state: the shorter form, else the symbol alone.
    for (const auto& candidate : {label, shortLabel})
        if (candidate && width(*candidate) <= room) return candidate;
    return std::nullopt;
}

TileLook TileLook::of(const Cell& cell, const CellState& state, const TileFacts& facts) {
    TileLook look;
    const Status status = state.status();
    const Status stored = state.result;
    const bool running = stored == Status::running;

    // A screen of aspect 0.46 makes a phone and one of 0.75 a tablet; the default aspect of 0
    // counts as a phone.
    look.shape = facts.aspect < 0.7 ? Shape::phone : Shape::tablet;
    look.glyph = look.shape == Shape::phone ? "iphone.gen3" : "ipad";
    look.ring = running;
    const SettleProgress* progress = settling(state);
    look.scanBand = state.running && !progress && !facts.reduceMotion;
    look.pulseEnabled = !facts.reduceMotion;
    look.landedAt = state.landedAt;
    if (facts.drawsChip) look.chip = TileChip::of(state, facts.height);
    look.captureAgain = facts.hovering && stored != Status::queued && !running;

    look.selected = facts.selected;
    look.selectionAccent = facts.windowActive;
    look.shadow = facts.hovering ? Shadow{0.16, 15, 14} : Shadow{0.07, 6, 4};
    // Hover wins over selection, 3 points against 2. With reduced motion a hovered tile rises only
    // if it is selected.
    if (facts.hovering && !facts.reduceMotion)
        look.lift = 3;
    else if (facts.selected)
        look.lift = 2;

    // With reduced motion a settling cell keeps its previous picture.
    look.background = stored != Status::signedOut;
    look.liveFrame = progress && !facts.reduceMotion;
    look.hatch = status == Status::signedOut;
    look.source =
        facts.sources ? facts.sources->source(state, facts.outputRoot) : TileImage::source(state, facts.outputRoot);
    look.pixelSize = TileImage::pixels(facts.height, facts.pixelRatio);
    look.opacity = stored == Status::queued ? 0.4 : running ? 0.32 : 1;

    const StatusSpec spec = StatusSpec::of(status);
    std::optional<QString> reason;
    // The report is worked out just for states that have something to explain, as this runs at
    // each paint.
    if (!quiet(status)) reason = QString::fromStdString(CaptureReport(cell, state, facts.context).reason);
    if (status == Status::captured && state.record && state.record->settle)
        look.helpText =
            QString::fromStdString("Settled in " + Formats::number(state.record->settle->seconds, 1) + " s \u00B7 " +
                                   std::to_string(state.record->settle->screenshots) + " screenshots");
    else if (reason)
        look.helpText = *reason;

    look.accessibilityLabel = QString::fromStdString(cell.frame.name + ", " + cell.locale + ", " + cell.deviceKey +
                                                     ", " + std::string(rawValue(cell.appearance)));
    if (progress)
        look.accessibilityStatus = "Capturing, " + counts(*progress) + " stable";
    else if (reason)
        look.accessibilityStatus = spec.label + ": " + *reason;
    else
        look.accessibilityStatus = spec.label;
    return look;
}

namespace TileMotion {

double scanBandHeight(double tileHeight) { return 0.28 * tileHeight; }

double scanBandTop(double elapsed, double tileHeight) {
    // The band starts wholly above the tile and ends wholly below it: for a height of 100 it is 28
    // high, and its top goes from -28 through 36 at 0.8 seconds towards 100.
    const double v = std::fmod(std::max(elapsed, 0.0), scanPeriod) / scanPeriod;
    const double band = scanBandHeight(tileHeight);
    return v * (band + tileHeight) - band;
}

double pulseOpacity(double elapsed, const std::optional<QDateTime>& landedAt, const QDateTime& now, bool enabled) {
    if (!enabled || !landedAt || landedAt->msecsTo(now) >= pulseWindow * 1000) return 0;
    if (elapsed <= 0 || elapsed >= pulseRise + pulseFall) return 0;
    // A triangle over time: 0.5 at 0.042 seconds, 1 at 0.084, 0.5 again at 0.182 and 0 from 0.28
    // on.
    if (elapsed < pulseRise) return elapsed / pulseRise;
    return 1 - (elapsed - pulseRise) / pulseFall;
}

}  // namespace TileMotion

}  // namespace veltrix::ui
