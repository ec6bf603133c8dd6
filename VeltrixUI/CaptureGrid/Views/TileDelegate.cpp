#include "VeltrixUI/CaptureGrid/Views/TileDelegate.h"

#include "VeltrixUI/CaptureGrid/Views/GridSymbols.h"
#include "VeltrixUI/Support/Palette.h"

#include <QCache>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSet>

#include <cmath>

namespace veltrix::ui {

namespace {

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A soft shadow drawn once per radius, opacity and corner, then stretched as
// nine patches over any tile size. Any thread: sprites are made off the main thread too.
class ShadowCache {
public:
    static ShadowCache& shared() {
        static ShadowCache cache;
        return cache;
    }
    // `opaqueFace`: the tile's picture covers its shape opaquely, so the shadow's middle, which lies
    // under it, need not be drawn.
    void paint(QPainter& painter, const QRectF& tile, double corner, const TileLook::Shadow& shadow, bool opaqueFace) {
        if (shadow.opacity <= 0) return;
        const int blur = int(std::ceil(shadow.radius));
        const int c = std::max(1, int(std::ceil(std::min(corner, std::min(tile.width(), tile.height()) / 2))));
        const QImage patch = patchImage(blur, c, shadow.opacity);
        const int edge = blur + c;
        // Whole pixels and no smoothing: stretched patches then meet without seams.
        const QRectF target = tile.adjusted(-blur, -blur + shadow.offsetY, blur, blur + shadow.offsetY).toAlignedRect();
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QMargins m(edge, edge, edge, edge);
        const QRect source = patch.rect();
        const double w = target.width(), h = target.height();
        if (w < 2 * edge || h < 2 * edge) {
            painter.drawImage(target, patch, source);
            painter.restore();
            return;
        }
        const int inner = source.width() - 2 * edge;
        const auto part = [&](double x, double y, double pw, double ph, int sx, int sy, int sw, int sh) {
            painter.drawImage(QRectF(target.x() + x, target.y() + y, pw, ph), patch, QRectF(sx, sy, sw, sh));
        };
        const double mw = w - 2 * edge, mh = h - 2 * edge;
        const int far = edge + inner;
        part(0, 0, edge, edge, 0, 0, m.left(), m.top());
        part(edge, 0, mw, edge, edge, 0, inner, edge);
        part(w - edge, 0, edge, edge, far, 0, edge, edge);
        part(0, edge, edge, mh, 0, edge, edge, inner);
        const QRectF middle(target.x() + edge, target.y() + edge, mw, mh);
        const bool hidden = opaqueFace && tile.adjusted(corner, 0, -corner, 0).contains(middle);
        if (!hidden) part(edge, edge, mw, mh, edge, edge, inner, inner);
        part(w - edge, edge, edge, mh, far, edge, edge, inner);
        part(0, h - edge, edge, edge, 0, far, edge, edge);
        part(edge, h - edge, mw, edge, edge, far, inner, edge);
        part(w - edge, h - edge, edge, edge, far, far, edge, edge);
        painter.restore();
    }

private:
    QImage patchImage(int blur, int corner, double opacity) {
        const QString key = QString("%1/%2/%3").arg(blur).arg(corner).arg(opacity);
        {
            const QMutexLocker lock(&mutex_);
            if (QImage* found = cache_.object(key)) return *found;
        }
        // Drawn without the lock: a paint may wait on other threads, which may want the lock.
        const int side = 2 * (blur + corner) + 2;
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Stacked shapes, each a little smaller, approximate a blur.
        const int steps = std::max(1, blur);
        const QRectF shape(blur, blur, side - 2 * blur, side - 2 * blur);
        for (int i = steps; i >= 0; --i) {
            const double grow = i;
            const double t = 1.0 - double(i) / (steps + 1);
            p.setBrush(QColor(0, 0, 0, int(255 * opacity * t * t / steps * 2.2)));
            p.drawRoundedRect(shape.adjusted(-grow, -grow, grow, grow), corner + grow, corner + grow);
        }
        p.end();
        const QMutexLocker lock(&mutex_);
        cache_.insert(key, new QImage(image));
        return image;
    }
    QMutex mutex_;
    QCache<QString, QImage> cache_{64};
};

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

void strokeInside(QPainter& painter, const QRectF& tile, double r, const QColor& ink, double width) {
    const double half = width / 2;
    painter.setPen(QPen(ink, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(tile.adjusted(half, half, -half, -half), std::max(0.0, r - half), std::max(0.0, r - half));
}

void drawImageFilling(QPainter& painter, const QRectF& rect, const QImage& image) {
    const QSizeF size = image.size();
    if (size.isEmpty()) return;
    const double scale = std::max(rect.width() / size.width(), rect.height() / size.height());
    const QSizeF shown(rect.width() / scale, rect.height() / scale);
    const QRectF source(QPointF((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2), shown);
    painter.drawImage(rect, image, source);
}

// The chip's font and its metrics, made again only when the widget's font changes.
struct ChipFont {
    QFont base;
    QFont font;
    QFontMetricsF metrics{QFont()};
    static const ChipFont& of(const QFont& base) {
        static ChipFont shared;
        if (shared.font.pointSizeF() != 10 || shared.base != base) {
            shared.base = base;
            shared.font = base;
            shared.font.setPointSizeF(10);
            shared.font.setWeight(QFont::DemiBold);
            shared.metrics = QFontMetricsF(shared.font);
        }
        return shared;
    }
};

void paintChip(QPainter& painter, const QRectF& tile, const TilePaint& paint, const QPalette& palette) {
    const TileChip& chip = *paint.look.chip;
    const Appearance appearance = currentAppearance();
    const ChipFont& chipFont = ChipFont::of(painter.font());
    const QFont& font = chipFont.font;
    const QFontMetricsF& metrics = chipFont.metrics;
    const double glyph = 12;
    // The room the tile leaves beside the symbol: a label that does not fit whole gives way to a shorter one.
    const double room = std::max(0.0, tile.width() - 16 - 8 - glyph - 4 - 8);
    const std::optional<QString> label =
        chip.fitting(room, [&](const QString& text) { return metrics.horizontalAdvance(text); });
    const double labelWidth = label ? metrics.horizontalAdvance(*label) : 0;
    const double width = 8 + glyph + (label ? 4 + labelWidth : 0) + 8;
    const double height = std::max(glyph, metrics.height()) + 8;
    const QRectF capsule(tile.left() + 8, tile.bottom() - 8 - height, width, height);
    const QColor fill = chip.spec.fill ? color(*chip.spec.fill, appearance) : palette.color(QPalette::Window);
    const QColor ink = color(chip.spec.onFill, appearance);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, height / 2, height / 2);
    const QRectF glyphRect(capsule.left() + 8, capsule.center().y() - glyph / 2, glyph, glyph);
    if (chip.spinner) {
        painter.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        const int start = int(-paint.spinner * 360 * 16);
        painter.drawArc(glyphRect.adjusted(1, 1, -1, -1), start, 270 * 16);
    } else {
        const double grow = 1 + 0.25 * std::sin(paint.bounce * M_PI);
        const QRectF bounced(glyphRect.center() - QPointF(glyph * grow / 2, glyph * grow / 2),
                             QSizeF(glyph * grow, glyph * grow));
        const int pixels = int(std::ceil(bounced.width() * painter.device()->devicePixelRatioF()));
        painter.drawPixmap(bounced, GridSymbols::pixmap(chip.spec.symbol, ink, pixels), QRectF(0, 0, pixels, pixels));
    }
    if (label) {
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(glyphRect.right() + 4, capsule.top(), labelWidth + 1, capsule.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, *label);
    }
}

}  // namespace

TileDelegate::TileDelegate(Source source, QObject* parent)
    : QAbstractItemDelegate(parent), source_(std::move(source)) {}

TileDelegate::~TileDelegate() = default;

QSize TileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return option.rect.size();
}

void TileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto paint = source_ ? source_(index) : std::nullopt;
    if (!paint) return;
    paintTile(*painter, option.rect, *paint, option.palette);
}

QRectF TileDelegate::captureAgainRect(const QRectF& tile, double lift) {
    return QRectF(tile.right() - 8 - 26, tile.top() - lift + 8, 26, 26);
}

namespace {

// What a tile shows that does not move: selection fill, shadow, picture or
// placeholder, edge, running ring and selection ring. Drawn straight, or
// once into a sprite that later paints are a single blit of.
// The placeholder's glyph at the pixels a tile of this width draws it at.
double glyphSide(const QRectF& tile) { return std::clamp(tile.width() * 0.28, 12.0, 48.0); }

// `glyphImage`: the placeholder's glyph made on the main thread beforehand, for a paint on a worker.
void paintStill(QPainter& painter, const QRectF& tile, const TilePaint& paint, const QPalette& palette,
                Appearance appearance, const QImage* glyphImage = nullptr) {
    const TileLook& look = paint.look;
    const QColor accent = palette.color(QPalette::Highlight);
    const double r = look.cornerRadius(tile.width());
    if (look.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(accent, 0.18));
        painter.drawRoundedRect(tile.adjusted(-10, -10, 10, 10), r + 6, r + 6);
    }
    const bool opaqueFace = paint.image && !paint.image->hasAlphaChannel() && look.opacity >= 1;
    ShadowCache::shared().paint(painter, tile, r, look.shadow, opaqueFace);

    painter.save();
    painter.setClipPath(rounded(tile, r));
    if (look.background) painter.fillRect(tile, color(PaletteColor::tileEmpty, appearance));
    if (paint.image) {
        painter.setOpacity(look.opacity);
        drawImageFilling(painter, tile, *paint.image);
        painter.setOpacity(1);
    } else {
        if (look.hatch) {
            painter.fillRect(tile,
                             QBrush(withAlpha(color(PaletteColor::secondary, appearance), 0.25), Qt::BDiagPattern));
        }
        const double side = glyphSide(tile);
        const int pixels = int(std::ceil(side * painter.device()->devicePixelRatioF()));
        const QRectF glyph(tile.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        if (glyphImage)
            painter.drawImage(glyph, *glyphImage, QRectF(0, 0, pixels, pixels));
        else
            painter.drawPixmap(glyph,
                               GridSymbols::pixmap(look.glyph, color(PaletteColor::secondary, appearance), pixels),
                               QRectF(0, 0, pixels, pixels));
    }
    painter.restore();

    strokeInside(painter, tile, r, color(PaletteColor::tileEdge, appearance), 1);
    if (look.ring) strokeInside(painter, tile, r, color(PaletteColor::statusRunning, appearance), 2);
    if (look.selected) {
        const QColor ring = look.selectionAccent ? accent : withAlpha(palette.color(QPalette::PlaceholderText), 0.6);
        painter.setPen(QPen(ring, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile.adjusted(-6 + 1.5, -6 + 1.5, 6 - 1.5, 6 - 1.5), r + 6 - 1.5, r + 6 - 1.5);
    }
}

// Everything a still tile's sprite depends on, the tile's place within a
// device pixel included, so that a blit gives the very pixels a direct paint would.
struct SpriteKey {
    qint64 image = 0;  // the thumbnail's cacheKey, 0 for the placeholder
    QString glyph;
    std::array<int, 6> device{};  // width, height and phase x, y in 1/16 device pixels; scale x, y in 1/1000
    std::array<int, 4> shadow{};  // opacity, radius, offset in 1/1000; opacity of the picture in 1/1000
    std::array<QRgb, 2> inks{};   // accent, placeholder text
    int flags = 0;
    bool operator==(const SpriteKey&) const = default;
};

size_t qHash(const SpriteKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.image, key.glyph, key.device[0], key.device[1], key.device[2], key.device[3],
                      key.device[4], key.device[5], key.shadow[0], key.shadow[1], key.shadow[2], key.shadow[3],
                      key.inks[0], key.inks[1], key.flags);
}

int sixteenths(double value) { return int(std::lround(value * 16)); }
int thousandths(double value) { return int(std::lround(value * 1000)); }

// Where a still tile's sprite goes and what it is made of, worked out from
// the painter's transform and pixel ratio.
struct SpritePlan {
    SpriteKey key;
    QPointF origin;  // the sprite's corner in device pixels
    QSize size;      // device pixels
    double ratio = 1;
    QTransform world;
    QPainter::RenderHints hints;
    Appearance appearance = Appearance::light;
    QImage glyph;  // a placeholder's, for a sprite made on a worker
};

// None when the tile cannot be drawn as a sprite here (a transform that
// rotates or shears, a pixel ratio that is no whole number); it is then painted straight.
std::optional<SpritePlan> planSprite(const QTransform& world, double ratio, QPainter::RenderHints hints,
                                     const QRectF& tile, const TilePaint& paint, const QPalette& palette) {
    // The painter's own transform at the device's pixel ratio. A widget's offset in its window is
    // left out: it is whole device pixels at a whole ratio, and both the sprite and its blit lie under it.
    if (std::abs(ratio - std::round(ratio)) > 1e-6) return std::nullopt;
    const QTransform device = world * QTransform::fromScale(ratio, ratio);
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0) return std::nullopt;
    const TileLook& look = paint.look;
    const double margin =
        std::ceil(std::max(look.selected ? 10.0 : 0.0, look.shadow.radius + std::abs(look.shadow.offsetY))) + 2;
    const QRectF reach = tile.adjusted(-margin, -margin, margin, margin);
    const QRectF onDevice = device.mapRect(reach);
    SpritePlan plan;
    plan.origin = QPointF(std::floor(onDevice.left()), std::floor(onDevice.top()));
    plan.size = QSize(int(std::ceil(onDevice.right() - plan.origin.x())) + 1,
                      int(std::ceil(onDevice.bottom() - plan.origin.y())) + 1);
    plan.ratio = ratio;
    plan.world = world;
    plan.hints = hints;
    plan.appearance = currentAppearance();
    const QPointF phase = onDevice.topLeft() - plan.origin;
    SpriteKey& key = plan.key;
    key.image = paint.image ? paint.image->cacheKey() : 0;
    key.glyph = paint.image ? QString() : look.glyph;
    key.device = {sixteenths(tile.width() * device.m11()),
                  sixteenths(tile.height() * device.m22()),
                  sixteenths(phase.x()),
                  sixteenths(phase.y()),
                  thousandths(device.m11()),
                  thousandths(device.m22())};
    key.shadow = {thousandths(look.shadow.opacity), thousandths(look.shadow.radius), thousandths(look.shadow.offsetY),
                  thousandths(look.opacity)};
    key.inks = {palette.color(QPalette::Highlight).rgba(), palette.color(QPalette::PlaceholderText).rgba()};
    key.flags = (look.selected ? 1 : 0) | (look.selectionAccent ? 2 : 0) | (look.background ? 4 : 0) |
                (look.hatch ? 8 : 0) | (look.ring ? 16 : 0) | (look.shape == TileLook::Shape::tablet ? 32 : 0) |
                (int(plan.appearance) << 6);
    return plan;
}

// Any thread when the tile shows a picture or the plan carries the glyph (a
// glyph is a pixmap otherwise: main thread only).
QImage makeSprite(const SpritePlan& plan, const QRectF& tile, const TilePaint& paint, const QPalette& palette,
                  const QFont& font) {
    QImage made(plan.size, QImage::Format_ARGB32_Premultiplied);
    made.setDevicePixelRatio(plan.ratio);
    made.fill(Qt::transparent);
    QPainter into(&made);
    // The same device pixels as the widget's, moved to the sprite's corner.
    into.setWorldTransform(plan.world *
                           QTransform::fromTranslate(-plan.origin.x() / plan.ratio, -plan.origin.y() / plan.ratio));
    into.setRenderHints(plan.hints);
    into.setFont(font);
    paintStill(into, tile, paint, palette, plan.appearance, plan.glyph.isNull() ? nullptr : &plan.glyph);
    return made;
}

class SpriteCache {
public:
    static SpriteCache& shared() {
        static SpriteCache cache;
        return cache;
    }

    // False when the tile cannot be drawn as a sprite here; the caller then paints it straight.
    bool paint(QPainter& painter, const QRectF& tile, const TilePaint& paint, const QPalette& palette) {
        const auto plan = planSprite(painter.worldTransform(), painter.device()->devicePixelRatioF(),
                                     painter.renderHints(), tile, paint, palette);
        if (!plan) return false;
        const QImage* sprite = sprites_.object(plan->key);
        if (!sprite) {
            if (!keep(plan->key, makeSprite(*plan, tile, paint, palette, painter.font()))) return false;
            sprite = sprites_.object(plan->key);
            if (!sprite) return false;
        }
        painter.save();
        painter.setWorldTransform(QTransform());
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(plan->origin / plan->ratio, *sprite);
        painter.restore();
        return true;
    }

    bool contains(const SpriteKey& key) const { return sprites_.contains(key) || making_.contains(key); }
    // One worker makes a sprite at a time; main thread only, as `keep`.
    void making(const SpriteKey& key) { making_.insert(key); }
    bool keep(const SpriteKey& key, const QImage& sprite) {
        making_.remove(key);
        const int kilobytes = int(std::max<qsizetype>(1, sprite.sizeInBytes() / 1024));
        return sprites_.insert(key, new QImage(sprite), kilobytes);
    }

private:
    // A few screens of tiles at any zoom; a tile scrolled back in is drawn anew.
    QCache<SpriteKey, QImage> sprites_{64 * 1024};
    QSet<SpriteKey> making_;
};

// Over the edge and the ring, cut to the tile's shape. Only the band's rows
// are filled, and only where they reach a corner is the shape's outline drawn.
void paintScanBand(QPainter& painter, const QRectF& tile, double r, double elapsed) {
    const double band = TileMotion::scanBandHeight(tile.height());
    const double top = tile.top() + TileMotion::scanBandTop(elapsed, tile.height());
    const QRectF rows = QRectF(tile.left(), top, tile.width(), band).intersected(tile);
    if (rows.isEmpty()) return;
    QLinearGradient gradient(0, top, 0, top + band);
    const QColor running = color(PaletteColor::statusRunning, currentAppearance());
    gradient.setColorAt(0, withAlpha(running, 0));
    gradient.setColorAt(0.5, withAlpha(running, 0.28));
    gradient.setColorAt(1, withAlpha(running, 0));
    if (rows.top() >= tile.top() + r && rows.bottom() <= tile.bottom() - r) {
        painter.fillRect(rows, gradient);
        return;
    }
    painter.save();
    painter.setClipRect(rows, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(tile, r, r);
    painter.restore();
}

}  // namespace

std::optional<TileDelegate::SpriteWork> TileDelegate::spriteWork(const QTransform& world, double ratio,
                                                                 QPainter::RenderHints hints, const QRectF& frame,
                                                                 const TilePaint& paint, const QPalette& palette,
                                                                 const QFont& font) {
    // As a paint would: the same test for a sprite, the same hints, the tile where it lifts to.
    if ((paint.image && !paint.stillImage) || paint.easing) return std::nullopt;
    const QRectF tile = frame.translated(0, -paint.look.lift);
    auto plan = planSprite(world, ratio, hints | QPainter::Antialiasing | QPainter::SmoothPixmapTransform, tile, paint,
                           palette);
    if (!plan || SpriteCache::shared().contains(plan->key)) return std::nullopt;
    if (!paint.image) {
        const int pixels = int(std::ceil(glyphSide(tile) * ratio));
        plan->glyph =
            GridSymbols::pixmap(paint.look.glyph, color(PaletteColor::secondary, plan->appearance), pixels).toImage();
    }
    SpriteCache::shared().making(plan->key);
    SpriteWork work;
    work.make = [plan = *plan, tile, paint, palette, font] { return makeSprite(plan, tile, paint, palette, font); };
    work.keep = [key = plan->key](const QImage& sprite) { SpriteCache::shared().keep(key, sprite); };
    return work;
}

void TileDelegate::paintTile(QPainter& painter, const QRectF& frame, const TilePaint& paint, const QPalette& palette) {
    const TileLook& look = paint.look;
    const QColor accent = palette.color(QPalette::Highlight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = frame.translated(0, -look.lift);
    const double r = look.cornerRadius(tile.width());

    // A live frame changes under the same image, a hover ease changes every tick: neither is kept.
    const bool keeps = (!paint.image || paint.stillImage) && !paint.easing;
    if (!keeps || !SpriteCache::shared().paint(painter, tile, paint, palette))
        paintStill(painter, tile, paint, palette, currentAppearance());

    if (look.scanBand) paintScanBand(painter, tile, r, paint.scanElapsed);
    if (paint.pulse > 0) strokeInside(painter, tile, r, withAlpha(accent, paint.pulse), 3);

    if (look.chip) paintChip(painter, tile, paint, palette);

    if (look.captureAgain) {
        const QRectF button = captureAgainRect(frame, look.lift);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.62)));
        painter.drawEllipse(button);
        const int pixels = int(std::ceil(13 * painter.device()->devicePixelRatioF()));
        painter.drawPixmap(QRectF(button.center() - QPointF(6.5, 6.5), QSizeF(13, 13)),
                           GridSymbols::pixmap("arrow.clockwise", Qt::white, pixels), QRectF(0, 0, pixels, pixels));
    }
    painter.restore();
}

}  // namespace veltrix::ui
