/*
 * Draws a header through a cache of finished pictures: paint() builds a key from whatever can
 * change the pixels, blits the picture kept under it, or renders one first through the caller's
 * draw function. The cache is one function-level static, shared by all callers, so content must
 * tell different headers apart. Where a picture can't stand in for the drawing, draw runs straight
 * on the target painter.
 */
#include "VeltrixUI/CaptureGrid/Views/HeaderSprites.h"

#include "VeltrixUI/Support/Palette.h"

#include <QApplication>
#include <QCache>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>

#include <cmath>

namespace veltrix::ui::HeaderSprites {

namespace {

constexpr int headerSpritesMargin = 2;  // device pixels around the rectangle, for edges that bleed
constexpr int headerSpritesKilobytes = 16 * 1024;

QCache<QString, QImage>& headerSpriteCache() {
    static QCache<QString, QImage> cache(headerSpritesKilobytes);
    return cache;
}

// Rounds to 1/64 so that float noise makes no new key: 100.25 gives 6416, and so does 100.251.
int sixtyFourths(double value) { return int(std::lround(value * 64)); }

}  // namespace

void paint(QPainter& painter, const QRectF& rect, const QString& content, const QPalette& palette, const Draw& draw) {
    const QTransform world = painter.worldTransform();
    QPaintDevice* device = painter.device();
    if (!device || world.type() > QTransform::TxTranslate || rect.isEmpty() || rect.width() > 4096 ||
        rect.height() > 4096) {
        draw(painter, rect);
        return;
    }
    const double ratio = device->devicePixelRatioF();
    const QPointF at = world.map(rect.topLeft()) * ratio;
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    // The fraction of a device pixel, from 0 up to 1. At ratio 1.5 a left edge at 10.5 lands on
    // 15.75: whole 15, part 0.75, drawn into the picture so that edges blend as they would in
    // place.
    const QPointF part = at - whole;
    const int m = headerSpritesMargin;
    const QString key = content + QStringLiteral("|%1x%2|%3,%4|%5|%6|%7|%8")
                                      .arg(sixtyFourths(rect.width()))
                                      .arg(sixtyFourths(rect.height()))
                                      .arg(sixtyFourths(part.x()))
                                      .arg(sixtyFourths(part.y()))
                                      .arg(sixtyFourths(ratio))
                                      .arg(palette.cacheKey())
                                      .arg(int(currentAppearance()))
                                      .arg(QApplication::font().key());
    QCache<QString, QImage>& cache = headerSpriteCache();
    QImage* sprite = cache.object(key);
    if (!sprite) {
        const QSize size(int(std::ceil(rect.width() * ratio + part.x())) + 2 * m,
                         int(std::ceil(rect.height() * ratio + part.y())) + 2 * m);
        auto made = std::make_unique<QImage>(size, QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        made->setDevicePixelRatio(ratio);
        {
            QPainter p(made.get());
            p.setRenderHints(painter.renderHints());
            p.translate((part.x() + m) / ratio, (part.y() + m) / ratio);
            draw(p, QRectF(QPointF(0, 0), rect.size()));
        }
        const int kilobytes = std::max<qsizetype>(1, made->sizeInBytes() / 1024);
        // Taken before release() hands the picture to the cache. A refused insert deletes it, so
        // sprite must not be read on that path.
        sprite = made.get();
        if (!cache.insert(key, made.release(), kilobytes)) {
            // Larger than the whole cache: drawn as it is.
            draw(painter, rect);
            return;
        }
    }
    // Whole device pixels: the blit takes the raster engine's plain copy.
    const QPointF corner = world.inverted().map((whole - QPointF(m, m)) / ratio);
    painter.drawImage(corner, *sprite);
}

}  // namespace veltrix::ui::HeaderSprites
