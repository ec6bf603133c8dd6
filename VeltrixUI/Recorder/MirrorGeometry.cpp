/*
 * Converts between the mirror's view points and the simulator's screen points, using plain
 * functions that keep no state. Layout runs from the screen's size through the fitted size to the
 * corner radius, hover outline and busy capsule. Scrolling runs the other way: scrollDelta scales
 * each event, ScrollGesture sums them, and finish() turns the sum into one swipe and resets it.
 */
#include "VeltrixUI/Recorder/MirrorGeometry.h"

#include "VeltrixKit/Preflight/StatusBarCheck.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui::MirrorGeometry {

QSizeF screenSize(const std::optional<RecordedScreen>& screen) {
    if (!screen) return {440, 956};
    return screen->geometry().bounds.size();
}

QSizeF fitted(QSizeF offered, QSizeF screen) {
    if (offered.width() <= 0 || offered.height() <= 0 || screen.width() <= 0 || screen.height() <= 0) return {0, 0};
    // The tighter side decides, so the picture never overflows: a 440 × 956 screen offered 400 ×
    // 800 gets k = min(0.909, 0.837) and is drawn about 368 × 800.
    const double k = std::min(offered.width() / screen.width(), offered.height() / screen.height());
    return {screen.width() * k, screen.height() * k};
}

double cornerRadius(QSizeF fitted) {
    const double ratio = fitted.width() / std::max(fitted.height(), 1.0);
    // 440 × 956 has ratio 0.46 and gets a radius of 55; 1024 × 1366 has ratio 0.75 and gets about
    // 20.
    return fitted.width() * (ratio < 0.7 ? 0.125 : 0.02);
}

double factor(QSizeF screen, double viewWidth) { return screen.width() / std::max(viewWidth, 1.0); }

QPointF screenPoint(QPointF viewPoint, QSizeF screen, double viewWidth) {
    return viewPoint * factor(screen, viewWidth);
}

Outline outline(const RecordedTarget& target, double scale, QSizeF bounds) {
    const QRectF frame = target.element.frame.value_or(QRectF());
    const QRectF scaled(frame.x() * scale, frame.y() * scale, frame.width() * scale, frame.height() * scale);
    const QRectF box = scaled.intersected(QRectF(QPointF(0, 0), bounds));
    // Above the box when there is room below the mirrored status bar (its
    // clock stays readable), else below it: never over the element itself.
    const double x = std::max(0.0, std::min(bounds.width() - 220, box.left()));
    // Dividing the bounds by the scale gives back the screen's size in points, which stripHeight
    // is asked with; the result is scaled to view points again.
    const double statusBar = scale > 0 ? StatusBarCheck::stripHeight(int(std::lround(bounds.width() / scale)),
                                                                     int(std::lround(bounds.height() / scale))) *
                                             scale
                                       : 0;
    const double above = box.top() - 26;
    const double y = box.top() > 28 && above >= statusBar ? above : box.bottom() + 4;
    return {box,
            {x, y},
            bounds.width() - 12,
            target.matchCount != 1 && !target.isFirstMatch,
            "Tap " + QString::fromStdString(target.query.summary())};
}

double busyTop(QSizeF screen, double scale) {
    const double statusBar =
        StatusBarCheck::stripHeight(int(std::lround(screen.width())), int(std::lround(screen.height())));
    return std::max(16.0, statusBar * scale + 8);
}

double scrollDelta(double dy, bool precise, double screenHeight, double viewHeight) {
    return screenHeight / std::max(viewHeight, 1.0) * (precise ? dy : dy * 10);
}

void ScrollGesture::add(QPointF screenPoint, double delta) {
    if (!start_) start_ = screenPoint;
    distance_ += delta;
}

std::optional<Swipe> ScrollGesture::finish(const QRectF& visible) {
    // Both fields are cleared before the length check, so a gesture too short to swipe also leaves
    // nothing behind for the next one.
    const std::optional<QPointF> start = std::exchange(start_, std::nullopt);
    const double distance = std::exchange(distance_, 0);
    if (!start || std::abs(distance) < 12) return std::nullopt;
    const QRectF& r = visible;
    const double d = std::max(std::min(distance, 0.7 * r.height()), -0.7 * r.height());
    const double x = std::min(std::max(start->x(), r.left() + 8), r.right() - 8);
    double startY = start->y();
    double endY = startY + d;
    // A swipe that would leave the visible part keeps its length but is centred: in a part from 0
    // to 800, a start at 700 with distance 200 would end at 900, so it runs from 300 to 500.
    if (endY > r.bottom() - 4 || endY < r.top() + 4 || !holds(r, {x, startY})) {
        startY = r.center().y() - d / 2;
        endY = r.center().y() + d / 2;
    }
    return Swipe{{x, startY}, {x, endY}};
}

}  // namespace veltrix::ui::MirrorGeometry
