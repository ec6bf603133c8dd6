#include "VeltrixUI/Support/ThumbnailCache.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Records/RecordFiles.h"
#include "VeltrixUI/Support/WorkPools.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>

namespace veltrix::ui {

// One decode: withdrawn before it starts, it never runs.
struct ThumbnailCache::Job {
    std::mutex mutex;
    bool started = false;
    bool withdrawn = false;
};

ThumbnailCache::ThumbnailCache(QObject* parent) : ThumbnailCache(decode, nullptr, parent) {}

ThumbnailCache::ThumbnailCache(Decoder decoder, QThreadPool* pool, QObject* parent)
    : QObject(parent), decoder_(std::move(decoder)), pool_(pool) {
    if (!pool_) {
        ownPool_ = std::make_unique<QThreadPool>();
        ownPool_->setMaxThreadCount(std::max(1, QThread::idealThreadCount() / 2));
        pool_ = ownPool_.get();
    }
    // QCache counts cost in whole units; kilobytes keep the limit within int.
    images_.setMaxCost(static_cast<int>(costLimit / 1024));
}

ThumbnailCache::~ThumbnailCache() {
    for (const Waiting& waiting : std::as_const(inFlight_)) {
        std::lock_guard lock(waiting.job->mutex);
        waiting.job->withdrawn = true;
    }
}

ThumbnailCache& ThumbnailCache::shared() {
    static ThumbnailCache* cache = [] {
        // A decode still running when the application goes would use what
        // the exit has already torn down.
        qAddPostRoutine([] { shared().stopDecoding(); });
        return new ThumbnailCache;
    }();
    return *cache;
}

void ThumbnailCache::stopDecoding() {
    pool_->clear();
    pool_->waitForDone();
}

QString ThumbnailCache::key(const QString& path, int maxPixels) {
    // The time is read as it lies on the disk: made into a local date first,
    // each key would read the time zone again, and a strip asks for hundreds.
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(std::filesystem::path(path.toStdString()), error);
    QString seconds = "0.0";
    if (!error) {
        using namespace std::chrono;
        const qint64 ms = floor<milliseconds>(file_clock::to_sys(modified)).time_since_epoch().count();
        seconds = QString::number(ms / 1000) + "." + QString::number(ms % 1000).rightJustified(3, '0');
    }
    return path + "#" + seconds + "#" + QString::number(maxPixels);
}

QImage ThumbnailCache::decode(const QString& path, int maxPixels) {
    if (maxPixels <= 0) return {};
    std::unique_ptr<QFile> file;
    try {
        file = openRecordFile(path.toStdString());
    } catch (const RecordFileError&) {
        return {};
    }
    // A scaled read still decodes the whole picture first.
    if (Images::oversized(*file, path.toStdString())) return {};
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    reader.setAllocationLimit(1024);
    const QSize full = reader.size();
    if (!full.isValid()) return {};
    // The orientation swaps the sides the limit applies to.
    const bool swapped = reader.transformation() & QImageIOHandler::TransformationRotate90;
    QSize shown = swapped ? full.transposed() : full;
    if (std::max(shown.width(), shown.height()) > maxPixels) shown.scale(maxPixels, maxPixels, Qt::KeepAspectRatio);
    const QSize target = swapped ? shown.transposed() : shown;
    reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    return reader.read();
}

std::optional<QImage> ThumbnailCache::cached(const QString& key) const {
    if (const QImage* image = images_.object(key)) return *image;
    return std::nullopt;
}

ThumbnailCache::Ticket ThumbnailCache::load(const QString& path, int maxPixels, Done done) {
    const QString cacheKey = key(path, maxPixels);
    if (const QImage* image = images_.object(cacheKey)) {
        done(*image);
        return 0;
    }
    const Ticket ticket = ++lastTicket_;
    tickets_.emplace(ticket, cacheKey);
    const auto joined = inFlight_.find(cacheKey);
    if (joined != inFlight_.end()) {
        joined->waiters.emplace_back(ticket, std::move(done));
        return ticket;
    }
    auto job = std::make_shared<Job>();
    inFlight_.insert(cacheKey, Waiting{job, {{ticket, std::move(done)}}});
    QPointer<ThumbnailCache> guard(this);
    pool_->start(QRunnable::create([guard, job, path, maxPixels, cacheKey, decoder = decoder_, decodes = decodes_] {
        {
            std::lock_guard lock(job->mutex);
            if (job->withdrawn) return;
            job->started = true;
        }
        decodes->fetch_add(1);
        WorkPools::yieldToTheWindow();
        QImage image;
        try {
            image = decoder(path, maxPixels);
        } catch (...) {
            // A decoder that throws gives no picture.
        }
        // The cache may go on the main thread at any moment: it is looked at only there.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [guard, job, cacheKey, image] {
                    if (guard) guard->landed(cacheKey, job, image);
                },
                Qt::QueuedConnection);
    }));
    return ticket;
}

void ThumbnailCache::withdraw(Ticket ticket) {
    const auto found = tickets_.find(ticket);
    if (found == tickets_.end()) return;
    const QString cacheKey = found->second;
    tickets_.erase(found);
    const auto waiting = inFlight_.find(cacheKey);
    if (waiting == inFlight_.end()) return;
    auto& waiters = waiting->waiters;
    waiters.erase(std::remove_if(waiters.begin(), waiters.end(), [&](const auto& w) { return w.first == ticket; }),
                  waiters.end());
    if (!waiters.empty()) return;
    std::lock_guard lock(waiting->job->mutex);
    if (waiting->job->started) return;  // its picture still lands in the cache
    waiting->job->withdrawn = true;
    inFlight_.erase(waiting);
}

void ThumbnailCache::landed(const QString& cacheKey, const std::shared_ptr<Job>& job, const QImage& image) {
    if (!image.isNull()) {
        const qint64 bytes = static_cast<qint64>(image.width()) * image.height() * 4;
        images_.insert(cacheKey, new QImage(image), static_cast<int>(std::max<qint64>(1, bytes / 1024)));
    }
    const auto waiting = inFlight_.find(cacheKey);
    if (waiting == inFlight_.end() || waiting->job != job) return;
    const std::vector<std::pair<Ticket, Done>> waiters = std::move(waiting->waiters);
    inFlight_.erase(waiting);
    for (const auto& [ticket, done] : waiters) tickets_.erase(ticket);
    for (const auto& [ticket, done] : waiters) done(image);
}

}  // namespace veltrix::ui
