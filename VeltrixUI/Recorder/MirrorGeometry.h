#pragma once
// Where the mirror draws the simulator's screen and how its points meet the
// screen's: the fitted size and corners, one factor from view points to
// screen points, the hover outline's box and label, and a scroll gesture
// becoming one vertical swipe inside the visible part of the screen.

#include "VeltrixKit/Capture/ScreenGeometry.h"
#include "VeltrixKit/Recording/FlowRecorder.h"
#include "VeltrixKit/Recording/QueryBuilder.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace veltrix::ui::MirrorGeometry {

// The screen's size in points; 440 × 956 before a screen is read.
QSizeF screenSize(const std::optional<RecordedScreen>& screen);
// The screen fitted into the offered size; 0 × 0 when either is empty.
QSizeF fitted(QSizeF offered, QSizeF screen);
// A phone's rounded screen, a tablet's nearly square corners.
double cornerRadius(QSizeF fitted);
// Screen points per view point: the screen's width over the shown width.
double factor(QSizeF screen, double viewWidth);
QPointF screenPoint(QPointF viewPoint, QSizeF screen, double viewWidth);

struct Outline {
    QRectF box;         // in view points over the shown frame
    QPointF label;      // the label's top left
    double labelWidth;  // at most
    bool warns;         // another element matches first
    QString text;       // "Tap <summary>"
};
// The outline of the element under the pointer, `scale` view points a screen point.
Outline outline(const RecordedTarget& target, double scale, QSizeF bounds);

// The busy capsule's top over the shown frame, `scale` view points a screen
// point: 16 points down, and below the mirrored status bar, whose time and
// island stay readable.
double busyTop(QSizeF screen, double scale);

// The scroll of one gesture in screen points: precise deltas as they are,
// line deltas ten points a line, scaled from the view's height.
double scrollDelta(double dy, bool precise, double screenHeight, double viewHeight);

struct Swipe {
    QPointF from;
    QPointF to;
    bool operator==(const Swipe&) const = default;
};

// One gesture's scroll, from its first event to its end.
class ScrollGesture {
public:
    void add(QPointF screenPoint, double delta);
    bool active() const { return start_.has_value(); }
    double distance() const { return distance_; }
    // The swipe the gesture makes inside `visible` (none under 12 points); idle again after.
    std::optional<Swipe> finish(const QRectF& visible);

private:
    std::optional<QPointF> start_;
    double distance_ = 0;
};

}  // namespace veltrix::ui::MirrorGeometry
