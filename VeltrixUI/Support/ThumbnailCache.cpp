#include "VeltrixUI/Support/ThumbnailCache.h"

#include "VeltrixUI/Support/Task.h"

#include <QFileInfo>
#include <QImageReader>

namespace veltrix::ui {

ThumbnailCache::ThumbnailCache(QObject* parent) : QObject(parent) {
    // QCache counts cost in whole units; kilobytes keep the limit within int.
    images_.setMaxCost(static_cast<int>(costLimit / 1024));
}

ThumbnailCache& ThumbnailCache::shared() {
    static ThumbnailCache* cache = new ThumbnailCache;
    return *cache;
}

QString ThumbnailCache::key(const QString& path, int maxPixels) {
    const QFileInfo info(path);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    QString seconds = "0.0";
    if (modified.isValid()) {
        const qint64 ms = modified.toMSecsSinceEpoch();
        seconds = QString::number(ms / 1000) + "." + QString::number(ms % 1000).rightJustified(3, '0');
    }
    return path + "#" + seconds + "#" + QString::number(maxPixels);
}

QImage ThumbnailCache::decode(const QString& path, int maxPixels) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(1024);
    const QSize full = reader.size();
    if (!full.isValid() || maxPixels <= 0) return {};
    // The orientation swaps the sides the limit applies to.
    QSize target = full;
    const bool swapped = reader.transformation() & QImageIOHandler::TransformationRotate90;
    QSize shown = swapped ? full.transposed() : full;
    if (std::max(shown.width(), shown.height()) > maxPixels) shown.scale(maxPixels, maxPixels, Qt::KeepAspectRatio);
    target = swapped ? shown.transposed() : shown;
    reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image;
}

std::optional<QImage> ThumbnailCache::cached(const QString& key) const {
    if (const QImage* image = images_.object(key)) return *image;
    return std::nullopt;
}

void ThumbnailCache::load(const QString& path, int maxPixels, std::function<void(const QImage&)> done) {
    const QString cacheKey = key(path, maxPixels);
    if (const QImage* image = images_.object(cacheKey)) {
        done(*image);
        return;
    }
    ++decodes_;
    runDetached(this, [this, path, maxPixels, cacheKey, done = std::move(done)]() -> std::function<void()> {
        QImage image = decode(path, maxPixels);
        return [this, cacheKey, image, done] {
            if (!image.isNull()) {
                const qint64 bytes = static_cast<qint64>(image.width()) * image.height() * 4;
                images_.insert(cacheKey, new QImage(image), static_cast<int>(std::max<qint64>(1, bytes / 1024)));
            }
            done(image);
        };
    });
}

}  // namespace veltrix::ui
