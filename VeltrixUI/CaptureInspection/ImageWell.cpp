/*
 * Works out what picture an inspector shows for a cell state and the geometry drawn around it.
 * `aspect` feeds `cornerFraction`, whose result `corners` turns into a radius, while
 * `outlinedRegion` supplies the unit rectangle that `outline` scales to the shown size.
 */
#include "VeltrixUI/CaptureInspection/ImageWell.h"

#include "VeltrixKit/Core/Json.h"
#include "VeltrixUI/RunControl/CellState.h"
#include "VeltrixUI/Support/PixelImage.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui::ImageWell {

bool isCompact(CellStatus status) { return status == CellStatus::failed || status == CellStatus::signedOut; }

std::optional<QImage> liveFrame(const CellState& state, bool reduceMotion) {
    if (reduceMotion || !state.running) return std::nullopt;
    const auto* settling = std::get_if<CellState::RunningPhase::Settling>(&state.running->value);
    if (!settling) return std::nullopt;
    return imageOf(settling->progress.preview);
}

std::optional<QString> loadKey(const std::optional<std::filesystem::path>& url, const CellState& state) {
    if (!url) return std::nullopt;
    // A missing or invalid capture time counts as 0, so the key still exists for any given path.
    const double seconds =
        state.record && state.record->capturedAt.isValid() ? state.record->capturedAt.toMSecsSinceEpoch() / 1000.0 : 0;
    std::string time = json::formatNumber(seconds);
    // A whole number such as 1700000000 becomes 1700000000.0; a text with a point or an exponent
    // stays as it is.
    if (time.find_first_of(".e") == std::string::npos) time += ".0";
    return QString::fromStdString(url->string() + "#" + time);
}

// The divisor is at least 1, so a null image gives 0 instead of a division by zero.
double aspect(const QImage& image) { return image.width() / double(image.height() > 1 ? image.height() : 1); }

double cornerFraction(double aspect) { return aspect < 0.7 ? 0.125 : 0.02; }

QPainterPath corners(const QRectF& rect, double fraction) {
    const double radius = fraction * rect.width();
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QRectF outline(const UnitRect& region, const QSizeF& shown) {
    // On a picture 200 points wide, a region width of 0.01 gives 2 and is raised to 6, while 0.25
    // gives 50.
    return QRectF(region.x * shown.width(), region.y * shown.height(), std::max(region.width * shown.width(), 6.0),
                  std::max(region.height * shown.height(), 6.0));
}

std::optional<UnitRect> outlinedRegion(const CellState& state) {
    if (state.status() != CellStatus::unsettled || !state.record || !state.record->settle) return std::nullopt;
    return state.record->settle->changedRegion;
}

}  // namespace veltrix::ui::ImageWell
