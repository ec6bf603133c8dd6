/*
 * Draws an icon fitted into a frame and then the progress bar, in that order so the bar lies on
 * top. The bar's place follows from the frame alone, not from the picture's own size.
 */
#include "VeltrixUI/RunControl/DockProgressView.h"

#include <QPainter>
#include <QPixmap>

namespace veltrix::ui {

DockProgressView::DockProgressView(const QRectF& frame, QIcon icon) : frame_(frame), icon_(std::move(icon)) {}

void drawIcon(QPainter& painter, const QIcon& icon, const QRectF& frame) {
    if (icon.isNull()) return;
    // The largest picture the icon has, scaled up or down to fit.
    const QPixmap pixmap = icon.pixmap(icon.actualSize(QSize(1024, 1024)));
    if (pixmap.isNull()) return;
    // Only the picture's proportions matter here: 512 by 256 in a frame of 128 by 128 becomes 128
    // by 64, with 32 left free above and below.
    QSizeF size = pixmap.size();
    size.scale(frame.size(), Qt::KeepAspectRatio);
    const QRectF target(frame.center().x() - size.width() / 2, frame.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap, pixmap.rect());
    painter.restore();
}

QRectF DockProgressView::barFrame() const {
    const double w = frame_.width(), h = frame_.height();
    // A frame of 100 by 100 at the origin gives a bar 72 wide and 8 high, at left 14 and top 100 -
    // 6 - 8 = 86.
    const double height = 0.08 * h;
    // 0.06 of the height above the bottom edge.
    return {frame_.left() + 0.14 * w, frame_.bottom() - 0.06 * h - height, 0.72 * w, height};
}

void DockProgressView::draw(QPainter& painter, const QColor& accent) const {
    drawIcon(painter, icon_, frame_);
    bar_.draw(painter, barFrame(), accent);
}

}  // namespace veltrix::ui
