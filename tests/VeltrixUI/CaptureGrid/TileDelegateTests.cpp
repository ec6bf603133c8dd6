// A still tile painted from its sprite gives the pixels a straight paint gives,
// wherever the tile sits within a device pixel and at any pixel ratio.

#include "VeltrixUI/CaptureGrid/Views/TileDelegate.h"

#include "VeltrixUI/CaptureGrid/Views/GridSymbols.h"
#include "VeltrixUI/Support/SymbolIcons.h"
#include "tests/VeltrixUI/CaptureGrid/PixelDifference.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace veltrix::ui {
namespace {

QImage thumbnailForSpriteTest() {
    QImage image(184, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 184, 400);
    gradient.setColorAt(0, QColor(0x2a, 0x6f, 0xdb));
    gradient.setColorAt(1, QColor(0xf2, 0xa6, 0x5a));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(20, 40, 90, 30), Qt::white);
    return image;
}

// The tile painted onto white at `frame`, once straight and once (twice, the
// second from the kept sprite) as a still tile.
QImage paintedTile(const TilePaint& paint, const QRectF& frame, double ratio) {
    QImage canvas(int(260 * ratio), int(260 * ratio), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    TileDelegate::paintTile(painter, frame, paint, QPalette());
    return canvas;
}

using pixeltest::largestDifference;

TEST(TileDelegateSprite, AStillTileFromItsSpriteMatchesAStraightPaint) {
    const QImage thumbnail = thumbnailForSpriteTest();
    struct Case {
        std::string what;
        QRectF frame;
        double ratio;
        bool image;
        bool selected;
        double opacity;
        bool scanBand;
    };
    const std::vector<Case> cases{
        {"whole points", {40, 40, 55, 120}, 1, true, false, 1, false},
        {"a fifth of a point over", {40.2, 40, 55.2, 120}, 1, true, false, 1, false},
        {"selected and queued", {70.6, 50.4, 55.2, 120}, 1, true, true, 0.4, false},
        {"twice the pixels", {40.25, 40.5, 90, 120}, 2, true, true, 1, false},
        {"placeholder", {40.5, 30, 90, 120}, 1, false, false, 1, false},
        {"running, the band over it", {40.2, 40, 55.2, 120}, 1, true, false, 0.32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TilePaint paint;
        paint.look.shape = c.frame.width() / c.frame.height() < 0.7 ? TileLook::Shape::phone : TileLook::Shape::tablet;
        paint.look.glyph = "iphone.gen3";
        paint.look.selected = c.selected;
        paint.look.lift = c.selected ? 2 : 0;
        paint.look.shadow = {0.07, 6, 4};
        paint.look.opacity = c.opacity;
        paint.look.scanBand = c.scanBand;
        paint.look.ring = c.scanBand;
        paint.scanElapsed = 0.7;
        if (c.image) paint.image = thumbnail;
        TilePaint straight = paint;
        straight.easing = true;  // never kept
        paint.stillImage = true;
        const QImage expected = paintedTile(straight, c.frame, c.ratio);
        const QImage first = paintedTile(paint, c.frame, c.ratio);
        const QImage kept = paintedTile(paint, c.frame, c.ratio);
        // Blending in two steps rounds twice, which may move a channel by a few
        // levels; a sprite a fraction of a pixel off moves the edges by tens.
        EXPECT_LE(largestDifference(expected, first), 3);
        EXPECT_LE(largestDifference(expected, kept), 3);
        EXPECT_NE(expected.pixel(int((c.frame.center().x()) * c.ratio), int(c.frame.center().y() * c.ratio)),
                  qRgb(255, 255, 255));
    }
}

// A sprite made ahead on another thread is the one the paint blits, and it gives a straight paint's pixels.
TEST(TileDelegateSprite, ASpriteMadeOnAWorkerIsBlittedAndMatchesAStraightPaint) {
    TilePaint paint;
    paint.look.glyph = "iphone.gen3";
    paint.look.shadow = {0.07, 6, 4};
    paint.look.selected = true;
    paint.look.lift = 2;
    // An image of its own: no other test has kept a sprite of it.
    paint.image = thumbnailForSpriteTest().copy();
    const QRectF frame(40.4, 40, 55.2, 120);
    TilePaint straight = paint;
    straight.easing = true;
    EXPECT_FALSE(TileDelegate::spriteWork({}, 1, {}, frame, straight, QPalette(), QFont()));  // never kept
    paint.stillImage = true;
    EXPECT_FALSE(TileDelegate::spriteWork(QTransform().rotate(10), 1, {}, frame, paint, QPalette(), QFont()));

    auto work = TileDelegate::spriteWork({}, 2, {}, frame, paint, QPalette(), QFont());
    ASSERT_TRUE(work);
    QImage sprite;
    std::thread([&] { sprite = work->make(); }).join();
    work->keep(sprite);
    EXPECT_FALSE(TileDelegate::spriteWork({}, 2, {}, frame, paint, QPalette(), QFont()));  // kept now
    // Scribbled on, the kept sprite shows through: the paint is its blit, not a drawing anew.
    QImage marked = sprite;
    marked.setPixel(sprite.width() / 2, sprite.height() / 2, qRgb(255, 0, 255));
    const QImage expected = paintedTile(straight, frame, 2);
    EXPECT_LE(largestDifference(expected, paintedTile(paint, frame, 2)), 3);
    work->keep(marked);
    EXPECT_GT(largestDifference(expected, paintedTile(paint, frame, 2)), 3);
}

// A placeholder's sprite is made on a worker too, its glyph drawn beforehand;
// while it is being made it is not asked for again.
TEST(TileDelegateSprite, APlaceholdersSpriteMadeOnAWorkerMatchesAStraightPaint) {
    TilePaint paint;
    paint.look.glyph = "iphone.gen3";
    paint.look.shadow = {0.07, 6, 4};
    paint.look.hatch = true;
    const QRectF frame(33.3, 41.7, 77, 150);  // a size and phase no other test keeps
    TilePaint straight = paint;
    straight.easing = true;
    auto work = TileDelegate::spriteWork({}, 1, {}, frame, paint, QPalette(), QFont());
    ASSERT_TRUE(work);
    EXPECT_FALSE(TileDelegate::spriteWork({}, 1, {}, frame, paint, QPalette(), QFont()));  // being made
    QImage sprite;
    std::thread([&] { sprite = work->make(); }).join();
    work->keep(sprite);
    const QImage expected = paintedTile(straight, frame, 1);
    EXPECT_LE(largestDifference(expected, paintedTile(paint, frame, 1)), 3);
    QImage marked = sprite;
    marked.setPixel(sprite.width() / 2, sprite.height() / 2, qRgb(255, 0, 255));
    work->keep(marked);
    EXPECT_GT(largestDifference(expected, paintedTile(paint, frame, 1)), 3);  // the worker's sprite is blitted
}

// A symbol is drawn once per tint and size; later paints get the very pixmap, with the icon's pixels.
TEST(GridSymbols, ASymbolIsMadeOncePerTintAndSize) {
    const QPixmap first = GridSymbols::pixmap("iphone.gen3", Qt::red, 24);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.toImage(), SymbolIcons::icon("iphone.gen3", Qt::red, 24).pixmap(24, 24).toImage());
    EXPECT_EQ(GridSymbols::pixmap("iphone.gen3", Qt::red, 24).cacheKey(), first.cacheKey());
    EXPECT_NE(GridSymbols::pixmap("iphone.gen3", Qt::blue, 24).toImage(), first.toImage());
    EXPECT_EQ(GridSymbols::pixmap("iphone.gen3", Qt::red, 30).width(), 30);
    EXPECT_TRUE(GridSymbols::pixmap("no.such.symbol", Qt::red, 24).isNull());
}

// A widget that paints one tile, as the grid's viewport does.
class OneTile : public QWidget {
public:
    explicit OneTile(TilePaint paint) : paint_(std::move(paint)) { setFixedSize(160, 180); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        TileDelegate::paintTile(painter, QRectF(40.2, 30, 55.2, 120), paint_, QPalette());
    }

private:
    TilePaint paint_;
};

// Inside a window the widget's painter is offset by the widget's place: the sprite must land on the tile all the same.
TEST(TileDelegateSprite, ATileInAWidgetAwayFromTheWindowsCornerLandsWhereAStraightPaintDoes) {
    const auto grabbed = [](TilePaint paint) {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(37, 23, 5, 5);
        layout->addWidget(new OneTile(std::move(paint)));
        window.resize(210, 220);
        return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    TilePaint paint;
    paint.look.glyph = "iphone.gen3";
    paint.look.shadow = {0.07, 6, 4};
    paint.image = thumbnailForSpriteTest();
    TilePaint straight = paint;
    straight.easing = true;
    paint.stillImage = true;
    const QImage expected = grabbed(straight);
    const QImage kept = grabbed(paint);
    ASSERT_EQ(expected.size(), kept.size());
    EXPECT_LE(largestDifference(expected, kept), 3);
    EXPECT_NE(kept.pixel(37 + 68, 23 + 90), qRgb(255, 255, 255));
}

}  // namespace
}  // namespace veltrix::ui
