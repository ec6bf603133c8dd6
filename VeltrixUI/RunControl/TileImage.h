#pragma once
// The picture inside a capture tile: which file it shows (the tile's look
// takes it from here), at which size it is loaded, and, per grid, the
// thumbnails the tiles on screen have loaded.
// Thumbnails come only through the shared ThumbnailCache; painting asks
// `currentImage`, which looks into memory and never decodes.

#include "VeltrixKit/Png/PixelBuffer.h"
#include "VeltrixUI/Support/PixelImage.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace veltrix::ui {

class CellBox;
struct CellState;
class ThumbnailCache;

namespace TileImage {

// The saved picture of a record: the file and the capture time it came from.
struct Source {
    std::filesystem::path url;
    std::optional<QDateTime> capturedAt;
    bool operator==(const Source&) const = default;
};

// A load asks for one source at one size.
struct LoadKey {
    std::optional<Source> source;
    int pixels = 0;
    bool operator==(const LoadKey&) const = default;
};

// The record's picture under the output folder; none without a folder, a
// record or a picture, and none when the record's path leaves the folder.
std::optional<Source> source(const CellState& state, const std::optional<std::filesystem::path>& outputRoot);
// The same answers, remembered per stored path: the confinement check looks
// at every folder on the way, too much for each tile of each paint. A grid
// forgets them whenever its contents are worked out again.
class SourceMemo {
public:
    std::optional<Source> source(const CellState& state, const std::optional<std::filesystem::path>& outputRoot);
    void clear() { seen_.clear(); }

private:
    struct Seen {
        std::filesystem::path root;
        std::optional<std::filesystem::path> url;
    };
    std::unordered_map<std::string, Seen> seen_;  // by the record's stored path
};
// The longest side asked for at a tile height: 400, 800 above 170 points, 1400 above 300.
int pixels(double height);
// The same, but never more than the tallest tile of the height's band (170,
// 300 or 480 points) needs at the screen's pixel ratio: a thumbnail larger
// than its tile only costs memory.
int pixels(double height, double pixelRatio);

}  // namespace TileImage

// The thumbnails of one grid's tiles. A tile on screen asks with `show`
// whenever it is laid out; a changed source or size starts a new load,
// an unchanged one nothing. Tiles that leave the screen let their
// thumbnails go and withdraw their loads that have not started decoding.
class TileImages : public QObject {
    Q_OBJECT
public:
    explicit TileImages(ThumbnailCache& cache, QObject* parent = nullptr);
    ~TileImages() override;

    // The tile's loaded thumbnail when it is of `source`, else the cache's at
    // `pixels`; never decodes.
    std::optional<QImage> currentImage(const std::string& cellID, const std::optional<TileImage::Source>& source,
                                       int pixels) const;
    // A landed thumbnail releases the box's landing frame.
    void show(const std::string& cellID, CellBox& box, const std::optional<TileImage::Source>& source, int pixels);
    // Every tile not named has left the screen.
    void keepOnly(const std::set<std::string>& onScreen);
    // Some tile is shown and no load is in flight.
    bool settled() const;

    // Work done on a thumbnail that landed late, before its tile shows it
    // (the view makes the tile's sprite off the main thread): `ready` then
    // lands it; until then the tile shows what it showed. A thumbnail the
    // cache holds already lands at once.
    using Prepare = std::function<void(const std::string& cellID, const QImage& image, std::function<void()> ready)>;
    void setPrepare(Prepare prepare) { prepare_ = std::move(prepare); }

signals:
    // A thumbnail landed for the tile: repaint it.
    void loaded(const QString& cellID);

private:
    struct Loaded {
        TileImage::Source source;
        int pixels = 0;
        QImage image;
    };
    struct Tile {
        std::optional<TileImage::LoadKey> asked;
        std::optional<Loaded> loaded;
        std::set<quint64> loads;
        // A landed thumbnail's preparation runs: the cache's copy is not shown yet.
        std::optional<TileImage::LoadKey> preparing;
        QPointer<CellBox> box;
    };
    void land(const std::string& cellID, const TileImage::Source& source, int pixels, const QImage& image);

    ThumbnailCache& cache_;
    std::map<std::string, Tile> tiles_;
    Prepare prepare_;
};

}  // namespace veltrix::ui
