#pragma once
// What one capture tile shows, as a value: its shape and glyph, the run
// state drawn over the picture (ring, scan band, chip, landing pulse), the
// hover and selection look, which picture it asks for and how dim, and its
// tooltip and accessibility texts. Computed from the cell's live state, the
// tile's height and its column's aspect each time the tile is painted; the
// painting itself is the delegate's.

#include "VeltrixUI/CaptureInspection/CaptureReport.h"
#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/RunControl/TileImage.h"
#include "VeltrixUI/Support/Palette.h"

#include <QDateTime>
#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

namespace veltrix {
struct Cell;
}

namespace veltrix::ui {

// The status chip in the tile's bottom-leading corner.
struct TileChip {
    StatusSpec spec;
    std::optional<QString> label;  // none below 140 points
    bool spinner = false;
    bool bounces = false;
    // The settling counts without " stable", for a tile too narrow for the label.
    std::optional<QString> shortLabel;

    // None for a state that needs no chip.
    static std::optional<TileChip> of(const CellState& state, double height);
    // The first of the label and its short form that fits `room` whole, by `width`; none when neither does.
    std::optional<QString> fitting(double room, const std::function<double(const QString&)>& width) const;
    bool operator==(const TileChip&) const = default;
};

// What a tile is shown in besides its cell's state.
struct TileFacts {
    double height = 260;    // points
    double pixelRatio = 1;  // device pixels per point of the screen the tile shows on
    double aspect = 0;      // width ÷ height of the column's screen
    std::optional<std::filesystem::path> outputRoot;
    TileImage::SourceMemo* sources = nullptr;  // a grid's remembered picture paths, if it keeps them
    CaptureReport::Context context;
    bool selected = false;  // or shown as selected while a rubber band covers it
    bool hovering = false;
    bool reduceMotion = false;
    bool windowActive = true;
    bool drawsChip = true;
};

struct TileLook {
    enum class Shape { phone, tablet };
    struct Shadow {
        double opacity = 0;
        double radius = 0;
        double offsetY = 0;
        bool operator==(const Shadow&) const = default;
    };

    Shape shape = Shape::phone;
    QString glyph;  // symbol name, shown when there is no picture
    bool ring = false;
    bool scanBand = false;
    bool pulseEnabled = false;
    std::optional<QDateTime> landedAt;
    std::optional<TileChip> chip;
    bool captureAgain = false;  // the button on hover
    bool selected = false;
    bool selectionAccent = true;  // else the inactive window's tertiary colour
    Shadow shadow;
    double lift = 0;  // points up

    // The picture.
    bool background = true;
    bool liveFrame = false;  // the settling preview, when it converts, goes before the saved picture
    bool hatch = false;      // the signed-out placeholder when no picture shows
    std::optional<TileImage::Source> source;
    int pixelSize = 400;
    double opacity = 1;

    QString helpText;
    QString accessibilityLabel;
    QString accessibilityStatus;

    static TileLook of(const Cell& cell, const CellState& state, const TileFacts& facts);
    double cornerRadius(double width) const { return width * (shape == Shape::phone ? 0.125 : 0.02); }
    bool operator==(const TileLook&) const = default;
};

// The two moving overlays, as functions of time so that one clock per grid drives them.
namespace TileMotion {
inline constexpr double scanPeriod = 1.6;   // seconds, repeating
inline constexpr double pulseRise = 0.084;  // seconds
inline constexpr double pulseFall = 0.196;  // seconds
// A capture older than this does not flash.
inline constexpr double pulseWindow = double(landingPulse.count()) / 1000;

// The band's height and its top edge below the tile's top, `elapsed` seconds into the loop.
double scanBandHeight(double tileHeight);
double scanBandTop(double elapsed, double tileHeight);
// The pulse stroke's opacity `elapsed` seconds after landedAt changed; 0 once it is over
// or when the capture landed a second or more before `now`.
double pulseOpacity(double elapsed, const std::optional<QDateTime>& landedAt, const QDateTime& now, bool enabled);
}  // namespace TileMotion

}  // namespace veltrix::ui
