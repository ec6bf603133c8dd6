/*
 * Keeps a progress value and paints it as a pill-shaped track with a fill. setProgress tells
 * whether the value changed, so a caller can skip a needless redraw; draw leaves the painter's
 * state as it found it.
 */
#include "VeltrixUI/RunControl/DockBar.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>

#include <algorithm>

namespace veltrix::ui {

bool DockBar::setProgress(double progress) {
    const double clamped = std::clamp(progress, 0.0, 1.0);
    if (clamped == progress_) return false;
    progress_ = clamped;
    return true;
}

void DockBar::draw(QPainter& painter, const QRectF& bounds, const QColor& accent) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double h = bounds.height();
    // Half a point inwards, the outline of width 1 falls inside the bounds instead of straddling
    // their edge.
    const QRectF track = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, h * 0.5, h * 0.5);
    painter.fillPath(trackPath, QColor::fromRgbF(1, 1, 1, 0.92f));
    painter.strokePath(trackPath, QPen(QColor::fromRgbF(0, 0, 0, 0.28f), 1));
    if (progress_ > 0) {
        const QRectF inner = bounds.adjusted(2, 2, -2, -2);
        // In bounds of 100 by 12 the inner area is 96 by 8: progress 0.5 fills 48, while 0.05
        // would give 4.8 and is drawn 8 wide, a full circle.
        const double width = std::max(inner.height(), inner.width() * progress_);
        QPainterPath fill;
        fill.addRoundedRect(QRectF(inner.left(), inner.top(), width, inner.height()), inner.height() / 2,
                            inner.height() / 2);
        painter.fillPath(fill, accent);
    }
    painter.restore();
}

}  // namespace veltrix::ui
