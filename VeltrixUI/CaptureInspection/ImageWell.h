#pragma once
// The capture inspector's picture as plain rules: which picture it shows
// (the live frame of a settling capture, else the loaded one), the key it
// is loaded under, the shape of its rounded corners and the outline of the
// area that kept changing.

#include "VeltrixKit/Project/UnitRect.h"
#include "VeltrixUI/Values/CellStatus.h"

#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <filesystem>
#include <optional>

namespace veltrix::ui {

struct CellState;

namespace ImageWell {

// Pictures of a capture that stopped: at most 200 points high, beside their notes.
bool isCompact(CellStatus status);
inline constexpr double compactHeight = 200;
inline constexpr double regularHeight = 400;
// The settling capture's latest frame, over the state's own bytes (valid
// while the state lives); none under reduced motion, in any other phase and
// for a frame of the wrong size.
std::optional<QImage> liveFrame(const CellState& state, bool reduceMotion);
// "<path>#<capture time in seconds, at least one fraction digit>"; none without a picture.
std::optional<QString> loadKey(const std::optional<std::filesystem::path>& url, const CellState& state);
// A loaded picture's width over its height (over 1 for a picture under a point high).
double aspect(const QImage& image);
// The corner radius as a share of the width: phones' rounder corners below 0.7.
double cornerFraction(double aspect);
// The rounded outline of a picture `rect`, its radius the fraction of its width.
QPainterPath corners(const QRectF& rect, double fraction);
// Where the changed area's box goes on a picture shown at `shown` points: at
// least 6 points each way, growing right and down from its corner.
QRectF outline(const UnitRect& region, const QSizeF& shown);
// Only an unsettled capture whose settle result names a changed area.
std::optional<UnitRect> outlinedRegion(const CellState& state);

}  // namespace ImageWell
}  // namespace veltrix::ui
