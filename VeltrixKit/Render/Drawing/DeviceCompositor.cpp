#include "VeltrixKit/Render/Drawing/DeviceCompositor.h"

#include "VeltrixKit/Capture/Images.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Import/FrameDetector.h"
#include "VeltrixKit/Render/Poses/Pose.h"

#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <cmath>

namespace veltrix {

namespace {

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

QImage shrunkFor(const QImage& picture, double width, double height) {
    if (width * 2 >= picture.width() && height * 2 >= picture.height()) return picture;
    const int w = std::max(1, static_cast<int>(std::lround(std::min<double>(width, picture.width()))));
    const int h = std::max(1, static_cast<int>(std::lround(std::min<double>(height, picture.height()))));
    return picture.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

void drawSmoothly(QPainter& painter, const QRectF& target, const QImage& picture) {
    const QTransform& t = painter.worldTransform();
    const double sx = std::hypot(t.m11(), t.m12());
    const double sy = std::hypot(t.m21(), t.m22());
    painter.drawImage(target, shrunkFor(picture, target.width() * sx, target.height() * sy));
}

QImage DeviceCompositor::screenMask(const Pose& pose) {
    // Only its alpha is read: a byte a pixel.
    QImage mask = Images::makeBitmap(pose.body.width(), pose.body.height(), QImage::Format_Alpha8);
    if (mask.isNull()) return mask;
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(QTransform::fromScale(pose.scale, pose.scale).map(pose.screenPath), Qt::white);
    return mask;
}

QImage DeviceCompositor::render(const QImage& capture, const Pose& pose) {
    return render(capture, pose, screenMask(pose));
}

QImage DeviceCompositor::render(const QImage& capture, const Pose& pose, const QImage& mask) {
    const int bw = pose.body.width();
    const int bh = pose.body.height();
    if (pose.corners.size() < 4) throw VeltrixError::renderFailed("perspective warp produced nothing");
    QPolygonF corners;
    for (int i = 0; i < 4; ++i) corners << pose.corners[i] * pose.scale;
    // Corners without an area (or not numbers) warp the capture onto nothing
    // while the warp itself still succeeds.
    if (!FrameDetector::makesAScreen({corners.begin(), corners.end()}, 1))
        throw VeltrixError::renderFailed("perspective warp produced nothing");

    // The capture at about the size it is drawn, so the warp never samples it
    // below half its size.
    const double drawnWidth = (distance(corners[0], corners[1]) + distance(corners[3], corners[2])) / 2;
    const double drawnHeight = (distance(corners[0], corners[3]) + distance(corners[1], corners[2])) / 2;
    const QImage source = shrunkFor(capture, drawnWidth, drawnHeight);
    QPolygonF from;
    from << QPointF(0, 0) << QPointF(source.width(), 0) << QPointF(source.width(), source.height())
         << QPointF(0, source.height());
    QTransform warp;
    if (source.isNull() || !QTransform::quadToQuad(from, corners, warp)) {
        throw VeltrixError::renderFailed("perspective warp produced nothing");
    }

    // One bitmap: the masked screen, the body put under it, the overlay over it.
    QImage device = Images::makeBitmap(bw, bh);
    if (device.isNull()) throw VeltrixError::renderFailed("screen clip produced nothing");
    if (mask.isNull()) throw VeltrixError::renderFailed("couldn't create the screen mask");
    device.fill(Qt::transparent);
    QPainter painter(&device);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(warp);
    painter.drawImage(QPointF(0, 0), source);
    painter.resetTransform();
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QPointF(0, 0), mask);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.drawImage(QPointF(0, 0), pose.body);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (pose.overlay) painter.drawImage(QPointF(0, 0), *pose.overlay);
    painter.end();
    return device;
}

}  // namespace veltrix
