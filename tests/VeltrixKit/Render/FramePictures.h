#pragma once
// Small generated device-frame pictures: an opaque device on a transparent
// background with see-through screens cut into it.

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <string>

namespace veltrix::rendertest {

struct FramePicture {
    QImage image;

    // An opaque device filling the picture but for `margin` pixels around it.
    FramePicture(int width, int height, int margin = 2) : image(width, height, QImage::Format_ARGB32) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(QRect(margin, margin, width - 2 * margin, height - 2 * margin), QColor(20, 20, 24));
    }

    // Sets the alpha of every pixel of the rectangle, colour kept dark.
    FramePicture& alpha(const QRect& rect, int alpha) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) image.setPixel(x, y, qRgba(20, 20, 24, alpha));
        }
        return *this;
    }
    FramePicture& clear(const QRect& rect) { return alpha(rect, 0); }
    FramePicture& opaque(const QRect& rect) { return alpha(rect, 255); }

    // A see-through polygon cut with antialiasing.
    FramePicture& cut(const QPolygonF& polygon) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(polygon);
        return *this;
    }

    bool save(const std::string& path) const { return image.save(QString::fromStdString(path)); }
};

}  // namespace veltrix::rendertest
