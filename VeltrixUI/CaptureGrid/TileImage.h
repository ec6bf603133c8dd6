#pragma once
// The picture inside a capture tile: per grid, the thumbnails the tiles on
// screen have loaded (the tile's look says which source and size), and the
// engine's pixel buffers as images. Thumbnails come only through the shared
// ThumbnailCache; painting asks `currentImage`, which looks into memory and
// never decodes.

#include "VeltrixKit/Capture/PixelBuffer.h"
#include "VeltrixUI/CaptureGrid/TileLook.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace veltrix::ui {

class CellBox;
class ThumbnailCache;

// A load asks for one source at one size.
struct TileLoadKey {
    std::optional<TileSource> source;
    int pixels = 0;
    bool operator==(const TileLoadKey&) const = default;
};

// The engine's pixels as an image over the buffer's own bytes, no copy: valid
// while the buffer lives and is not changed. None for a size of 0 or fewer
// bytes than the size needs. The fourth byte of each pixel is taken as
// opaque, as the engine's frames are: Qt expects 255 there.
std::optional<QImage> imageOf(const PixelBuffer& buffer);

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
    std::optional<QImage> currentImage(const std::string& cellID, const std::optional<TileSource>& source,
                                       int pixels) const;
    // A landed thumbnail releases the box's landing frame.
    void show(const std::string& cellID, CellBox& box, const std::optional<TileSource>& source, int pixels);
    // Every tile not named has left the screen.
    void keepOnly(const std::set<std::string>& onScreen);

signals:
    // A thumbnail landed for the tile: repaint it.
    void loaded(const QString& cellID);

private:
    struct Loaded {
        TileSource source;
        int pixels = 0;
        QImage image;
    };
    struct Tile {
        std::optional<TileLoadKey> asked;
        std::optional<Loaded> loaded;
        std::set<quint64> loads;
        QPointer<CellBox> box;
    };
    void land(const std::string& cellID, const TileSource& source, int pixels, const QImage& image);

    ThumbnailCache& cache_;
    std::map<std::string, Tile> tiles_;
};

}  // namespace veltrix::ui
