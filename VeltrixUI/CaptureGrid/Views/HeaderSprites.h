#pragma once
// Header texts are shaped and laid out anew on every paint, and a scroll
// repaints the pinned headers on every step. A header is drawn once per
// content, size, place within a device pixel, pixel ratio, palette and font,
// and blitted after.

#include <QString>

#include <functional>

class QPainter;
class QPalette;
class QRectF;

namespace veltrix::ui::HeaderSprites {

// `draw` paints the header into the rectangle it is given; `content` names
// everything it shows (two headers of one content look alike).
using Draw = std::function<void(QPainter&, const QRectF&)>;
void paint(QPainter& painter, const QRectF& rect, const QString& content, const QPalette& palette, const Draw& draw);

}  // namespace veltrix::ui::HeaderSprites
