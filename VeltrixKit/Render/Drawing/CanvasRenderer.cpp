/*
 * Composes a canvas in three passes: backgrounds in list order, then device pictures from the
 * lowest layer up, then captions over them all. draw() owns the bitmap and painter, and its passes
 * work in `size` coordinates, with one scale set up front when the bitmap differs. Pictures go
 * through drawSmoothly, which reads the painter's transform to choose how far to shrink them, so
 * that scale must come before any drawing.
 */
#include "VeltrixKit/Render/Drawing/CanvasRenderer.h"

#include "VeltrixKit/Png/Images.h"
#include "VeltrixKit/Png/PngWriter.h"
#include "VeltrixKit/Project/VeltrixError.h"
#include "VeltrixKit/Render/Drawing/DeviceCompositor.h"
#include "VeltrixKit/Render/Drawing/PhaseTimes.h"

#include <QColorSpace>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace veltrix::CanvasRenderer {

QColor color(const std::string& text) {
    const auto c = HexColor::parse(text);
    if (!c) throw VeltrixError::renderFailed("\"" + text + "\" is not a colour");
    return QColor::fromRgbF(static_cast<float>(c->red), static_cast<float>(c->green), static_cast<float>(c->blue),
                            static_cast<float>(c->alpha));
}

void drawBackground(QPainter& painter, const Background& background, QSizeF size, const PictureSource& pictures) {
    const double w = size.width();
    const double h = size.height();
    if (const auto* c = std::get_if<Background::Color>(&background.value)) {
        painter.fillRect(QRectF(0, 0, w, h), color(c->color));
    } else if (const auto* g = std::get_if<Background::Gradient>(&background.value)) {
        std::vector<QColor> colours;
        for (const std::string& text : g->colors) colours.push_back(color(text));
        // The spacing below subtracts one from an unsigned count, so an empty list has to stop
        // here.
        if (colours.empty()) throw VeltrixError::renderFailed("couldn't build the gradient");
        const double theta = g->angle * std::numbers::pi / 180;
        // Half the rectangle's extent along the gradient's direction, so the end colours fall
        // exactly on its outermost corners or edges. For 1000 × 2000 at 45° it is about 1061, and
        // the line runs from (-250, 250) to (1250, 1750).
        const double l = (w * std::fabs(std::cos(theta)) + h * std::fabs(std::sin(theta))) / 2;
        const QPointF centre(w / 2, h / 2);
        const QPointF along(l * std::cos(theta), l * std::sin(theta));
        QLinearGradient gradient(centre - along, centre + along);
        gradient.setSpread(QGradient::PadSpread);
        // At least one, so a single colour sits at 0 without a division by zero; three colours
        // land at 0, 0.5 and 1.
        const double steps = static_cast<double>(std::max<std::size_t>(colours.size() - 1, 1));
        for (std::size_t k = 0; k < colours.size(); ++k) gradient.setColorAt(k / steps, colours[k]);
        painter.fillRect(QRectF(0, 0, w, h), gradient);
    } else {
        const QImage picture = pictures(std::get<Background::Image>(background.value).path);
        // The larger ratio covers the whole rectangle and the excess hangs over evenly: a 500 ×
        // 500 picture on 1000 × 2000 gets 4 and starts at x = -500. Nothing here cuts it off;
        // draw() sets the clip.
        const double s = std::max(w / picture.width(), h / picture.height());
        const QRectF target((w - s * picture.width()) / 2, (h - s * picture.height()) / 2, s * picture.width(),
                            s * picture.height());
        drawSmoothly(painter, target, picture);
    }
}

QImage draw(QSizeF size, const std::vector<std::pair<QRectF, Background>>& backgrounds, const PictureSource& pictures,
            const std::vector<CanvasPiece>& pieces, std::optional<QSize> pixels) {
    const PhaseTimer timer(RenderPhase::compose);
    const int width = pixels ? pixels->width() : static_cast<int>(size.width());
    const int height = pixels ? pixels->height() : static_cast<int>(size.height());
    QImage canvas = Images::makeBitmap(width, height);
    if (canvas.isNull()) {
        throw VeltrixError::renderFailed("couldn't create a " + std::to_string(width) + " × " + std::to_string(height) +
                                         " canvas");
    }
    canvas.fill(Qt::transparent);
    canvas.setDotsPerMeterX(PngWriter::dotsPerMeterAt72);
    canvas.setDotsPerMeterY(PngWriter::dotsPerMeterAt72);
    canvas.setColorSpace(QColorSpace::SRgb);

    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (pixels && QSizeF(*pixels) != size) painter.scale(width / size.width(), height / size.height());
    for (const auto& [rect, background] : backgrounds) {
        painter.save();
        // Clipped before the move, because `rect` is in canvas coordinates and would be shifted
        // twice after it.
        painter.setClipRect(rect);
        painter.translate(rect.topLeft());
        try {
            drawBackground(painter, background, rect.size(), pictures);
        } catch (...) {
            painter.restore();  // the painter ends cleanly whatever the failure
            throw;
        }
        painter.restore();
    }

    // Sorts indices, as the pieces are const. The sort is stable, so equal layers keep their list
    // order: layers 1, 0, 1 draw as pieces 1, 0, 2.
    std::vector<std::size_t> byLayer(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) byLayer[i] = i;
    std::stable_sort(byLayer.begin(), byLayer.end(),
                     [&](std::size_t a, std::size_t b) { return pieces[a].layer < pieces[b].layer; });
    for (std::size_t index : byLayer) {
        const CanvasPiece& piece = pieces[index];
        const std::size_t n = std::min(piece.layout.devices.size(), piece.devices.size());
        for (std::size_t i = 0; i < n; ++i) {
            const QRectF rect = piece.layout.devices[i].translated(piece.slotX, 0);
            painter.save();
            // The origin goes to the centre first, so the device turns about its middle and not
            // the canvas corner.
            painter.translate(rect.center());
            painter.rotate(i < piece.rotations.size() ? piece.rotations[i] : 0);
            drawSmoothly(painter, QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()),
                         piece.devices[i]);
            painter.restore();
        }
    }

    const PhaseTimer captions(RenderPhase::caption);
    for (const CanvasPiece& piece : pieces) {
        if (!piece.caption || !piece.layout.caption) continue;
        const Caption& caption = *piece.caption;
        const QRectF box = piece.layout.caption->translated(piece.slotX, 0);
        // The left edge for content `w` wide: in a box from 100 to 900, a width of 600 starts at
        // 100, 200 or 300 for left, centre and right.
        auto left = [&](double w) {
            switch (caption.align) {
            case TextAlignment::left: return box.left();
            case TextAlignment::center: return box.center().x() - w / 2;
            case TextAlignment::right: return box.right() - w;
            }
            return box.left();
        };
        const double logoHeight = caption.logoHeight();
        if (caption.logo) {
            drawSmoothly(painter, QRectF(left(caption.logoWidth), box.top(), caption.logoWidth, logoHeight),
                         *caption.logo);
        }
        if (!caption.text.empty()) {
            // Balanced text is narrower than the box, so its rectangle is aligned here and its
            // lines again inside it.
            const double w = caption.balance ? caption.balancedWidth(box.width()) : box.width();
            const double top = box.top() + logoHeight + caption.logoGap - 2;
            caption.drawText(painter, QRectF(left(w), top, w, box.bottom() - top));
        }
    }
    // Ended by hand, because the return value is built before the local painter is destroyed,
    // which would leave it active on the image.
    painter.end();
    return canvas;
}

}  // namespace veltrix::CanvasRenderer
