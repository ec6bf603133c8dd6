#include "VeltrixUI/Support/Views/ArrowBubble.h"

namespace veltrix::ui {

QPainterPath arrowBubble(const QRectF& frame, double radius, double arrow, double tipX) {
    // Half a point in, so a one-point outline lies on whole pixels.
    const QRectF body = frame.adjusted(0.5, 0.5, -0.5, -0.5 - arrow);
    QPainterPath shape;
    shape.addRoundedRect(body, radius, radius);
    QPainterPath point;
    point.moveTo(tipX - arrow, body.bottom() - 0.5);
    point.lineTo(tipX, body.bottom() + arrow);
    point.lineTo(tipX + arrow, body.bottom() - 0.5);
    point.closeSubpath();
    return shape.united(point);
}

}  // namespace veltrix::ui
