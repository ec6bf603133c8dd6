#pragma once
// Downscaled pictures of image files, decoded once off the main thread and
// shared by every view. A file rewritten on disk gets a new key (its
// modification time is part of it), so it is decoded again.
//
// Painting looks a key up with `cached` and never decodes. Loads of one key
// that are in flight together share one decode; a load withdrawn before its
// decode started (a tile scrolled away) never decodes. Main thread only,
// except the decoder, which runs on the cache's thread pool.

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QThreadPool;

namespace veltrix::ui {

class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 costLimit = 536'870'912;  // bytes of decoded pixels

    // Any thread; a null image when the file gives none.
    using Decoder = std::function<QImage(const QString& path, int maxPixels)>;
    using Done = std::function<void(const QImage&)>;
    // Names a load in flight; 0 for a load answered at once.
    using Ticket = quint64;

    // Decodes with `decode` on a pool of its own, a thread per core.
    explicit ThumbnailCache(QObject* parent = nullptr);
    // `pool` outlives the cache.
    ThumbnailCache(Decoder decoder, QThreadPool* pool, QObject* parent = nullptr);
    ~ThumbnailCache() override;
    static ThumbnailCache& shared();
    // Drops decodes not yet started and waits for the running ones.
    void stopDecoding();

    // "<path>#<modification seconds, with a fraction>#<max pixels>".
    static QString key(const QString& path, int maxPixels);
    // Only the thumbnail's size is decoded; the file's orientation is applied.
    // Opened as a record file: a link is not followed, a FIFO cannot block.
    static QImage decode(const QString& path, int maxPixels);

    // The cached picture, if any; never decodes.
    std::optional<QImage> cached(const QString& key) const;
    // Calls `done` with the picture, at once when it is cached, else later on
    // this object's thread, with a null image when the file gives none
    // (nothing is stored then, so a later load tries again).
    Ticket load(const QString& path, int maxPixels, Done done);
    // The load's `done` is not called. Its decode, when it has not started
    // and no other load waits for it, does not run.
    void withdraw(Ticket ticket);

    int count() const { return images_.count(); }
    // Bytes of the pixels held.
    qint64 cost() const { return static_cast<qint64>(images_.totalCost()) * 1024; }
    // How many decodes ran.
    int decodes() const { return decodes_->load(); }
    int loadsInFlight() const { return static_cast<int>(tickets_.size()); }

private:
    struct Job;
    struct Waiting {
        std::shared_ptr<Job> job;
        std::vector<std::pair<Ticket, Done>> waiters;
    };
    void landed(const QString& key, const std::shared_ptr<Job>& job, const QImage& image);

    Decoder decoder_;
    std::unique_ptr<QThreadPool> ownPool_;
    QThreadPool* pool_;
    QCache<QString, QImage> images_;
    QHash<QString, Waiting> inFlight_;
    std::map<Ticket, QString> tickets_;
    Ticket lastTicket_ = 0;
    std::shared_ptr<std::atomic<int>> decodes_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace veltrix::ui
