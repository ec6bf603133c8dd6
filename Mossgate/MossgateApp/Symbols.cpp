/*
 * Draws named SVG icons in a single colour. drawSymbol() works out the square and its size in
 * device pixels, and rendered() supplies a tinted bitmap of that size from a cache held for the
 * life of the program. The cache has no lock, so drawing must stay on one thread.
 */
#include "Mossgate/MossgateApp/Symbols.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace mossgate {

namespace {

QString resourcePath(const QString& name) { return QStringLiteral(":/symbols/%1.svg").arg(name); }

QImage rendered(const QString& name, int pixels, const QColor& color) {
    static QHash<QString, QImage> cache;
    // Name, pixel size and colour with alpha all shape the bitmap, so all three belong in the key.
    const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(pixels).arg(color.rgba());
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(name));
    if (renderer.isValid()) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, pixels, pixels));
        // The theme's icons are one grey; the symbol takes the colour asked for.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    // An icon that failed to load is stored too, as a transparent image, so its file is not tried
    // again.
    cache.insert(key, image);
    return image;
}

}  // namespace

void drawSymbol(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color) {
    const double side = std::min(rect.width(), rect.height());
    if (side <= 0) return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A side of 22 on a device with ratio 2 gives 44 pixels, drawn back into 22 units and
    // therefore sharp.
    const int pixels = std::max(1, int(std::lround(side * ratio)));
    QImage image = rendered(name, pixels, color);
    // This changes only the local copy; the cached image is shared until written to and keeps its
    // own ratio.
    image.setDevicePixelRatio(ratio);
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, image);
}

}  // namespace mossgate
