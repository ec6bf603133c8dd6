#include "VeltrixUI/CaptureGrid/Views/TileDelegate.h"

#include "VeltrixUI/Support/Palette.h"
#include "VeltrixUI/Support/SymbolIcons.h"

#include <QCache>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace veltrix::ui {

namespace {

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// A soft shadow drawn once per radius, opacity and corner, then stretched as
// nine patches over any tile size.
class ShadowCache {
public:
    static ShadowCache& shared() {
        static ShadowCache cache;
        return cache;
    }
    void paint(QPainter& painter, const QRectF& tile, double corner, const TileLook::Shadow& shadow) {
        if (shadow.opacity <= 0) return;
        const int blur = int(std::ceil(shadow.radius));
        const int c = std::max(1, int(std::ceil(std::min(corner, std::min(tile.width(), tile.height()) / 2))));
        const QPixmap& patch = pixmap(blur, c, shadow.opacity);
        const int edge = blur + c;
        const QRectF target = tile.adjusted(-blur, -blur + shadow.offsetY, blur, blur + shadow.offsetY);
        const QMargins m(edge, edge, edge, edge);
        const QRect source = patch.rect();
        const double w = target.width(), h = target.height();
        if (w < 2 * edge || h < 2 * edge) {
            painter.drawPixmap(target, patch, source);
            return;
        }
        const int inner = source.width() - 2 * edge;
        const auto part = [&](double x, double y, double pw, double ph, int sx, int sy, int sw, int sh) {
            painter.drawPixmap(QRectF(target.x() + x, target.y() + y, pw, ph), patch, QRectF(sx, sy, sw, sh));
        };
        const double mw = w - 2 * edge, mh = h - 2 * edge;
        const int far = edge + inner;
        part(0, 0, edge, edge, 0, 0, m.left(), m.top());
        part(edge, 0, mw, edge, edge, 0, inner, edge);
        part(w - edge, 0, edge, edge, far, 0, edge, edge);
        part(0, edge, edge, mh, 0, edge, edge, inner);
        part(edge, edge, mw, mh, edge, edge, inner, inner);
        part(w - edge, edge, edge, mh, far, edge, edge, inner);
        part(0, h - edge, edge, edge, 0, far, edge, edge);
        part(edge, h - edge, mw, edge, edge, far, inner, edge);
        part(w - edge, h - edge, edge, edge, far, far, edge, edge);
    }

private:
    const QPixmap& pixmap(int blur, int corner, double opacity) {
        const QString key = QString("%1/%2/%3").arg(blur).arg(corner).arg(opacity);
        if (QPixmap* found = cache_.object(key)) return *found;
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
        auto* made = new QPixmap(QPixmap::fromImage(image));
        cache_.insert(key, made);
        return *cache_.object(key);
    }
    QCache<QString, QPixmap> cache_{64};
};

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

void drawImageFilling(QPainter& painter, const QRectF& rect, const QImage& image) {
    const QSizeF size = image.size();
    if (size.isEmpty()) return;
    const double scale = std::max(rect.width() / size.width(), rect.height() / size.height());
    const QSizeF shown(rect.width() / scale, rect.height() / scale);
    const QRectF source(QPointF((size.width() - shown.width()) / 2, (size.height() - shown.height()) / 2), shown);
    painter.drawImage(rect, image, source);
}

void paintChip(QPainter& painter, const QRectF& tile, const TilePaint& paint, const QPalette& palette) {
    const TileChip& chip = *paint.look.chip;
    const Appearance appearance = currentAppearance();
    QFont font = painter.font();
    font.setPointSizeF(10);
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    const double glyph = 12;
    const double labelWidth = chip.label ? metrics.horizontalAdvance(*chip.label) : 0;
    const double width = 8 + glyph + (chip.label ? 4 + labelWidth : 0) + 8;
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
        painter.drawPixmap(bounced, SymbolIcons::icon(chip.spec.symbol, ink, pixels).pixmap(pixels, pixels),
                           QRectF(0, 0, pixels, pixels));
    }
    if (chip.label) {
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRectF(glyphRect.right() + 4, capsule.top(), labelWidth + 1, capsule.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, *chip.label);
    }
}

}  // namespace

TileDelegate::TileDelegate(Source source, QObject* parent) : QAbstractItemDelegate(parent), source_(std::move(source)) {}

TileDelegate::~TileDelegate() = default;

QSize TileDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const { return option.rect.size(); }

void TileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto paint = source_ ? source_(index) : std::nullopt;
    if (!paint) return;
    ++paints_;
    paintTile(*painter, option.rect, *paint, option.palette);
}

QRectF TileDelegate::captureAgainRect(const QRectF& tile, double lift) {
    return QRectF(tile.right() - 8 - 26, tile.top() - lift + 8, 26, 26);
}

void TileDelegate::paintTile(QPainter& painter, const QRectF& frame, const TilePaint& paint, const QPalette& palette) {
    const TileLook& look = paint.look;
    const Appearance appearance = currentAppearance();
    const QColor accent = palette.color(QPalette::Highlight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = frame.translated(0, -look.lift);
    const double r = look.cornerRadius(tile.width());

    if (look.selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(accent, 0.18));
        painter.drawRoundedRect(tile.adjusted(-10, -10, 10, 10), r + 6, r + 6);
    }
    ShadowCache::shared().paint(painter, tile, r, look.shadow);

    const QPainterPath shape = rounded(tile, r);
    painter.save();
    painter.setClipPath(shape);
    if (look.background) painter.fillRect(tile, color(PaletteColor::tileEmpty, appearance));
    if (paint.image) {
        painter.setOpacity(look.opacity);
        drawImageFilling(painter, tile, *paint.image);
        painter.setOpacity(1);
    } else {
        if (look.hatch) {
            painter.fillRect(tile, QBrush(withAlpha(color(PaletteColor::secondary, appearance), 0.25), Qt::BDiagPattern));
        }
        const double side = std::clamp(tile.width() * 0.28, 12.0, 48.0);
        const int pixels = int(std::ceil(side * painter.device()->devicePixelRatioF()));
        const QRectF glyph(tile.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        painter.drawPixmap(glyph,
                           SymbolIcons::icon(look.glyph, color(PaletteColor::secondary, appearance), pixels)
                               .pixmap(pixels, pixels),
                           QRectF(0, 0, pixels, pixels));
    }
    if (look.scanBand) {
        const double band = TileMotion::scanBandHeight(tile.height());
        const double top = tile.top() + TileMotion::scanBandTop(paint.scanElapsed, tile.height());
        QLinearGradient gradient(0, top, 0, top + band);
        const QColor running = color(PaletteColor::statusRunning, appearance);
        gradient.setColorAt(0, withAlpha(running, 0));
        gradient.setColorAt(0.5, withAlpha(running, 0.28));
        gradient.setColorAt(1, withAlpha(running, 0));
        painter.fillRect(QRectF(tile.left(), top, tile.width(), band), gradient);
    }
    painter.restore();

    painter.setBrush(Qt::NoBrush);
    const auto strokeInside = [&](const QColor& ink, double width) {
        const double half = width / 2;
        painter.setPen(QPen(ink, width));
        painter.drawRoundedRect(tile.adjusted(half, half, -half, -half), std::max(0.0, r - half),
                                std::max(0.0, r - half));
    };
    strokeInside(color(PaletteColor::tileEdge, appearance), 1);
    if (look.ring) strokeInside(color(PaletteColor::statusRunning, appearance), 2);
    if (paint.pulse > 0) strokeInside(withAlpha(accent, paint.pulse), 3);

    if (look.chip) paintChip(painter, tile, paint, palette);

    if (look.captureAgain) {
        const QRectF button = captureAgainRect(frame, look.lift);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, int(255 * 0.62)));
        painter.drawEllipse(button);
        const int pixels = int(std::ceil(13 * painter.device()->devicePixelRatioF()));
        painter.drawPixmap(QRectF(button.center() - QPointF(6.5, 6.5), QSizeF(13, 13)),
                           SymbolIcons::icon("arrow.clockwise", Qt::white, pixels).pixmap(pixels, pixels),
                           QRectF(0, 0, pixels, pixels));
    }

    if (look.selected) {
        const QColor ring = look.selectionAccent ? accent : withAlpha(palette.color(QPalette::PlaceholderText), 0.6);
        painter.setPen(QPen(ring, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(tile.adjusted(-6 + 1.5, -6 + 1.5, 6 - 1.5, 6 - 1.5), r + 6 - 1.5, r + 6 - 1.5);
    }
    painter.restore();
}

}  // namespace veltrix::ui
