#pragma once
// Paints one output canvas: backgrounds, device pictures by layer with their
// rotations, and captions on top. Rectangles are canvas pixels from the top-left.

#include "VeltrixKit/Render/Drawing/Caption.h"
#include "VeltrixKit/Render/Templates/FrameLayout.h"
#include "VeltrixKit/Render/Templates/Template.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veltrix {

struct CanvasPiece {
    double slotX = 0;
    std::optional<Caption> caption = std::nullopt;
    FrameLayout layout{};
    std::vector<QImage> devices{};
    std::vector<double> rotations{};  // degrees, clockwise; missing entries are 0
    std::int64_t layer = 0;
};

namespace CanvasRenderer {

// Gives the picture a background path names (resolved and cached by the caller).
using PictureSource = std::function<QImage(const std::string&)>;

// `pixels`, when given, is the bitmap's size, everything drawn scaled from
// `size` to it. Throws VeltrixError (renderFailed, imageUnreadable).
QImage draw(QSizeF size, const std::vector<std::pair<QRectF, Background>>& backgrounds, const PictureSource& pictures,
            const std::vector<CanvasPiece>& pieces, std::optional<QSize> pixels = std::nullopt);
// Fills a rectangle of `size` whose top-left is the painter's origin.
void drawBackground(QPainter& painter, const Background& background, QSizeF size, const PictureSource& pictures);
// Throws VeltrixError::renderFailed for a text that is not a colour.
QColor color(const std::string& text);

}  // namespace CanvasRenderer
}  // namespace veltrix
