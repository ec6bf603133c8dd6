/*
 * Each change of file withdraws the pending load before asking the cache for the next, so one
 * ticket at most is held.
 */
#include "VeltrixUI/Welcome/ThumbnailImage.h"

#include "VeltrixUI/Support/ThumbnailCache.h"

#include <algorithm>
#include <cmath>

namespace veltrix::ui {

ThumbnailImage::ThumbnailImage(int maxPixels, ThumbnailCache* cache, QObject* parent)
    : QObject(parent), maxPixels_(maxPixels), cache_(cache ? *cache : ThumbnailCache::shared()) {}

// The load's callback captures this, so it must not outlive the object.
ThumbnailImage::~ThumbnailImage() { withdraw(); }

void ThumbnailImage::withdraw() {
    if (ticket_) cache_.withdraw(ticket_);
    ticket_ = 0;
}

void ThumbnailImage::setUrl(std::optional<std::filesystem::path> url) {
    if (url == url_) return;
    withdraw();
    url_ = std::move(url);
    if (!url_) return;
    // A cached picture is answered inside load, with the ticket 0.
    ticket_ = cache_.load(QString::fromStdString(url_->string()), maxPixels_, [this](const QImage& image) {
        // Cleared before the signal, so listeners see isLoading() as false.
        ticket_ = 0;
        // Null after null is no change; null after a picture clears it.
        if (image.isNull() && image_.isNull()) return;
        image_ = image;
        emit imageChanged();
    });
}

namespace FanCards {

std::vector<FanCard> of(int pictures, double angle, double step) {
    const int shown = std::clamp(pictures, 0, most);
    std::vector<FanCard> cards;
    for (int i = 0; i < shown; ++i) {
        // Three cards give k = -1, 0, 1; two give -0.5 and 0.5, so neither is raised.
        const double k = i - (shown - 1) / 2.0;
        cards.push_back({i, k * angle, k * step, k == 0});
    }
    return cards;
}

int maxPixels(double cardHeight) { return static_cast<int>(std::lround(cardHeight * 2)); }

}  // namespace FanCards

}  // namespace veltrix::ui
