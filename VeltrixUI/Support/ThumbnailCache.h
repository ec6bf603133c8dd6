#pragma once
// Downscaled pictures of image files, decoded once off the main thread and
// shared by every view. A file rewritten on disk gets a new key (its
// modification time is part of it), so it is decoded again.

#include <QCache>
#include <QImage>
#include <QObject>
#include <QString>

#include <functional>

namespace veltrix::ui {

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 costLimit = 536'870'912;  // bytes of decoded pixels

    explicit ThumbnailCache(QObject* parent = nullptr);
    static ThumbnailCache& shared();

    // "<path>#<modification seconds, with a fraction>#<max pixels>".
    static QString key(const QString& path, int maxPixels);
    // Only the thumbnail's size is decoded; the file's orientation is applied.
    static QImage decode(const QString& path, int maxPixels);

    // The cached picture, if any.
    std::optional<QImage> cached(const QString& key) const;
    // Calls `done` on this object's thread with the picture, or a null image
    // when the file cannot be decoded (nothing is stored then).
    void load(const QString& path, int maxPixels, std::function<void(const QImage&)> done);
    int count() const { return images_.count(); }
    // How many decodes this cache started.
    int decodes() const { return decodes_; }

private:
    QCache<QString, QImage> images_;
    int decodes_ = 0;
};

}  // namespace veltrix::ui
