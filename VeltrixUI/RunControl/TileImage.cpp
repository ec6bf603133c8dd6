/*
 * Works out which picture a capture tile shows and at what size, and loads it through the
 * thumbnail cache. `show` binds a tile to its box and starts a load when source or size changed;
 * the answer goes through `land`, at once or after the optional preparation, and `loaded` asks for
 * a repaint. Painting calls `currentImage`, which starts no load. `keepOnly` drops the tiles that
 * left and withdraws their loads; an answer that finds no entry under its cell id is discarded.
 */
#include "VeltrixUI/RunControl/TileImage.h"

#include "VeltrixUI/RunControl/CellBox.h"
#include "VeltrixUI/Support/ThumbnailCache.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace veltrix::ui {

namespace TileImage {

std::optional<Source> source(const CellState& state, const std::optional<std::filesystem::path>& outputRoot) {
    if (!outputRoot || !state.record) return std::nullopt;
    auto url = state.record->imageFile(*outputRoot);
    if (!url) return std::nullopt;
    const QDateTime& captured = state.record->capturedAt;
    return Source{std::move(*url), captured.isValid() ? std::optional(captured) : std::nullopt};
}

std::optional<Source> SourceMemo::source(const CellState& state,
                                         const std::optional<std::filesystem::path>& outputRoot) {
    if (!outputRoot || !state.record) return std::nullopt;
    const CellRecord& record = *state.record;
    const std::string* stored = record.imagePath();
    if (!stored) return std::nullopt;
    auto found = seen_.find(*stored);
    // An empty answer is remembered like a found one, so a refused path is not checked again until
    // the root changes or the memo is cleared.
    if (found == seen_.end() || found->second.root != *outputRoot)
        found = seen_.insert_or_assign(*stored, Seen{*outputRoot, record.imageFile(*outputRoot)}).first;
    if (!found->second.url) return std::nullopt;
    const QDateTime& captured = record.capturedAt;
    return Source{*found->second.url, captured.isValid() ? std::optional(captured) : std::nullopt};
}

int pixels(double height) { return height > 300 ? 1400 : height > 170 ? 800 : 400; }

// A height of 200 at ratio 2 needs 300 × 2 = 600 pixels, less than the band's 800, so 600 is asked
// for; at ratio 3 the 900 is held to 800. A ratio that is not finite and positive counts as 1.
int pixels(double height, double pixelRatio) {
    const double tallest = height > 300 ? 480 : height > 170 ? 300 : 170;
    const double ratio = std::isfinite(pixelRatio) && pixelRatio > 0 ? pixelRatio : 1;
    return std::min(pixels(height), int(std::ceil(tallest * ratio)));
}

}  // namespace TileImage

TileImages::TileImages(ThumbnailCache& cache, QObject* parent) : QObject(parent), cache_(cache) {}

TileImages::~TileImages() { keepOnly({}); }

std::optional<QImage> TileImages::currentImage(const std::string& cellID,
                                               const std::optional<TileImage::Source>& source, int pixels) const {
    if (!source) return std::nullopt;
    const auto tile = tiles_.find(cellID);
    // The size is not compared: when only `pixels` changes, the old thumbnail stays up until the
    // new one lands.
    if (tile != tiles_.end() && tile->second.loaded && tile->second.loaded->source == *source)
        return tile->second.loaded->image;
    // While a preparation runs the cache may already hold the picture, and asking would show it
    // before `ready` lands it.
    if (tile != tiles_.end() && tile->second.preparing) return std::nullopt;
    // Its own load of this very picture is under way, so the cache has nothing for it yet;
    // asking would look at the file's time on every paint.
    if (tile != tiles_.end() && !tile->second.loads.empty() && tile->second.asked == TileImage::LoadKey{source, pixels})
        return std::nullopt;
    return cache_.cached(ThumbnailCache::key(QString::fromStdString(source->url.string()), pixels));
}

void TileImages::show(const std::string& cellID, CellBox& box, const std::optional<TileImage::Source>& source,
                      int pixels) {
    Tile& tile = tiles_[cellID];
    // A cell can come back in another box: the old one, if it still exists, is released before the
    // new one is held, keeping one hold per tile.
    if (tile.box != &box) {
        if (tile.box) tile.box->releaseTile(QDateTime::currentDateTimeUtc());
        box.holdTile();
        tile.box = &box;
    }
    const TileImage::LoadKey key{source, pixels};
    if (tile.asked == key) return;
    // Set before the load, and kept when it fails: the same request is not repeated at each
    // layout.
    tile.asked = key;
    if (!source) return;
    // An earlier load of this tile still lands: it carries its own source.
    auto ticket = std::make_shared<ThumbnailCache::Ticket>(0);
    // Tells an answer given inside `load` from a later one: the first lands directly, without
    // preparation. The ticket is shared as well, because the callback is made before `load`
    // returns its number.
    auto answering = std::make_shared<bool>(true);
    *ticket = cache_.load(QString::fromStdString(source->url.string()), pixels,
                          [this, cellID, source = *source, pixels, ticket, answering](const QImage& image) {
                              const auto found = tiles_.find(cellID);
                              if (found != tiles_.end()) found->second.loads.erase(*ticket);
                              if (*answering || !prepare_ || image.isNull() || found == tiles_.end()) {
                                  land(cellID, source, pixels, image);
                                  return;
                              }
                              const TileImage::LoadKey key{source, pixels};
                              // Marked before `prepare_` runs, which may call `ready` at once;
                              // `ready` compares this key, so a newer picture in preparation makes
                              // the older one void.
                              found->second.preparing = key;
                              prepare_(cellID, image, [this, cellID, source, pixels, key, image] {
                                  const auto tile = tiles_.find(cellID);
                                  // The tile left the screen, or asks for another picture since.
                                  if (tile == tiles_.end() || tile->second.preparing != key) return;
                                  tile->second.preparing.reset();
                                  land(cellID, source, pixels, image);
                              });
                          });
    *answering = false;
    if (*ticket) tile.loads.insert(*ticket);
}

void TileImages::land(const std::string& cellID, const TileImage::Source& source, int pixels, const QImage& image) {
    if (image.isNull()) return;  // the earlier picture and the landing frame stay
    const auto found = tiles_.find(cellID);
    if (found == tiles_.end()) return;
    Tile& tile = found->second;
    tile.loaded = Loaded{source, pixels, image};
    if (tile.box && tile.box->state().landingFrame)
        tile.box->modify([](CellState& state) { state.landingFrame.reset(); });
    emit loaded(QString::fromStdString(cellID));
}

bool TileImages::settled() const {
    // `all_of` is true for an empty map, so having a tile is asked for separately.
    return !tiles_.empty() && std::all_of(tiles_.begin(), tiles_.end(), [](const auto& tile) {
        return tile.second.loads.empty() && !tile.second.preparing;
    });
}

void TileImages::keepOnly(const std::set<std::string>& onScreen) {
    for (auto tile = tiles_.begin(); tile != tiles_.end();) {
        if (onScreen.count(tile->first)) {
            ++tile;
            continue;
        }
        for (const auto ticket : tile->second.loads) cache_.withdraw(ticket);
        if (tile->second.box) tile->second.box->releaseTile(QDateTime::currentDateTimeUtc());
        tile = tiles_.erase(tile);
    }
}

}  // namespace veltrix::ui
