#pragma once
// Paints one capture tile from its look: shadow, selection, the picture
// clipped to the tile's shape, edge, ring, scan band, landing pulse, chip and
// the Capture Again button. It never decodes: the view hands it the image
// the thumbnail cache already holds, and the moment its animations are at.
// What does not move (selection, shadow, picture, edge) is drawn once per
// look, size and place within a device pixel into a shared sprite, so a
// repaint of a still tile is one blit.

#include "VeltrixUI/CaptureGrid/TileLook.h"

#include <QAbstractItemDelegate>
#include <QImage>
#include <QPainter>

#include <functional>
#include <optional>

namespace veltrix::ui {

// What the delegate needs beside the index: all of it worked out by the view.
struct TilePaint {
    TileLook look;
    std::optional<QImage> image;
    // The image is a thumbnail the cache holds: its pixels never change under its cacheKey.
    bool stillImage = false;
    // Hover is easing lift and shadow: a look of one tick only.
    bool easing = false;
    double scanElapsed = 0;  // seconds into the band's loop
    double pulse = 0;        // the landing stroke's opacity
    double spinner = 0;      // turns, 0 ..< 1
    double bounce = 0;       // the chip symbol's extra scale, 0 ..< 1
};

class TileDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    using Source = std::function<std::optional<TilePaint>(const QModelIndex&)>;

    explicit TileDelegate(Source source, QObject* parent = nullptr);
    ~TileDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // `tile`: the tile's own frame, before lift; the painting reaches beyond it for shadow and selection.
    static void paintTile(QPainter& painter, const QRectF& tile, const TilePaint& paint, const QPalette& palette);
    // A still tile's sprite made ahead of its first paint, so that the paint is
    // one blit: `make` runs on any thread, `keep` (main thread) puts its result
    // where paints at this transform, pixel ratio and hints find it. None when
    // such a paint would not use a sprite, or finds one kept already.
    struct SpriteWork {
        std::function<QImage()> make;
        std::function<void(const QImage&)> keep;
    };
    static std::optional<SpriteWork> spriteWork(const QTransform& world, double ratio, QPainter::RenderHints hints,
                                                const QRectF& frame, const TilePaint& paint, const QPalette& palette,
                                                const QFont& font);
    // How far outside its frame a tile paints.
    static constexpr double bleed = 30;
    // The Capture Again button's circle inside a tile frame.
    static QRectF captureAgainRect(const QRectF& tile, double lift);

private:
    Source source_;
};

}  // namespace veltrix::ui
